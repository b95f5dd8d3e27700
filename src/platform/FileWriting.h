#pragma once
// Writing text files without a window: a whole file written aside and moved into place (a
// failed save leaves any earlier file whole), a log written a row at a time, and CSV
// fields. Only a regular file (or a path where there is none yet) is written: a folder, a
// device, a pipe or a socket at the path is left alone and refused.
#include <QSaveFile>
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

// A whole text file written aside and moved into place. Opened before the work that makes
// its text, it shows at once whether the file can be written there at all (a regular file
// or none yet, in a folder that is there and takes a new file), while an earlier file at
// the path stays whole until commit() replaces it; one that is never committed leaves no
// trace. Failures leave their reason in error(), as the system names it.
class WholeFile {
public:
    explicit WholeFile(const QString& path) : file(path) {}

    bool open();
    // Writes the text in UTF-8 and puts the file in place of any earlier one.
    bool commit(const std::function<void(QTextStream&)>& write);

    QString fileName() const { return file.fileName(); }
    const QString& error() const { return errorText; }

private:
    QSaveFile file;
    QString errorText;
};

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
    // Writes to the process's standard output instead, as it was handed over: a regular
    // file there (also one appended to) is cut back to its last whole row as any other;
    // a pipe or a terminal keeps what went out of a row that failed.
    bool openStandardOutput();
    bool isOpen() const;
    // Closes the file; false when the system says only now that what was written could not
    // be stored (some network file systems do).
    bool close();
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
    bool cutBack = true; // a failed row can be cut off again: a regular file
    bool append = false; // each write goes to the file's end
#else
    std::unique_ptr<QFile> file;
#endif
};
