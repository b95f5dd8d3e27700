/*
 * Writes and reads the configuration file. ConfigJson builds the text by hand so that the
 * top-level keys and the settings keep a fixed order with one setting per line, because a
 * QJsonObject sorts its keys. compact and quoted borrow Qt's JSON escaping for the pieces. parse
 * checks the whole document and throws a Fault at the first problem; ParseConfigJson turns that
 * Fault into an error text and no configuration. settingObject writes one entry and settingValue
 * checks an entry read back against the same setting.
 */
#include "device/ConfigFile.h"

#include "device/CsvFormats.h"
#include "device/JsonDuplicates.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
QByteArray compact(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }
QByteArray quoted(const QString& s) {
    // A JSON string: the document's own escaping, without the array around it.
    const QByteArray a = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    // For "ab" the compact array text is ["ab"]. Cutting the first and last byte leaves "ab" with
    // its quotes and escapes.
    return a.mid(1, a.size() - 2);
}

QJsonObject settingObject(const ConfigSetting& s, double value) {
    QJsonObject o{{QStringLiteral("value"), value}};
    // A setting whose unit text is empty gets no "unit" field.
    if (*s.unit) o.insert(QStringLiteral("unit"), QString::fromUtf8(s.unit));
    if (s.type == SettingType::Choice) o.insert(QStringLiteral("text"), SettingValueText(s, value));
    return o;
}

// Thrown only inside parse and its helpers, and caught in ParseConfigJson.
struct Fault {
    QString text;
};

QString settingName(const ConfigSetting& s) {
    return QStringLiteral("\"%1\" (%2)").arg(QString::fromLatin1(s.key), QString::fromUtf8(s.caption));
}

double settingValue(const ConfigSetting& s, const QJsonValue& entry) {
    const QString name = settingName(s);
    if (!entry.isObject())
        throw Fault{QStringLiteral("параметр %1: ожидается объект со значением \"value\"").arg(name)};
    const QJsonObject o = entry.toObject();
    // Only "value", "unit" and "text" may appear. This is checked before the value, so an unknown
    // field is reported even when the value is also wrong.
    for (auto it = o.begin(); it != o.end(); ++it)
        if (it.key() != QLatin1String("value") && it.key() != QLatin1String("unit") && it.key() != QLatin1String("text"))
            throw Fault{QStringLiteral("параметр %1: неизвестное поле \"%2\"").arg(name, it.key())};
    const QJsonValue v = o.value(QStringLiteral("value"));
    if (!v.isDouble()) throw Fault{QStringLiteral("параметр %1: нет числового значения \"value\"").arg(name)};
    const double value = v.toDouble();
    // An empty fault text means the value is accepted for this setting.
    if (const QString fault = SettingValueFault(s, value); !fault.isEmpty())
        throw Fault{QStringLiteral("параметр %1: %2").arg(name, fault)};
    if (o.contains(QStringLiteral("unit"))) {
        const QString unit = o.value(QStringLiteral("unit")).toString();
        if (unit != QString::fromUtf8(s.unit))
            throw Fault{QStringLiteral("параметр %1: единица \"%2\" вместо \"%3\"")
                            .arg(name, unit, QString::fromUtf8(s.unit))};
    }
    // "unit" and "text" are optional. A "text" is checked only for a choice; on any other type it
    // is accepted and not used.
    if (o.contains(QStringLiteral("text")) && s.type == SettingType::Choice) {
        const QString text = o.value(QStringLiteral("text")).toString();
        if (text != SettingValueText(s, value))
            throw Fault{QStringLiteral("параметр %1: текст \"%2\" не соответствует значению %3 (\"%4\")")
                            .arg(name, text)
                            .arg(value)
                            .arg(SettingValueText(s, value))};
    }
    return value;
}

// Refuses the first key of `o` not among `known`; `prefix` names the object it is in.
void unknownKey(const QJsonObject& o, std::initializer_list<const char*> known, const QString& prefix) {
    for (auto it = o.begin(); it != o.end(); ++it) {
        bool listed = false;
        for (const char* k : known) listed = listed || it.key() == QLatin1String(k);
        if (listed) continue;
        QStringList names;
        for (const char* k : known) names << QStringLiteral("\"%1\"").arg(QLatin1String(k));
        // Throws on the first key not listed, naming the key with its prefix and all the allowed
        // keys.
        throw Fault{QStringLiteral("неизвестный ключ \"%1%2\" (допустимы %3)")
                        .arg(prefix, it.key(), names.join(QStringLiteral(", ")))};
    }
}

