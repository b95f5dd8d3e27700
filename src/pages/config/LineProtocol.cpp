/*
 * Builds the paper protocol of a device line from a LineReport and writes it either as one
 * landscape PDF or as one commissioning PDF per fully read device. LineProtocolDocument fills a
 * PrintedDocument in reading order: a title, a summary table without column titles, the device
 * table whose rows come from deviceRow, the signatures and a footer. WriteLineProtocolPdf passes
 * that document to WriteDocumentPdf with landscape A4 and narrow margins. WriteDeviceProtocols
 * copies the line's common fields into one ReportData per device and stops at the first file that
 * fails. WriteLineProtocol picks one of the two writers and records a path only once its file was
 * written.
 */
#include "pages/config/LineProtocol.h"

#include "device/LineSettings.h"
#include "pages/config/CommissioningReport.h"
#include "pages/config/PdfFile.h"
#include "pages/config/PrintedDocument.h"

#include <QDir>
#include <QLocale>
#include <iterator>

namespace {
// The dash put in any cell whose value is missing: an unknown or unread setting, a device without
// configuration or values, or no write in this session.
const QString kNone = QStringLiteral("—");
// The measured values the table shows: Ua, Ia and F.
constexpr int kShownValues[] = {0, 3, 25};

// Falls back to kNone both when the key names no known setting and when this device's
// configuration lacks it, so a partly read device still fills every cell.
QString valueOf(const DeviceConfig& c, const QString& key) {
    const ConfigSetting* s = FindSetting(key);
    return s && c.values.contains(key) ? SettingBareValueText(*s, c.values.value(key)) : kNone;
}

// "10000/100 В": the primary and the secondary of a ratio with its unit.
QString ratioText(const DeviceConfig& c, const QString& primary, const QString& secondary) {
    // Both keys must be present, otherwise the whole ratio is one dash rather than half a ratio
    // such as "10000/— В".
    if (!c.values.contains(primary) || !c.values.contains(secondary)) return kNone;
    // The unit is taken from the primary setting alone and follows both numbers.
    return QStringLiteral("%1/%2 %3")
        .arg(valueOf(c, primary), valueOf(c, secondary), QString::fromUtf8(FindSetting(primary)->unit));
}

// The three rows by the symbols the display shows ("Ua / Ia / Pa"): an item names its
// quantity, then, after two blanks, its symbol. A row of the table stays short, so a line of
// a few devices starts on the first page.
QString displayRows(const DeviceConfig& c) {
    QStringList rows;
    // Each item keeps only the text after its last double blank: "quantity  Ua" becomes "Ua". An
    // item without a double blank, such as kNone, stays whole, and simplified() collapses any
    // remaining runs of whitespace.
    for (int r = 1; r <= 3; ++r) {
        const QString item = valueOf(c, QStringLiteral("displayRow%1").arg(r));
        const qsizetype symbol = item.lastIndexOf(QStringLiteral("  "));
        rows << (symbol < 0 ? item : item.mid(symbol + 2)).simplified();
    }
    return rows.join(QStringLiteral(" / "));
}

// The cell order must match the column list in LineProtocolDocument: address, five configuration
// cells, one cell per shown value, the last write and the poll result. Without a configuration the
// five cells become dashes, so the row keeps the table's width.
QList<DocCell> deviceRow(const LineReportDevice& d) {
    QList<DocCell> row{NumberCell(QString::number(d.address))};
    if (d.config) {
        const DeviceConfig& c = *d.config;
        row << NumberCell(valueOf(c, QStringLiteral("deviceNumber")))
            << NumberCell(valueOf(c, QStringLiteral("year"))) << DocCell(valueOf(c, setting::Scheme))
            << DocCell(QStringLiteral("U: %1\nI: %2")
                           .arg(ratioText(c, setting::VoltagePrimary, setting::VoltageSecondary),
                                ratioText(c, setting::CurrentPrimary, setting::CurrentSecondary)))
            << DocCell(displayRows(c));
    } else {
        row << DocCell(kNone) << DocCell(kNone) << DocCell(kNone) << DocCell(kNone) << DocCell(kNone);
    }
    // For each shown value: a dash when no values were read, the no-info text when the device
    // flagged that quantity, otherwise a number formatted in its measured-value style and aligned
    // as a number cell.
    for (int n : kShownValues) {
        if (!d.values) row << DocCell(kNone);
        else if (d.values->noInfo[size_t(n)]) row << DocCell(QString::fromUtf8(kNoInfoText));
        else row << NumberCell(FormatMeasured(MeasuredValueIndex[size_t(n)].style, d.values->values[size_t(n)], false));
    }
    // An empty failure text means the device answered and is printed as "ответ"; otherwise the
    // failure text itself fills the poll column.
    row << DocCell(d.lastWrite.isEmpty() ? kNone : d.lastWrite)
        << DocCell(d.failure.isEmpty() ? QStringLiteral("ответ") : d.failure);
    return row;
}

// Formats through the C locale with a fixed day.month.year pattern, so the footer's date reads the
// same on any system.
QString dateText(const QDateTime& at) {
    return QLocale::c().toString(at, QStringLiteral("dd.MM.yyyy"));
}
} // namespace

