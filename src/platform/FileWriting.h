#pragma once
// Writing text files without a window: a whole file written aside and moved into place (a
// failed save leaves any earlier file whole), a log written a row at a time, and CSV
// fields. Only a regular file (or a path where there is none yet) is written: a folder, a
// device, a pipe or a socket at the path is left alone and refused.
#include <QString>
#include <functional>
#include <memory>

class QByteArray;
class QFile;
class QTextStream;

// Writes the file in UTF-8; the reason, as the system names it, when it could not be
// written, else an empty text.
QString SaveTextFile(const QString& path, const std::function<void(QTextStream&)>& write);
// "Не удалось сохранить файл" with the file and the reason.
QString SaveFailedText(const QString& path, const QString& reason);
// A CSV field, quoted when it holds a comma, a quote or a line break.
QString CsvField(const QString& text);

// A text file written a row at a time while it is open, as a log: each row lands whole or
// not at all (a row that cannot be written whole is cut off again, so the file ends with
// the last whole row), and whether the open file is still the one at its path can be asked
// at any time. Failures leave their reason in error(), as the system names it.
class RowFile {
public:
    RowFile() = default;
    RowFile(const RowFile&) = delete;
    RowFile& operator=(const RowFile&) = delete;
    ~RowFile();

    // Creates the file or empties the regular file there.
    bool open(const QString& path);
    bool isOpen() const;
    void close();
    bool writeRow(const QByteArray& row);
    // False when the file at the path is gone or another one: deleted, moved, replaced, or
    // its file system unmounted. Rows written since went nowhere a user can find.
    bool stillAtPath();

    const QString& fileName() const { return path; }
    const QString& error() const { return errorText; }

private:
    QString path;
    QString errorText;
#ifdef Q_OS_UNIX
    int fd = -1;
#else
    std::unique_ptr<QFile> file;
#endif
};
