/*
 * Builds a device's configuration file name from its address, padded to three digits, and adds the
 * device number when the configuration holds one.
 */
#include "device/LineConfigFiles.h"

QString LineConfigFileName(int address, const DeviceConfig& config) {
    const QString number = QStringLiteral("deviceNumber");
    QString name = QStringLiteral("it4416-a%1").arg(address, 3, 10, QLatin1Char('0'));
    if (config.values.contains(number)) name += QStringLiteral("-n%1").arg(qint64(config.values.value(number)));
    return name + QStringLiteral(".json");
}
