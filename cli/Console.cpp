#include "Console.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstdio>

namespace {
void write(std::FILE* f, const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
    std::fflush(f);
}
} // namespace

void Out(const QString& text) {
    write(stdout, text.toUtf8());
}

void Err(const QString& message) {
    // A message box's line breaks: "\r" with the blank before it.
    static const QRegularExpression breaks(QStringLiteral(" ?\r\n?"));
    QString text = message;
    text.replace(breaks, QStringLiteral("\n"));
    if (!text.endsWith(u'\n')) text += u'\n';
    write(stderr, text.toUtf8());
}

QString AlignedRows(const QList<QStringList>& rows, const QList<int>& right) {
    QList<qsizetype> widths;
    for (const QStringList& row : rows)
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (widths.size() <= c) widths << 0;
            widths[c] = std::max(widths[c], row[c].size());
        }
    QString text;
    for (const QStringList& row : rows) {
        QString line;
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c > 0) line += QStringLiteral("  ");
            const int w = int(widths[c]);
            line += right.contains(int(c)) ? row[c].rightJustified(w) : row[c].leftJustified(w);
        }
        while (line.endsWith(u' '))
            line.chop(1);
        text += line + u'\n';
    }
    return text;
}
