#pragma once
// Standard output and standard error of it4416-cli: UTF-8, each text handed to the system
// at once, so a line a script reads is whole even when the program is stopped. Messages
// are the window's own texts; their line breaks for a message box become line ends.
// Standard output is checked: a text it does not take (a full disk, a closed output) ends
// all writing to it, and the program says why and exits with status 1.
#include <QList>
#include <QString>
#include <QStringList>

// Writes `text` to standard output as it is; to a file there it goes whole or not at all.
// False when it did not go out, now or before: after a failure nothing more is written,
// as it would follow a gap.
bool Out(const QString& text);
// Closes standard output at the end (some file systems say only then that they could not
// store what was written); false when anything written to it did not go out.
bool CloseOut();
// The message for standard output that failed, with the system's reason.
QString OutFailedText();
// Writes the message to standard error, one line per line of the window's text.
void Err(const QString& message);

// Rows of cells as aligned text: each column as wide as its widest cell, two blanks apart,
// the columns in `right` aligned to the right.
QString AlignedRows(const QList<QStringList>& rows, const QList<int>& right = {});
