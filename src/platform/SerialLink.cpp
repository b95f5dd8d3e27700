#include "platform/SerialLink.h"

#include "platform/PortLock.h"

#ifndef Q_OS_WIN
#include <cerrno>
#include <poll.h>
#include <unistd.h>
#endif

SerialLink::SerialLink(QObject* parent) : LineLink(parent) {
    connect(&port, &QSerialPort::readyRead, this, &LineLink::readyRead);
    // A dead device makes the read notification fire without end; QSerialPort still works
    // on its buffers when it reports the error, so the port is closed right after.
    connect(&port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        if (lossToSettle || !port.isOpen() || !lostDevice(error)) return;
        noticeLoss();
    });
}

bool SerialLink::lostDevice(QSerialPort::SerialPortError error) const {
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

void SerialLink::closeLost() {
    port.close();
    why = LinkFailure::DeviceLost;
}

bool SerialLink::setLine(int baud, int parity) {
    speed = baud;
    parityCode = parity;
    if (!port.isOpen()) return true;
    static const QSerialPort::Parity parities[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                   QSerialPort::EvenParity};
    const auto p = parity >= 0 && parity <= 2 ? parities[parity] : QSerialPort::NoParity;
    return port.setBaudRate(baud) && port.setDataBits(QSerialPort::Data8) && port.setParity(p) &&
           port.setStopBits(QSerialPort::OneStop) &&
           port.setFlowControl(QSerialPort::NoFlowControl);
}

bool SerialLink::open(const QString& device) {
    settleLoss();
    if (port.isOpen()) return true;
    why = LinkFailure::None;
    holder = 0;
    deviceName = device;
    // Another program's lock stands while its process runs, whatever QSerialPort makes of it.
    if (const qint64 pid = PortLockHolder(device)) {
        why = LinkFailure::InUse;
        holder = pid;
        return false;
    }
    port.setPortName(device);
    port.clearError();
    if (!port.open(QIODevice::ReadWrite)) {
        why = openFailure();
        return false;
    }
    if (!setLine(speed, parityCode)) {
        why = LinkFailure::Other;
        port.close();
        return false;
    }
    port.clear(QSerialPort::Input);
    gone = false;
    return true;
}

LinkFailure SerialLink::openFailure() const {
    switch (port.error()) {
    case QSerialPort::DeviceNotFoundError:
        return LinkFailure::DeviceMissing;
    case QSerialPort::PermissionError:
#ifdef Q_OS_WIN
        return LinkFailure::InUse; // Windows says "access denied" for a port another program holds
#else
        // QSerialPort says PermissionError for a device that another program has locked or
        // opened exclusively too; only the device's own permissions call for the user's groups.
        return ::access(deviceName.toLocal8Bit().constData(), R_OK | W_OK) != 0 && errno == EACCES
                   ? LinkFailure::AccessDenied
                   : LinkFailure::InUse;
#endif
    default:
        return LinkFailure::Other;
    }
}

void SerialLink::close() {
    settleLoss();
    if (port.isOpen()) port.close();
}

bool SerialLink::clearInput() {
    const bool cleared = port.clear(QSerialPort::Input);
    settleLoss();
    return cleared && port.isOpen();
}

bool SerialLink::pushOutput() {
    // flush() writes Qt's buffer into the driver; clear(Output) would throw it away.
    port.flush();
    settleLoss();
    return port.isOpen();
}

bool SerialLink::write(const char* data, qint64 length) {
    if (port.write(data, length) != length) return false;
    port.flush();
    settleLoss(); // the write may have found the device gone
    return port.isOpen();
}

qint64 SerialLink::read(char* data, qint64 length) {
    // What was received before a loss is still read.
    if (!port.isOpen()) return -1;
    return port.read(data, length);
}