DeviceConfig parse(const QByteArray& text) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        throw Fault{QStringLiteral("файл не является JSON: %1 (символ %2)").arg(error.errorString()).arg(error.offset)};
    if (!doc.isObject()) throw Fault{QStringLiteral("файл не является объектом JSON")};
    // The reader keeps the last of a key given twice: which one was meant is not known.
    if (const std::optional<JsonDuplicate> twice = FindDuplicateJsonKey(text))
        throw Fault{QStringLiteral("ключ \"%1\" задан дважды (строки %2 и %3)")
                        .arg(twice->path)
                        .arg(twice->firstLine)
                        .arg(twice->line)};
    const QJsonObject root = doc.object();
    const QString format = root.value(QStringLiteral("format")).toString();
    if (format != kConfigFormatName)
        throw Fault{QStringLiteral("формат \"%1\" вместо \"%2\"").arg(format, kConfigFormatName)};
    const QJsonValue version = root.value(QStringLiteral("version"));
    // The version must be a JSON number equal to the supported one. The string "1" or a missing
    // key is refused.
    if (!version.isDouble() || version.toDouble() != kConfigFormatVersion)
        throw Fault{QStringLiteral("версия формата %1 не поддерживается (ожидается %2)")
                        .arg(version.isDouble() ? QString::number(version.toDouble()) : QStringLiteral("не указана"))
                        .arg(kConfigFormatVersion)};
    // Only what the tool writes: a key it does not know is a mistake (a setting put beside
    // "settings", say), not something to pass over.
    unknownKey(root, {"format", "version", "read", "device", "settings"}, QString());
    DeviceConfig c;
    // "read" is only type-checked. Its value is not kept in the configuration.
    if (root.contains(QStringLiteral("read")) && !root.value(QStringLiteral("read")).isString())
        throw Fault{QStringLiteral("\"read\": ожидается дата и время строкой")};
    if (root.contains(QStringLiteral("device")) && !root.value(QStringLiteral("device")).isObject())
        throw Fault{QStringLiteral("\"device\": ожидается объект с полями \"type\" и \"programVersion\"")};
    // Without "device" this is an empty object, so the type is empty and programVersion falls to
    // -1, which ConfigJson in turn leaves out.
    const QJsonObject device = root.value(QStringLiteral("device")).toObject();
    unknownKey(device, {"type", "programVersion"}, QStringLiteral("device."));
    c.deviceType = device.value(QStringLiteral("type")).toString();
    c.programVersion = device.value(QStringLiteral("programVersion")).toInt(-1);
    const QJsonValue settings = root.value(QStringLiteral("settings"));
    if (!settings.isObject()) throw Fault{QStringLiteral("нет раздела параметров \"settings\"")};
    const QJsonObject entries = settings.toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const ConfigSetting* s = FindSetting(it.key());
        // A name not in the settings table refuses the whole file. Values are stored under the
        // file's key.
        if (!s) throw Fault{QStringLiteral("неизвестный параметр \"%1\"").arg(it.key())};
        c.values[it.key()] = settingValue(*s, it.value());
    }
    return c;
}
} // namespace

QByteArray ConfigJson(const DeviceConfig& c, const QDateTime& readAt) {
    QByteArray out = "{\n";
    out += "  \"format\": " + quoted(kConfigFormatName) + ",\n";
    out += "  \"version\": " + QByteArray::number(kConfigFormatVersion) + ",\n";
    // An invalid readAt leaves "read" out altogether.
    if (readAt.isValid()) out += "  \"read\": " + quoted(CsvTime(readAt)) + ",\n";
    QJsonObject device;
    if (!c.deviceType.isEmpty()) device.insert(QStringLiteral("type"), c.deviceType);
    if (c.programVersion >= 0) device.insert(QStringLiteral("programVersion"), c.programVersion);
    out += "  \"device\": " + compact(device) + ",\n";
    out += "  \"settings\": {";
    bool first = true;
    // In the order of the settings table, one per line.
    for (const ConfigSetting& s : ConfigSettings()) {
        const QString key = QString::fromLatin1(s.key);
        // This is the same test UnsavedSettings applies, so the settings skipped here are exactly
        // the ones it names.
        if (!c.values.contains(key) || !SettingValueFault(s, c.values.value(key)).isEmpty()) continue;
        out += first ? "\n" : ",\n";
        first = false;
        out += "    " + quoted(key) + ": " + compact(settingObject(s, c.values.value(key)));
    }
    // With no setting written, the section closes on its own line as "settings": {}.
    out += first ? "}\n}\n" : "\n  }\n}\n";
    return out;
}

QStringList UnsavedSettings(const DeviceConfig& c) {
    QStringList faults;
    for (const ConfigSetting& s : ConfigSettings()) {
        const QString key = QString::fromLatin1(s.key);
        if (!c.values.contains(key)) continue;
        if (const QString fault = SettingValueFault(s, c.values.value(key)); !fault.isEmpty())
            faults << QStringLiteral("%1: %2").arg(QString::fromUtf8(s.caption), fault);
    }
    return faults;
}

ConfigParse ParseConfigJson(const QByteArray& text) {
    try {
        // Only Fault is caught. Any other exception leaves this function.
        return {parse(text), {}};
    } catch (const Fault& f) {
        return {std::nullopt, f.text};
    }
}

QJsonObject ConfigSettingJson(const ConfigSetting& setting, double value) {
    return settingObject(setting, value);
}
