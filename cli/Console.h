#pragma once
// Standard output and standard error of it4416-cli: UTF-8, each text handed to the system
// at once, so a line a script reads is whole even when the program is stopped. Messages
// are the window's own texts; their line breaks for a message box become line ends.
#include <QList>
#include <QString>
#include <QStringList>

// Writes `text` to standard output as it is.
void Out(const QString& text);
// Writes the message to standard error, one line per line of the window's text.
void Err(const QString& message);

// Rows of cells as aligned text: each column as wide as its widest cell, two blanks apart,
// the columns in `right` aligned to the right.
QString AlignedRows(const QList<QStringList>& rows, const QList<int>& right = {});
