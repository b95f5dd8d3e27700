#include "device/CsvDialect.h"

#include <QRegularExpression>
#include <QStringList>

namespace {
// The fields of one plain CSV row (without its line end): quoted fields lose their quotes.
QStringList plainFields(const QString& row) {
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < row.size(); ++i) {
        const QChar c = row[i];
        if (quoted) {
            if (c != u'"') {
                field += c;
            } else if (i + 1 < row.size() && row[i + 1] == u'"') {
                field += c;
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    return fields << field;
}

QString spreadsheetField(const QString& field, const QLocale& locale) {
    // A decimal number of the plain CSV (as the program wrote it, with the point).
    static const QRegularExpression decimal(QStringLiteral("^-?[0-9]+\\.[0-9]+$"));
    QString f = field;
    if (decimal.match(f).hasMatch()) f.replace(u'.', locale.decimalPoint());
    if (f.contains(u';') || f.contains(u'"') || f.contains(u'\n') || f.contains(u'\r'))
        f = u'"' + QString(f).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
    return f;
}
} // namespace

QString SpreadsheetCsv(const QString& rows, bool startsFile, const QLocale& locale) {
    QString out = startsFile ? QStringLiteral("\uFEFF") : QString();
    const auto putRow = [&out, &locale](const QString& row) {
        QStringList fields;
        for (const QString& f : plainFields(row)) fields << spreadsheetField(f, locale);
        out += fields.join(u';');
    };
    // A quoted field may hold a line end: a row ends only at one outside quotes.
    QString row;
    bool quoted = false;
    for (const QChar c : rows) {
        if (c == u'"') quoted = !quoted;
        if (c != u'\n' || quoted) {
            row += c;
            continue;
        }
        putRow(row);
        out += u'\n';
        row.clear();
    }
    if (!row.isEmpty()) putRow(row);
    return out;
}
