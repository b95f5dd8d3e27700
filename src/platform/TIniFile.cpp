/*
 * Reads and writes the settings file line by line. readFile decodes the bytes, splits them into
 * lines and indexes the section headers. read() returns a fresh parse each time, or, while a Burst
 * lives, a cached one checked against the file's stamp. WriteString edits the parsed lines and
 * rewrites the whole file in the encoding it was read in; inside a burst it also leaves what it
 * wrote in the cache.
 */
#include "platform/TIniFile.h"

#include "platform/Cp1251.h"
#include "platform/Conversions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace {
// Stripped on reading and put back in front on writing (Utf8WithMark).
const QByteArray kUtf8Mark("\xEF\xBB\xBF");

// Valid UTF-8 with at least one character beyond ASCII: Windows-1251 Cyrillic text almost
// never is.
bool looksUtf8(const QByteArray& bytes) {
    bool beyondAscii = false;
    for (qsizetype i = 0; i < bytes.size();) {
        const auto c = uint8_t(bytes[i]);
        const int follow = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        // Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms, and bytes above 0xF4
        // would encode beyond U+10FFFF.
        if (follow < 0 || (follow == 1 && c < 0xC2) || c > 0xF4) return false;
        // A sequence cut off by the end of the file is not UTF-8.
        if (i + follow >= bytes.size() && follow > 0) return false;
        // Continuation bytes are 0x80..0xBF, so a Windows-1251 letter byte (0xC0..0xFF) followed
        // by another letter byte fails here.
        for (int k = 1; k <= follow; ++k)
            if ((uint8_t(bytes[i + k]) & 0xC0) != 0x80) return false;
        // No overlong forms, no surrogates, nothing above U+10FFFF.
        const auto second = follow > 0 ? uint8_t(bytes[i + 1]) : 0;
        if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second >= 0xA0) ||
            (c == 0xF0 && second < 0x90) || (c == 0xF4 && second >= 0x90))
            return false;
        beyondAscii |= follow > 0;
        i += follow + 1;
    }
    // Pure ASCII gives false and is treated as Windows-1251, which keeps the same bytes when
    // written back.
    return beyondAscii;
}
bool isSection(QStringView line, QStringView* name = nullptr) {
    const QStringView t = line.trimmed();
    if (!t.startsWith(u'[') || !t.endsWith(u']')) return false;
    // "[ Порты ]" gives the name "Порты".
    if (name) *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

// The lines of the text; a line ends with CR LF, LF or CR alone.
QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\n' && c != u'\r') continue;
        lines << text.mid(start, i - start);
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    // Text ending with a line break gives a last empty line: "a\r\nb\r\n" gives "a", "b", "".
    lines << text.mid(start);
    return lines;
}

bool isKey(const QString& line, const QString& key) {
    const qsizetype eq = line.indexOf(u'=');
    // Only the text left of the first '=' is the key; a line without '=' never matches.
    return eq >= 0 && QStringView(line).left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0;
}


} // namespace

TIniFile::Burst::~Burst() {
    // Only the outermost burst drops the cache, so later reads go to the file again.
    if (--ini.burstDepth == 0) ini.burstContent.reset();
}

TIniFile::Stamp TIniFile::stamp() const {
    const QFileInfo info(path);
    // A missing file has the default stamp (size -1), so a cache made while it was missing holds
    // until it appears.
    if (!info.exists()) return {};
    return {info.size(), info.lastModified(), info.metadataChangeTime()};
}

TIniFile::Content TIniFile::read() const {
    if (burstDepth == 0) return readFile();
    // Another program may have changed the file while a message box of this burst was open.
    const Stamp now = stamp();
    if (!burstContent || now != burstStamp) {
        burstContent = readFile();
        burstStamp = now;
    }
    return *burstContent;
}

