#include "platform/SerialDevices.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

QString StablePathOf(const QString& location, const QString& byIdDir) {
    const QString target = QFileInfo(location).canonicalFilePath();
    if (target.isEmpty()) return QString();
    const QDir dir(byIdDir);
    for (const QFileInfo& link : dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        if (link.isSymLink() && link.canonicalFilePath() == target) return link.absoluteFilePath();
    return QString();
}

QList<SerialDevice> ListSerialDevices() {
    QList<SerialDevice> list;
    for (const QSerialPortInfo& p : QSerialPortInfo::availablePorts()) {
        const QString usbId = p.hasVendorIdentifier() && p.hasProductIdentifier()
                                  ? QStringLiteral("%1:%2")
                                        .arg(p.vendorIdentifier(), 4, 16, QLatin1Char('0'))
                                        .arg(p.productIdentifier(), 4, 16, QLatin1Char('0'))
                                  : QString();
        list << SerialDevice{p.systemLocation(), StablePathOf(p.systemLocation()), p.manufacturer(),
                             p.description(), p.serialNumber(), usbId};
    }
    return list;
}

QString PortAccessText(int number, const QString& device) {
    // The group the device belongs to: dialout on Debian, uucp on some other systems.
    QString group = QFileInfo(device).group();
    if (group.isEmpty() || group == QLatin1String("root")) group = QStringLiteral("dialout");
    return QStringLiteral("Нет доступа к порту COM%1 (%2): недостаточно прав. \r"
                          "В Linux пользователь должен входить в группу %3: \r"
                          "sudo usermod -aG %3 $USER \r"
                          "затем выйдите из системы и войдите снова.")
        .arg(number)
        .arg(device, group);
}
