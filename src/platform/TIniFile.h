#pragma once
// A small INI file with Cyrillic section and key names. The file is read for every value
// and rewritten for every write; nothing is cached. Section and key names compare without
// regard to case; values are trimmed of surrounding blanks.
//
// New files are Windows-1251. A file that is valid UTF-8 with letters beyond ASCII (what
// a Linux editor saves), or that starts with a UTF-8 byte-order mark, is read as UTF-8 and
// written back as it was read, so no file ever holds two encodings.
#include <QString>
#include <functional>

class TIniFile {
public:
    explicit TIniFile(QString path) : path(std::move(path)) {}

    const QString& fileName() const { return path; }
    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // Missing values and values that are not decimal integers give `def`.
    int ReadInteger(const QString& section, const QString& key, int def) const;
    // Returns false when the file could not be written; the reason goes to the failure
    // handler, if one is set.
    bool WriteString(const QString& section, const QString& key, const QString& value) const;
    bool WriteInteger(const QString& section, const QString& key, int value) const;

    // Called with the file's path and the reason whenever a write fails.
    void setWriteFailureHandler(std::function<void(const QString& path, const QString& reason)> h) {
        onWriteFailure = std::move(h);
    }

private:
    bool fail(const QString& reason) const;

    QString path;
    std::function<void(const QString&, const QString&)> onWriteFailure;
};
