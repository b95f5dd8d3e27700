#include "platform/TComPort.h"

#ifndef Q_OS_WIN
#include <cerrno>
#include <unistd.h>
#endif

TComPort::TComPort(Resolver resolver, QObject* parent)
    : QObject(parent), resolve(std::move(resolver)) {
    // The notification runs after QSerialPort's own signal has returned: QSerialPort does
    // not signal new data again while a slot of readyRead still runs, so a message box
    // opened by an answer's handler would otherwise stop all reception until it closes.
    connect(&port, &QSerialPort::readyRead, this, [this] {
        if (notificationQueued) return;
        notificationQueued = true;
        QMetaObject::invokeMethod(this, [this] {
            notificationQueued = false;
            emit triggerAvail(int(port.bytesAvailable()));
        }, Qt::QueuedConnection);
    });
}

QString DefaultComDevice(int n) {
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(n);
#else
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
#endif
}

QString TComPort::deviceOf(int n) const {
    if (n < 1) return QString();
    const QString mapped = resolve ? resolve(n) : QString();
    return mapped.isEmpty() ? DefaultComDevice(n) : mapped;
}

bool TComPort::setPortNumber(int n) {
    // The same number keeps the open port and what it has received, unless the port has
    // failed (an adapter unplugged): then it is opened anew.
    if (port.isOpen() && n == number && port.error() == QSerialPort::NoError) return true;
    const bool wasOpen = port.isOpen();
    if (wasOpen) port.close();
    number = n;
    return !wasOpen || open();
}

bool TComPort::setBaud(int baud) {
    speed = baud;
    return !port.isOpen() || port.setBaudRate(speed);
}

bool TComPort::setParity(int parity) {
    parityCode = parity;
    return !port.isOpen() || applySettings();
}

bool TComPort::applySettings() {
    static const QSerialPort::Parity parities[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                   QSerialPort::EvenParity};
    const auto parity = parityCode >= 0 && parityCode <= 2 ? parities[parityCode]
                                                           : QSerialPort::NoParity;
    return port.setBaudRate(speed) && port.setDataBits(QSerialPort::Data8) &&
           port.setParity(parity) && port.setStopBits(QSerialPort::OneStop) &&
           port.setFlowControl(QSerialPort::NoFlowControl);
}

bool TComPort::open() {
    if (port.isOpen()) return true;
    if (number < 1) return false;
    port.setPortName(deviceName());
    if (!port.open(QIODevice::ReadWrite)) return false;
    if (!applySettings()) {
        port.close();
        return false;
    }
    port.clear(QSerialPort::Input);
    return true;
}

bool TComPort::accessDenied() const {
    if (port.error() != QSerialPort::PermissionError) return false;
#ifdef Q_OS_WIN
    return false; // Windows says "access denied" for a port another program holds
#else
    // QSerialPort says PermissionError for a locked device too; only the device's own
    // permissions call for the user's groups.
    return ::access(deviceName().toLocal8Bit().constData(), R_OK | W_OK) != 0 && errno == EACCES;
#endif
}

void TComPort::close() {
    if (port.isOpen()) port.close();
}

bool TComPort::flushInput() {
    if (!open()) return false;
    return port.clear(QSerialPort::Input);
}

bool TComPort::flushOutput() {
    if (!open()) return false;
    // flush() writes Qt's buffer into the driver; clear(Output) would throw it away.
    port.flush();
    return true;
}

bool TComPort::write(const uint8_t* data, int length) {
    if (!open()) return false;
    if (port.write(reinterpret_cast<const char*>(data), length) != length) return false;
    port.flush();
    return true;
}

int TComPort::peek(int index) const {
    if (index < 0 || index >= port.bytesAvailable()) return -1;
    const QByteArray head = port.peek(index + 1);
    return head.size() > index ? static_cast<unsigned char>(head[index]) : -1;
}

int TComPort::read(uint8_t* data, int length) {
    if (!port.isOpen()) return -1;
    return int(port.read(reinterpret_cast<char*>(data), length));
}
