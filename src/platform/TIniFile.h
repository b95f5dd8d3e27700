#pragma once
// A small INI file with Cyrillic section and key names. The file is read for every value
// and rewritten for every write, so a change by another program is seen at the next read.
// Only while a Burst lives (start-up, a page change, filling the port lists: many reads in
// one go) is the parsed file kept and used again, as long as its size and times stay the
// same. Section and key names compare without regard to case; values are trimmed of
// surrounding blanks.
//
// New files are Windows-1251. A file that is valid UTF-8 with letters beyond ASCII (what
// a Linux editor saves), or that starts with a UTF-8 byte-order mark, is read as UTF-8 and
// written back as it was read, so no file ever holds two encodings.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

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

    // Reads made while a Burst of this file lives parse the file once (and once more after
    // every change of it). Bursts nest.
    class Burst {
    public:
        explicit Burst(const TIniFile& ini) : ini(ini) { ++ini.burstDepth; }
        ~Burst();
        Burst(const Burst&) = delete;
        Burst& operator=(const Burst&) = delete;

    private:
        const TIniFile& ini;
    };
    // How often the file was opened for reading so far.
    int FileReads() const { return fileReads; }

    // Called with the file's path and the reason whenever a write fails.
    void setWriteFailureHandler(std::function<void(const QString& path, const QString& reason)> h) {
        onWriteFailure = std::move(h);
    }

private:
    enum class Encoding { Cp1251, Utf8, Utf8WithMark };
    struct Content {
        QStringList lines;
        Encoding encoding = Encoding::Cp1251;
        // The lines of each section's headers, by the case-folded section name.
        QHash<QString, QList<qsizetype>> sections;
    };
    // What tells one state of the file from another without reading it.
    struct Stamp {
        qint64 size = -1;
        QDateTime modified;
        QDateTime changed;
        bool operator==(const Stamp&) const = default;
    };
    Content read() const;
    Content readFile() const;
    Stamp stamp() const;
    static void IndexSections(Content& c);
    static QByteArray encode(const QString& text, Encoding encoding);
    bool fail(const QString& reason) const;

    QString path;
    mutable int burstDepth = 0;
    mutable std::optional<Content> burstContent; // the file as read or written in this burst
    mutable Stamp burstStamp;
    mutable int fileReads = 0;
    std::function<void(const QString&, const QString&)> onWriteFailure;
};