TIniFile::Content TIniFile::readFile() const {
    ++fileReads;
    Content c;
    QFile f(path);
    // An unreadable or missing file reads as empty and Windows-1251, so the first write creates a
    // Windows-1251 file.
    if (!f.open(QIODevice::ReadOnly)) return c;
    QByteArray bytes = f.readAll();
    QString text;
    if (bytes.startsWith(kUtf8Mark)) {
        c.encoding = Encoding::Utf8WithMark;
        text = QString::fromUtf8(bytes.mid(kUtf8Mark.size()));
    } else if (looksUtf8(bytes)) {
        c.encoding = Encoding::Utf8;
        text = QString::fromUtf8(bytes);
    } else {
        text = DecodeCp1251(bytes);
    }
    c.lines = splitLines(text);
    IndexSections(c);
    return c;
}

void TIniFile::IndexSections(Content& c) {
    c.sections.clear();
    for (qsizetype i = 0; i < c.lines.size(); ++i) {
        QStringView name;
        // A section whose header appears several times keeps every header line, in ascending
        // order.
        if (isSection(c.lines[i], &name)) c.sections[name.toString().toCaseFolded()] << i;
    }
}

QByteArray TIniFile::encode(const QString& text, Encoding encoding) {
    switch (encoding) {
    case Encoding::Utf8: return text.toUtf8();
    case Encoding::Utf8WithMark: return kUtf8Mark + text.toUtf8();
    case Encoding::Cp1251: break;
    }
    return EncodeCp1251(text);
}

QString TIniFile::ReadString(const QString& section, const QString& key,
                             const QString& def) const {
    const Content content = read();
    // The first value of the key in file order, in any of the section's headers.
    for (const qsizetype header : content.sections.value(section.toCaseFolded())) {
        for (qsizetype i = header + 1; i < content.lines.size(); ++i) {
            const QString& line = content.lines[i];
            if (isSection(line)) break;
            // Everything after the first '=' is the value: "k = a=b" gives "a=b".
            if (isKey(line, key)) return QStringView(line).mid(line.indexOf(u'=') + 1).trimmed().toString();
        }
    }
    return def;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    int value = def;
    // A missing key gives an empty text, which goes through the same parse as any other text; when
    // the parse fails, `def` is returned.
    return TryStrToInt(ReadString(section, key, QString()), value) ? value : def;
}

bool TIniFile::WriteString(const QString& section, const QString& key,
                           const QString& value) const {
    Content content = read();
    QStringList& lines = content.lines;
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
    const QString entry = key + u'=' + value;
    int header = -1;
    for (int i = 0; i < lines.size() && header < 0; ++i) {
        QStringView name;
        // Writes go to the first header of the section only.
        if (isSection(lines[i], &name) && name.compare(section, Qt::CaseInsensitive) == 0)
            header = i;
    }
    if (header < 0) {
        if (!lines.isEmpty()) lines << QString();
        lines << u'[' + section + u']' << entry;
    } else {
        int insertAt = header + 1;
        bool replaced = false;
        for (int i = header + 1; i < lines.size() && !isSection(lines[i]); ++i) {
            if (isKey(lines[i], key)) {
                lines[i] = entry;
                replaced = true;
                break;
            }
            // The entry goes after the block's last non-blank line: in "[A]", "x=1", "", "[B]",
            // writing y=2 into A gives "[A]", "x=1", "y=2", "", "[B]".
            if (!lines[i].trimmed().isEmpty()) insertAt = i + 1;
        }
        if (!replaced) lines.insert(insertAt, entry);
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) return fail(QStringLiteral("папку %1 не удалось создать").arg(folder));
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return fail(f.errorString());
    // Dropped before writing, so a failed write leaves no cache that might not match the file.
    burstContent.reset(); // the file changes (or, failing, may be left as it was)
    f.write(encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), content.encoding));
    if (!f.commit()) return fail(f.errorString());
    if (burstDepth > 0) {
        // Read back as written: the lines with the line break that ends the file.
        lines << QString();
        IndexSections(content);
        burstContent = content;
        burstStamp = stamp();
    }
    return true;
}

bool TIniFile::fail(const QString& reason) const {
    // Always false, so a caller can write `return fail(...)`.
    if (onWriteFailure) onWriteFailure(path, reason);
    return false;
}

bool TIniFile::WriteInteger(const QString& section, const QString& key, int value) const {
    return WriteString(section, key, QString::number(value));
}
