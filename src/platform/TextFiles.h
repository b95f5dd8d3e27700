#pragma once
// Writing a text file the user chose: UTF-8, written aside and moved into place, so a
// failed save leaves any earlier file whole; a failure is said in a message box.
#include <QString>
#include <functional>

class QTextStream;

// False (after the message) when the file could not be written.
bool WriteTextFile(const QString& path, const std::function<void(QTextStream&)>& write);
// A CSV field, quoted when it holds a comma, a quote or a line break.
QString CsvField(const QString& text);
