/*
 * Builds the commissioning protocol as a PrintedDocument from a ReportData and writes it out as a
 * PDF. ReportDocument adds its parts in a fixed order: the title, a session table, the device and
 * line, the changes of a write when there was one, the remaining configuration, the measured
 * values, the signature lines and a footer. Every table passes column widths that add up to 100.
 * WriteReportPdf builds the document and hands it to WriteDocumentPdf with a title and a producer
 * text, returning whatever reason text that gives back.
 */
#include "pages/config/CommissioningReport.h"

#include "device/LineSettings.h"
#include "pages/config/PdfFile.h"
#include "pages/config/PrintedDocument.h"

#include <QLocale>

namespace {
// Shown for any value that the configuration or the reading does not hold.
const QString kNone = QStringLiteral("—");

// Formats the setting's value with SettingValueText only when the configuration holds the key.
// Otherwise it gives the dash, and the pointer from FindSetting is never dereferenced.
QString valueOf(const DeviceConfig& c, const QString& key) {
    const ConfigSetting* s = FindSetting(key);
    return c.values.contains(key) ? SettingValueText(*s, c.values.value(key)) : kNone;
}

// A setting's value as a cell: numbers aligned, items as text.
DocCell settingCell(const ConfigSetting& s, double value) {
    return {SettingBareValueText(s, value), SettingIsNumber(s)};
}

// An empty type falls back to a fixed name, so the title and the footer always name a device type.
QString deviceType(const DeviceConfig& c) {
    return c.deviceType.isEmpty() ? QStringLiteral("ИТ4416") : c.deviceType;
}

// The C locale keeps the footer's day.month.year text the same on every system.
QString dateText(const QDateTime& at) {
    return QLocale::c().toString(at, QStringLiteral("dd.MM.yyyy"));
}

// Each change becomes a row holding the setting's caption, its old value, its new value and its
// unit. Both values are formatted the way the configuration table formats them.
void addChanges(PrintedDocument& doc, const QList<ConfigChange>& changes) {
    QList<QList<DocCell>> rows;
    for (const ConfigChange& c : changes)
        rows << QList<DocCell>{QString::fromUtf8(c.setting->caption),
                               settingCell(*c.setting, c.from), settingCell(*c.setting, c.to),
                               QString::fromUtf8(c.setting->unit)};
    // A write that changed nothing still gets its table, with one explanatory row and three empty
    // cells, so the protocol shows that the write took place.
    if (rows.isEmpty())
        rows << QList<DocCell>{QStringLiteral("Настройки прибора не изменились"), {}, {}, {}};
    doc.addTable(QStringLiteral("Изменено при наладке"),
                 {{QStringLiteral("Параметр"), 28},
                  {QStringLiteral("Было"), 29},
                  {QStringLiteral("Стало"), 29},
                  {QStringLiteral("Единица"), 14}},
                 rows);
}
} // namespace

PrintedDocument ReportDocument(const ReportData& d) {
    PrintedDocument doc;
    const DeviceConfig& c = d.config;
    doc.addTitle(QStringLiteral("Протокол настройки преобразователя %1").arg(deviceType(c)));
    // Untitled and with empty headers, this table reads as a list of labels and values rather than
    // as a data table.
    doc.addTable({}, {{{}, 30}, {{}, 70}},
                 {{QStringLiteral("Дата и время"),
                   QLocale::c().toString(d.at, QStringLiteral("dd.MM.yyyy HH:mm:ss"))},
                  {QStringLiteral("Программа"), QStringLiteral("it4416 %1").arg(d.toolVersion)},
                  {QStringLiteral("Объект"), d.object},
                  {QStringLiteral("Инженер"), d.engineer}});

    // The identity once, here; the configuration below leaves it out.
    doc.addTable(QStringLiteral("Прибор и линия"),
                 {{QStringLiteral("Параметр"), 40}, {QStringLiteral("Значение"), 60}},
                 {{QStringLiteral("Тип прибора"), deviceType(c)},
                  {QStringLiteral("Версия программы"),
                   c.programVersion >= 0 ? QString::number(c.programVersion) : kNone},
                  {QStringLiteral("Номер прибора"), valueOf(c, QStringLiteral("deviceNumber"))},
                  {QStringLiteral("Год выпуска"), valueOf(c, QStringLiteral("year"))},
                  {QStringLiteral("Логический номер"), valueOf(c, setting::LogicalAddress)},
                  {QStringLiteral("Порт"), d.port},
                  {QStringLiteral("Скорость"), QStringLiteral("%1 бит/с").arg(d.baud)},
                  {QStringLiteral("Паритет"), kParityItems.value(d.parity)}});

    // If no write preceded the protocol, the changes section is left out entirely. If a write
    // changed nothing, the section appears with the single row from addChanges.
    if (d.changes) addChanges(doc, *d.changes);

    QList<QList<DocCell>> settings;
    for (const ConfigSetting& s : ConfigSettings()) {
        const QString key = QString::fromLatin1(s.key);
        // Identity settings are skipped because they were already listed under "Прибор и линия".
        // Settings missing from the configuration are skipped as well. The rows keep the order of
        // ConfigSettings().
        if (!s.identity && c.values.contains(key))
            settings << QList<DocCell>{QString::fromUtf8(s.caption),
                                       settingCell(s, c.values.value(key)),
                                       QString::fromUtf8(s.unit)};
    }
    doc.addTable(QStringLiteral("Конфигурация"),
                 {{QStringLiteral("Параметр"), 46},
                  {QStringLiteral("Значение"), 40},
                  {QStringLiteral("Единица"), 14}},
                 settings);

    QList<QList<DocCell>> values;
    for (int n = 0; n < kMeasuredValueCount; ++n) {
        // There are three cases. With no reading at all, each value shows the dash. With a reading
        // whose entry is flagged noInfo, it shows kNoInfoText. Otherwise the number is formatted
        // in the style of its MeasuredValueIndex entry.
        const bool known = d.values && !d.values->noInfo[size_t(n)];
        const DocCell shown = known ? NumberCell(FormatMeasured(MeasuredValueIndex[size_t(n)].style,
                                                                d.values->values[size_t(n)], false))
                                    : DocCell(d.values ? QString::fromUtf8(kNoInfoText) : kNone);
        values << QList<DocCell>{MeasuredValueQuantity(n), MeasuredValueSymbol(n), shown,
                                 MeasuredValueUnit(n)};
    }
    doc.addTable(QStringLiteral("Измеряемые величины"),
                 {{QStringLiteral("Величина"), 38},
                  {QStringLiteral("Обозначение"), 18},
                  {QStringLiteral("Значение"), 28},
                  {QStringLiteral("Единица"), 16}},
                 values);

    doc.addSignatures(
        {QStringLiteral("Наладку выполнил: ______________________ / ______________________ /"),
         QStringLiteral(
             "Представитель заказчика: ______________________ / ______________________ /")});
    // Uses the same lookup as the identity table, so the footer shows the dash when the device
    // number was not read.
    const QString number = valueOf(c, QStringLiteral("deviceNumber"));
    doc.setFooter(QStringLiteral("Протокол настройки %1 № %2 от %3")
                      .arg(deviceType(c), number, dateText(d.at)));
    return doc;
}

// An empty return means the PDF was written; any other text is the reason it could not be.
QString WriteReportPdf(const ReportData& d, const QString& path) {
    return WriteDocumentPdf(ReportDocument(d), path, QStringLiteral("Протокол настройки"),
                            QStringLiteral("it4416 %1").arg(d.toolVersion));
}
