/*
 * Lists the serial devices Qt reports, each paired with its by-id link, and composes the texts
 * shown when a port cannot be opened or used. PortOpenFailedText gives either the permission
 * advice of PortAccessText or a heading followed by PortFailureText, which turns the port's
 * failure kind into one sentence. All texts break lines with a bare carriage return.
 */
#include "platform/SerialDevices.h"

#include "platform/TComPort.h"
#include "platform/TcpLink.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

QString StablePathOf(const QString& location, const QString& byIdDir) {
    // An empty target returns early; otherwise a broken link, whose canonical path is empty too,
    // would match a location that does not exist.
    const QString target = QFileInfo(location).canonicalFilePath();
    if (target.isEmpty()) return QString();
    const QDir dir(byIdDir);
    // System is included because the links lead to device nodes. Name order makes the first match
    // the same each time two links share a target.
    for (const QFileInfo& link : dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        if (link.isSymLink() && link.canonicalFilePath() == target) return link.absoluteFilePath();
    return QString();
}

QList<SerialDevice> ListSerialDevices() {
    QList<SerialDevice> list;
    for (const QSerialPortInfo& p : QSerialPortInfo::availablePorts()) {
        // Each number is four zero-padded hex digits: vendor 0x1a and product 0x7523 give
        // "001a:7523"; a port missing either gets an empty text.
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
    // An unreadable group or root gives no useful advice, so dialout is named instead.
    if (group.isEmpty() || group == QLatin1String("root")) group = QStringLiteral("dialout");
    // Number 3 with /dev/ttyUSB0 gives "COM3 (/dev/ttyUSB0)"; 0 gives the device alone.
    const QString port = number > 0 ? QStringLiteral("COM%1 (%2)").arg(number).arg(device) : device;
    return QStringLiteral("Нет доступа к порту %1: недостаточно прав. \r"
                          "В Linux пользователь должен входить в группу %2: \r"
                          "sudo usermod -aG %2 $USER \r"
                          "затем выйдите из системы и войдите снова.")
        .arg(port, group);
}

QString PortFailureText(const TComPort& port, NextRequest next, const QString& gatewayName) {
    // A lost device or a failed gateway connection is over once said: the next request, if
    // one follows, opens the port or connects again.
    const auto failure = [next](const QString& cause, const QString& retry) {
        // With NextRequest::None only the cause is returned; otherwise the retry sentence follows
        // after a carriage return.
        return next == NextRequest::None ? cause : cause + QStringLiteral(" \r") + retry;
    };
    const auto gatewayFailure = [&failure](const QString& cause) {
        return failure(cause, QStringLiteral("Соединение будет установлено снова при следующем запросе."));
    };
    const QString device = gatewayName.isEmpty() || !IsGateway(port.deviceName())
                               ? port.deviceName()
                               : QStringLiteral("«%1» (%2)").arg(gatewayName, port.deviceName());
    switch (port.failure()) {
    case TComPort::Failure::None: return QString();
    case TComPort::Failure::DeviceLost:
        return failure(QStringLiteral("Устройство порта (%1) отключено: связь с ним потеряна.").arg(device),
                       QStringLiteral("Порт будет открыт снова при следующем запросе."));
    case TComPort::Failure::DeviceMissing: return QStringLiteral("Устройство порта (%1) не найдено.").arg(device);
    case TComPort::Failure::InUse:
        // The process ID is added only when a lock holder was found; 0 leaves it out.
        if (const qint64 pid = port.lockHolder())
            return QStringLiteral("Порт (%1) занят другой программой (PID %2).").arg(device).arg(pid);
        return QStringLiteral("Порт (%1) занят другой программой.").arg(device);
    case TComPort::Failure::AccessDenied: return QStringLiteral("Нет доступа к порту (%1).").arg(device);
    // Other leaves the switch for the generic text with the port's own error string, as does any
    // value the switch does not list.
    case TComPort::Failure::Other: break;
    case TComPort::Failure::ConnectTimeout:
        return gatewayFailure(QStringLiteral("Шлюз %1 не отвечает: соединение не установлено за %2 мс.")
                                  .arg(device)
                                  .arg(port.connectLimit()));
    case TComPort::Failure::Refused:
        return gatewayFailure(QStringLiteral("Шлюз %1 отказал в соединении: на этом адресе и порту "
                                             "соединений не ждут.").arg(device));
    case TComPort::Failure::HostNotFound:
        return gatewayFailure(QStringLiteral("Шлюз %1: узел не найден.").arg(device));
    case TComPort::Failure::Closed:
        return gatewayFailure(QStringLiteral("Шлюз %1 закрыл соединение, ответ не получен.").arg(device));
    case TComPort::Failure::ClosedMidAnswer:
        return gatewayFailure(QStringLiteral("Соединение со шлюзом %1 оборвалось посреди ответа: "
                                             "принятая часть ответа отброшена.").arg(device));
    case TComPort::Failure::NetworkError:
        return gatewayFailure(QStringLiteral("Соединение со шлюзом %1 прервано: %2").arg(device, port.lastErrorText()));
    }
    return QStringLiteral("Порт (%1): %2").arg(device, port.lastErrorText());
}

QString PortOpenFailedText(int number, const TComPort& port, NextRequest next) {
    const QString device = port.deviceName();
    // Permission trouble gets the group advice alone, without the "could not open" heading.
    if (port.accessDenied()) return PortAccessText(number, device);
    if (number > 0)
        return QStringLiteral("Не удалось открыть порт COM%1 (%2) \r%3").arg(number).arg(device, PortFailureText(port, next));
    return QStringLiteral("Не удалось открыть порт %1 \r%2").arg(device, PortFailureText(port, next));
}
