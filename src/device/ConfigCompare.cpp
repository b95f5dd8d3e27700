/*
 * Compares two configurations setting by setting, in settings-table order, and derives from that
 * comparison the changes a write would send, the check after the write and the texts shown.
 * CompareConfigs is the base that PlanChanges, MissingOnDevice and ChangesBetween all run over, so
 * every list they give keeps the table's order.
 */
#include "device/ConfigCompare.h"

#include <algorithm>

QList<ConfigRow> CompareConfigs(const DeviceConfig& device, const DeviceConfig& file) {
    QList<ConfigRow> rows;
    for (const ConfigSetting& s : ConfigSettings()) {
        const QString key = QString::fromLatin1(s.key);
        ConfigRow row;
        row.setting = &s;
        if (device.values.contains(key)) row.device = device.values.value(key);
        if (file.values.contains(key)) row.file = file.values.value(key);
        // A setting neither side holds gives no row. One held by only one side gives a row with
        // differs false.
        if (!row.device && !row.file) continue;
        row.differs = row.device && row.file && !SettingValuesEqual(s, *row.device, *row.file);
        rows << row;
    }
    return rows;
}

QList<ConfigChange> PlanChanges(const DeviceConfig& device, const DeviceConfig& file, bool withIdentity) {
    QList<ConfigChange> changes;
    const QString mode = QStringLiteral("channel2Mode");
    // The file's mode wins, then the device's. When neither holds it, 1 is used, so the channel
    // does not count as carrying the information stream. Only the value 0 does.
    const bool informationStream = file.values.value(mode, device.values.value(mode, 1)) == 0;
    for (const ConfigRow& row : CompareConfigs(device, file)) {
        if (!row.differs || (row.setting->identity && !withIdentity)) continue;
        const QLatin1String key(row.setting->key);
        if (informationStream && (key == QLatin1String("channel2Speed") || key == QLatin1String("channel2Parity")))
            continue;
        // differs is true only when both optionals hold values, so both dereferences have a value.
        changes << ConfigChange{row.setting, *row.device, *row.file};
    }
    return changes;
}

QStringList TakeLineSettings(QList<ConfigChange>& plan) {
    QStringList taken;
    // The loop walks from the end so that removeAt does not shift entries not yet visited. prepend
    // then puts the captions back in plan order.
    for (qsizetype i = plan.size() - 1; i >= 0; --i) {
        const QString key = QString::fromLatin1(plan[i].setting->key);
        if (key != setting::Channel1Speed && key != setting::Channel1Parity) continue;
        taken.prepend(QString::fromUtf8(plan[i].setting->caption));
        plan.removeAt(i);
    }
    return taken;
}

QString GatewayKeepsLineText(const QStringList& captions) {
    return QStringLiteral("Через шлюз не записываются (скорость и паритет линии задаются в шлюзе): %1")
        .arg(captions.join(QStringLiteral(", ")));
}

QStringList MissingOnDevice(const DeviceConfig& device, const DeviceConfig& file) {
    QStringList missing;
    for (const ConfigRow& row : CompareConfigs(device, file))
        if (row.file && !row.device) missing << QString::fromUtf8(row.setting->caption);
    return missing;
}

bool InPlan(const QList<ConfigChange>& plan, const ConfigSetting* setting) {
    return std::any_of(plan.begin(), plan.end(), [setting](const ConfigChange& c) { return c.setting == setting; });
}

QList<ConfigChange> NotTaken(const QList<ConfigChange>& sent, const DeviceConfig& readBack) {
    QList<ConfigChange> left;
    for (const ConfigChange& c : sent) {
        const QString key = QString::fromLatin1(c.setting->key);
        // A setting absent from the read-back also counts as not taken. Its `from` becomes the
        // read-back value, or the old `from` when there is none.
        if (!readBack.values.contains(key) || !SettingValuesEqual(*c.setting, readBack.values.value(key), c.to))
            left << ConfigChange{c.setting, readBack.values.value(key, c.from), c.to};
    }
    return left;
}

QString ChangeText(const ConfigChange& c) {
    return QStringLiteral("%1: %2 → %3")
        .arg(QString::fromUtf8(c.setting->caption), SettingValueText(*c.setting, c.from),
             SettingValueText(*c.setting, c.to));
}

QList<ConfigChange> ChangesBetween(const DeviceConfig& before, const DeviceConfig& after) {
    QList<ConfigChange> changes;
    // CompareConfigs puts `before` in the device slot and `after` in the file slot, so `from` is
    // the first reading.
    for (const ConfigRow& row : CompareConfigs(before, after))
        if (row.differs) changes << ConfigChange{row.setting, *row.device, *row.file};
    return changes;
}

QString DeviceIdentity(const DeviceConfig& config) {
    const QString number = QStringLiteral("deviceNumber");
    return config.deviceType + u'/' +
           (config.values.contains(number) ? QString::number(config.values.value(number)) : QString());
}
