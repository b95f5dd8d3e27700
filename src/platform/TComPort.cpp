#include "platform/TComPort.h"

#ifndef Q_OS_WIN
#include <cerrno>
#include <poll.h>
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
    // A dead device makes the read notification fire without end; QSerialPort still works
    // on its buffers when it reports the error, so the port is closed right after.
    connect(&port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        if (lossToSettle || !port.isOpen() || !lostDevice(error)) return;
        lossToSettle = true;
        QMetaObject::invokeMethod(this, [this] {
            settleLoss();
            // Unless another port was chosen meanwhile.
            if (gone) emit deviceLost();
        }, Qt::QueuedConnection);
    });
}

bool TComPort::lostDevice(QSerialPort::SerialPortError error) const {
    if (error == QSerialPort::ResourceError) return true;
    if (error != QSerialPort::ReadError && error != QSerialPort::WriteError) return false;
#ifdef Q_OS_WIN
    return false;
#else
    // A read that finds nothing although the line said it was readable: a hung-up line (the
    // adapter pulled out, the other end of a pseudo-terminal closed) says so itself.
    pollfd line{int(port.handle()), POLLIN | POLLOUT, 0};
    return ::poll(&line, 1, 0) > 0 && (line.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
#endif
}

bool TComPort::deviceGone() {
    settleLoss();
    return gone;
}

void TComPort::settleLoss() {
    if (!lossToSettle) return;
    lossToSettle = false;
    port.close();
    gone = true;
    why = Failure::DeviceLost;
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
    settleLoss();
    // The same number keeps the open port and what it has received, unless the port has
    // failed: then it is opened anew. A port whose device was lost opens when next used.
    if (port.isOpen() && n == number && port.error() == QSerialPort::NoError) return true;
    const bool reopen = port.isOpen();
    if (reopen) port.close();
    const bool changed = n != number;
    number = n;
    if (changed) emit lineChanged();
    gone = false;
    why = Failure::None;
    return !reopen || open();
}

bool TComPort::setBaud(int baud) {
    if (baud != speed) {
        speed = baud;
        emit lineChanged();
    }
    return !port.isOpen() || port.setBaudRate(speed);
}

bool TComPort::setParity(int parity) {
    if (parity != parityCode) {
        parityCode = parity;
        emit lineChanged();
    }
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
    settleLoss();
    if (port.isOpen()) return true;
    why = Failure::None;
    if (number < 1) return false;
    port.setPortName(deviceName());
    port.clearError();
    if (!port.open(QIODevice::ReadWrite)) {
        why = openFailure();
        return false;
    }
    if (!applySettings()) {
        why = Failure::Other;
        port.close();
        return false;
    }
    port.clear(QSerialPort::Input);
    gone = false;
    return true;
}

TComPort::Failure TComPort::openFailure() const {
    switch (port.error()) {
    case QSerialPort::DeviceNotFoundError: return Failure::DeviceMissing;
    case QSerialPort::PermissionError:
#ifdef Q_OS_WIN
        return Failure::InUse; // Windows says "access denied" for a port another program holds
#else
        // QSerialPort says PermissionError for a device that another program has locked or
        // opened exclusively too; only the device's own permissions call for the user's groups.
        return ::access(deviceName().toLocal8Bit().constData(), R_OK | W_OK) != 0 && errno == EACCES
                   ? Failure::AccessDenied
                   : Failure::InUse;
#endif
    default: return Failure::Other;
    }
}

void TComPort::close() {
    settleLoss();
    if (port.isOpen()) port.close();
}

bool TComPort::flushInput() {
    if (!open()) return false;
    const bool cleared = port.clear(QSerialPort::Input);
    settleLoss();
    return cleared && port.isOpen();
}

bool TComPort::flushOutput() {
    if (!open()) return false;
    // flush() writes Qt's buffer into the driver; clear(Output) would throw it away.
    port.flush();
    settleLoss();
    return port.isOpen();
}

bool TComPort::write(const uint8_t* data, int length) {
    if (!open()) return false;
    if (port.write(reinterpret_cast<const char*>(data), length) != length) return false;
    port.flush();
    settleLoss(); // the write may have found the device gone
    return port.isOpen();
}

int TComPort::peek(int index) const {
    if (index < 0 || index >= port.bytesAvailable()) return -1;
    const QByteArray head = port.peek(index + 1);
    return head.size() > index ? static_cast<unsigned char>(head[index]) : -1;
}

int TComPort::read(uint8_t* data, int length) {
    // What was received before a loss is still read.
    if (!port.isOpen()) return -1;
    return int(port.read(reinterpret_cast<char*>(data), length));
}