PrintedDocument LineProtocolDocument(const LineReport& r) {
    PrintedDocument doc;
    doc.addTitle(QStringLiteral("Протокол настройки линии преобразователей ИТ4416"));
    // This counts the devices not listed as failed. For example, 5 devices with 2 failed addresses
    // give "3 из 5".
    const qsizetype answered = r.devices.size() - r.failedAddresses().size();
    // Empty column titles give this table no header row, and the empty heading gives it no heading
    // block. The shares split the text width 25 to 75 between captions and values.
    doc.addTable({}, {{{}, 25}, {{}, 75}},
                 {{QStringLiteral("Дата и время"),
                   QLocale::c().toString(r.at, QStringLiteral("dd.MM.yyyy HH:mm:ss"))},
                  {QStringLiteral("Программа"), QStringLiteral("it4416 %1").arg(r.toolVersion)},
                  {QStringLiteral("Объект"), r.object},
                  {QStringLiteral("Инженер"), r.engineer},
                  {QStringLiteral("Линия"), QStringLiteral("%1, %2 бит/с, паритет: %3")
                                                .arg(r.port)
                                                .arg(r.baud)
                                                .arg(kParityItems.value(r.parity))},
                  {QStringLiteral("Адреса приборов"), r.addressesText()},
                  {QStringLiteral("Прочитаны полностью"),
                   QStringLiteral("%1 из %2").arg(answered).arg(r.devices.size())}});

    // Widths in millimetres of the landscape page's 277: each column as wide as its widest
    // word ("четырехпроводная", a device's refusal), since a cell wraps between words only.
    QList<DocColumn> columns{{QStringLiteral("Адрес"), 16},
                             {QStringLiteral("Номер"), 16},
                             {QStringLiteral("Год"), 12},
                             {QStringLiteral("Схема"), 40},
                             {QStringLiteral("Коэфф. трансф."), 35},
                             {QStringLiteral("Строки индикатора"), 30}};
    // The widths of the value columns, in the same order as kShownValues. The loop indexes both
    // arrays with the same i.
    const double valueWidths[] = {22, 21, 18};
    for (size_t i = 0; i < std::size(kShownValues); ++i) {
        const int n = kShownValues[i];
        const QString unit = MeasuredValueUnit(n);
        // The column title is "symbol, unit", or the symbol alone when the quantity has no unit.
        columns << DocColumn{MeasuredValueSymbol(n) + (unit.isEmpty() ? QString() : QStringLiteral(", ") + unit),
                             valueWidths[i]};
    }
    columns << DocColumn{QStringLiteral("Последняя запись"), 27} << DocColumn{QStringLiteral("Опрос"), 46};
    QList<QList<DocCell>> rows;
    // One row per device in report order, including the devices that did not answer.
    for (const LineReportDevice& d : r.devices)
        rows << deviceRow(d);
    doc.addTable(QStringLiteral("Приборы линии"), columns, rows);

    // The painter keeps the last table rows on the same page as these lines.
    doc.addSignatures(
        {QStringLiteral("Наладку выполнил: ______________________ / ______________________ /"),
         QStringLiteral(
             "Представитель заказчика: ______________________ / ______________________ /")});
    // This footer is repeated on every page, left of the page counter.
    doc.setFooter(QStringLiteral("Протокол настройки линии %1 (адреса %2) от %3")
                      .arg(r.port, r.addressesText(), dateText(r.at)));
    return doc;
}

// The margins are left, top, right and bottom in millimetres. Landscape A4 is 297 mm wide, so 10 +
// 10 mm leaves the 277 mm the column widths were planned for.
QString WriteLineProtocolPdf(const LineReport& r, const QString& path) {
    return WriteDocumentPdf(LineProtocolDocument(r), path, QStringLiteral("Протокол настройки линии"),
                            QStringLiteral("it4416 %1").arg(r.toolVersion), QPageLayout::Landscape,
                            QMarginsF(10, 12, 10, 10));
}

QString DeviceProtocolFileName(const LineReportDevice& d) {
    // -1 stands for "no number": the device has no configuration, or its configuration has no
    // deviceNumber.
    const int number = d.config ? int(d.config->values.value(QStringLiteral("deviceNumber"), -1)) : -1;
    // The address is padded to three digits with zeros. Address 3 without a number gives
    // "protocol-a003-nunknown.pdf".
    return QStringLiteral("protocol-a%1-n%2.pdf")
        .arg(d.address, 3, 10, QLatin1Char('0'))
        .arg(number >= 0 ? QString::number(number) : QStringLiteral("unknown"));
}

QString WriteDeviceProtocols(const LineReport& r, const QString& folder, QStringList* written) {
    const QDir dir(folder);
    // mkpath(".") creates the folder and any missing parents. If it fails, no file is written.
    if (!dir.mkpath(QStringLiteral(".")))
        return QStringLiteral("папка %1 не создана").arg(QDir::toNativeSeparators(folder));
    for (const LineReportDevice& d : r.devices) {
        // Incomplete devices are skipped without a file and without an entry in `written`.
        if (!d.complete()) continue;
        // Each device's report repeats the line's common fields and adds that device's own
        // configuration and values. *d.config is read only after complete() has passed.
        ReportData one;
        one.at = r.at;
        one.toolVersion = r.toolVersion;
        one.object = r.object;
        one.engineer = r.engineer;
        one.port = r.port;
        one.baud = r.baud;
        one.parity = r.parity;
        one.config = *d.config;
        one.values = d.values;
        const QString path = dir.filePath(DeviceProtocolFileName(d));
        // The first failing file ends the loop with "path: reason". The files written before it
        // stay on disk and stay listed in `written`.
        if (const QString reason = WriteReportPdf(one, path); !reason.isEmpty())
            return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason);
        // `written` may be null when the caller does not need the paths.
        if (written) *written << path;
    }
    // An empty text means success, including when no device was complete and nothing was written.
    return {};
}

QString WriteLineProtocol(const LineReport& r, const QString& path, bool perDevice, QStringList* written) {
    // With perDevice, `path` is a folder; otherwise it is the PDF file itself.
    if (perDevice) return WriteDeviceProtocols(r, path, written);
    const QString reason = WriteLineProtocolPdf(r, path);
    // The path is recorded only when the file was written and a list was given.
    if (reason.isEmpty() && written) *written << path;
    return reason;
}
