#pragma once
// A small INI file in Windows-1251 with Cyrillic section and key names. The file is read
// for every value and rewritten for every write; nothing is cached. Section and key names
// compare without regard to case; values are trimmed of surrounding blanks.
#include <QString>

class TIniFile {
public:
    explicit TIniFile(QString path) : path(std::move(path)) {}

    const QString& fileName() const { return path; }
    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // Missing values and values that are not decimal integers give `def`.
    int ReadInteger(const QString& section, const QString& key, int def) const;
    // Returns false when the file could not be written.
    bool WriteString(const QString& section, const QString& key, const QString& value) const;
    bool WriteInteger(const QString& section, const QString& key, int value) const;

private:
    QString path;
};
