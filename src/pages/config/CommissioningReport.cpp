#include "pages/config/CommissioningReport.h"

#include "device/LineSettings.h"

#include <QBuffer>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

namespace {
QString cell(const QString& text, bool head = false) {
    const char* tag = head ? "th" : "td";
    return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(tag), text.toHtmlEscaped());
}

QString row(const QStringList& cells, bool head = false) {
    QString r = QStringLiteral("<tr>");
    for (const QString& c : cells) r += cell(c, head);
    return r + QStringLiteral("</tr>");
}

QString table(const QStringList& heads, const QList<QStringList>& rows) {
    QString t = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">");
    if (!heads.isEmpty()) t += row(heads, true);
    for (const QStringList& r : rows) t += row(r);
    return t + QStringLiteral("</table>");
}

QString valueOf(const DeviceConfig& c, const char* key) {
    const ConfigSetting* s = FindSetting(QString::fromLatin1(key));
    return c.values.contains(QString::fromLatin1(key)) ? SettingValueText(*s, c.values.value(QString::fromLatin1(key)))
                                                      : QStringLiteral("—");
}
} // namespace

QString ReportHtml(const ReportData& d) {
    QString h = QStringLiteral("<html><body style=\"font-size:9pt\">");
    h += QStringLiteral("<h2 align=\"center\">Протокол настройки преобразователя %1</h2>")
             .arg(d.config.deviceType.isEmpty() ? QStringLiteral("ИТ4416") : d.config.deviceType.toHtmlEscaped());
    const QList<QStringList> head = {
        {QStringLiteral("Дата и время"), QLocale::c().toString(d.at, QStringLiteral("dd.MM.yyyy HH:mm:ss"))},
        {QStringLiteral("Программа"), QStringLiteral("it4416 %1").arg(d.toolVersion)},
        {QStringLiteral("Объект"), d.object},
        {QStringLiteral("Инженер"), d.engineer},
    };
    h += table({}, head);

    h += QStringLiteral("<h3>Прибор и линия</h3>");
    const DeviceConfig& c = d.config;
    h += table({QStringLiteral("Параметр"), QStringLiteral("Значение")},
               {{QStringLiteral("Тип прибора"), c.deviceType},
                {QStringLiteral("Версия программы"),
                 c.programVersion >= 0 ? QString::number(c.programVersion) : QStringLiteral("—")},
                {QStringLiteral("Номер прибора"), valueOf(c, "deviceNumber")},
                {QStringLiteral("Год выпуска"), valueOf(c, "year")},
                {QStringLiteral("Логический номер"), valueOf(c, "logicalAddress")},
                {QStringLiteral("Порт"), d.port},
                {QStringLiteral("Скорость"), QStringLiteral("%1 бит/с").arg(d.baud)},
                {QStringLiteral("Паритет"), kParityItems.value(d.parity)}});

    h += QStringLiteral("<h3>Конфигурация</h3>");
    QList<QStringList> settings;
    for (const ConfigSetting& s : ConfigSettings()) {
        const QString key = QString::fromLatin1(s.key);
        if (c.values.contains(key))
            settings << QStringList{QString::fromUtf8(s.caption), SettingValueText(s, c.values.value(key))};
    }
    h += table({QStringLiteral("Параметр"), QStringLiteral("Значение")}, settings);

    h += QStringLiteral("<h3>Измеряемые величины</h3>");
    QList<QStringList> values;
    for (int n = 0; n < kMeasuredValueCount; ++n) {
        const QString shown = d.values ? FormatMeasured(MeasuredValueIndex[size_t(n)].style, d.values->values[size_t(n)],
                                                        d.values->noInfo[size_t(n)])
                                       : QStringLiteral("—");
        values << QStringList{MeasuredValueName(n), shown};
    }
    h += table({QStringLiteral("Величина, единица"), QStringLiteral("Значение")}, values);

    h += QStringLiteral("<p><br/><br/>Наладку выполнил: ______________________ / ______________________ /</p>"
                        "<p><br/>Представитель заказчика: ______________________ / ______________________ /</p>");
    return h + QStringLiteral("</body></html>");
}

QString WriteReportPdf(const ReportData& d, const QString& path) {
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(300);
        writer.setTitle(QStringLiteral("Протокол настройки"));
        writer.setCreator(QStringLiteral("it4416 %1").arg(d.toolVersion));
        QTextDocument doc;
        doc.setHtml(ReportHtml(d));
        doc.print(&writer);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    if (file.write(pdf.data()) != pdf.data().size() || !file.commit()) return file.errorString();
    return {};
}
