#pragma once
// The CSV dialects the tool writes. The plain CSV (CsvFormats.h) is for programs: commas,
// the point. The spreadsheet dialect is what Russian-language spreadsheet programs open
// with a double click: fields apart by ';', decimal numbers with the user's decimal
// character, and a UTF-8 byte-order mark at the start of the file, by which they know the
// encoding. Rows of the plain CSV are turned into it, so there is one writer of each file.
#include <QLocale>
#include <QString>

// `rows`: whole rows of the plain CSV, each ending in '\n'. `startsFile`: they begin the
// file (its header), so the byte-order mark goes before them; rows appended to an earlier
// file get none.
QString SpreadsheetCsv(const QString& rows, bool startsFile, const QLocale& locale = QLocale());
