#include "platform/TIniFile.h"

#include "platform/Cp1251.h"
#include "platform/Conversions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace {
QStringList readLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString text = DecodeCp1251(f.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text.split(u'\n');
}

bool isSection(const QString& line, QString* name = nullptr) {
    const QString t = line.trimmed();
    if (!t.startsWith(u'[') || !t.endsWith(u']')) return false;
    if (name) *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

bool isKey(const QString& line, const QString& key, QString* value = nullptr) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0 || line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0) return false;
    if (value) *value = line.mid(eq + 1).trimmed();
    return true;
}
} // namespace

QString TIniFile::ReadString(const QString& section, const QString& key,
                             const QString& def) const {
    bool inSection = false;
    for (const QString& line : readLines(path)) {
        QString name, value;
        if (isSection(line, &name)) inSection = name.compare(section, Qt::CaseInsensitive) == 0;
        else if (inSection && isKey(line, key, &value)) return value;
    }
    return def;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    int value = def;
    return TryStrToInt(ReadString(section, key, QString()), value) ? value : def;
}

bool TIniFile::WriteString(const QString& section, const QString& key,
                           const QString& value) const {
    QStringList lines = readLines(path);
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
    const QString entry = key + u'=' + value;
    int header = -1;
    for (int i = 0; i < lines.size() && header < 0; ++i) {
        QString name;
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
            if (!lines[i].trimmed().isEmpty()) insertAt = i + 1;
        }
        if (!replaced) lines.insert(insertAt, entry);
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(EncodeCp1251(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    return f.commit();
}

bool TIniFile::WriteInteger(const QString& section, const QString& key, int value) const {
    return WriteString(section, key, QString::number(value));
}
