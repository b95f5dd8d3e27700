/*
 * Prints the command's results and messages. Standard output is reached only through `Out`, which
 * opens it through a `RowFile` on its first call and shares one static state with `CloseOut` and
 * `OutFailedText`. Once opening or a write fails, that state stays failed, so later calls write
 * nothing and return false. `Err` bypasses that state and writes straight to standard error.
 * `AlignedRows` only builds text, which callers then hand to `Out`.
 */
#include "Console.h"

#include "platform/FileWriting.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstdio>

namespace {
void write(std::FILE* f, const QByteArray& bytes) {
    // Flushing after every write hands each message to the system at once rather than leaving it
    // in the stdio buffer.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
    std::fflush(f);
}

struct StandardOutput {
    RowFile file;
    bool opened = false;
    bool failed = false;
};

// A function-local static gives one output state for the whole program, created on first use.
StandardOutput& standardOutput() {
    static StandardOutput out;
    return out;
}
} // namespace

bool Out(const QString& text) {
    StandardOutput& out = standardOutput();
    if (out.failed) return false;
    if (!out.opened) {
        out.opened = true;
        // The open is tried once; a failed open marks the output failed, so no write is attempted.
        out.failed = !out.file.openStandardOutput();
    }
    out.failed = out.failed || !out.file.writeRow(text.toUtf8());
    return !out.failed;
}

bool CloseOut() {
    StandardOutput& out = standardOutput();
    // When `Out` was never called, nothing is closed and the result is true.
    if (out.opened && !out.failed) out.failed = !out.file.close();
    return !out.failed;
}

QString OutFailedText() {
    return QStringLiteral("Не удалось записать результат в стандартный вывод \r%1")
        .arg(standardOutput().file.error());
}

void Err(const QString& message) {
    // A message box's line breaks: "\r" with the blank before it.
    static const QRegularExpression breaks(QStringLiteral(" ?\r\n?"));
    QString text = message;
    // For example "Ошибка \rпорта" becomes "Ошибка\nпорта", and a "\r\n" also becomes a single
    // "\n".
    text.replace(breaks, QStringLiteral("\n"));
    if (!text.endsWith(u'\n')) text += u'\n';
    write(stderr, text.toUtf8());
}

QString AlignedRows(const QList<QStringList>& rows, const QList<int>& right) {
    QList<qsizetype> widths;
    for (const QStringList& row : rows)
        for (qsizetype c = 0; c < row.size(); ++c) {
            // Rows may have different cell counts; `widths` grows to the longest row's count.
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
        // Left-justified last cells leave trailing blanks: with widths 3 and 5, {"ab","x"} gives
        // "ab   x    ", trimmed to "ab   x".
        while (line.endsWith(u' '))
            line.chop(1);
        text += line + u'\n';
    }
    return text;
}
