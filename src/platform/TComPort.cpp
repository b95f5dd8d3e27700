#include "platform/TComPort.h"

#include "platform/SerialLink.h"
#include "platform/TcpLink.h"
#include "port/MbtcpLink.h"

TComPort::TComPort(Resolver resolver, QObject* parent)
    : QObject(parent), resolve(std::move(resolver)), connectLimitMs(TcpLink::kConnectLimitMs) {}

LineLink& TComPort::linkForDevice() {
    const bool gateway = IsGateway(deviceName());
    const bool modbusTcp = IsModbusTcpGateway(deviceName());
    if (link && gateway == linkIsGateway && modbusTcp == linkIsModbusTcp) return *link;
    if (link) {
        // Its signals may be on their way: the old link says nothing more.
        link->disconnect(this);
        link->close();
        link->deleteLater();
    }
    if (gateway) {
        auto* tcp = modbusTcp ? new MbtcpLink(this) : new TcpLink(this);
        tcp->setConnectLimit(connectLimitMs);
        if (auto* mbtcp = qobject_cast<MbtcpLink*>(tcp)) mbtcp->setTransactionLimit(transactionLimitMs);
        link = tcp;
    } else {
        link = new SerialLink(this);
    }
    linkIsGateway = gateway;
    linkIsModbusTcp = modbusTcp;
    // The notification runs after the device's own signal has returned: QSerialPort does
    // not signal new data again while a slot of readyRead still runs, so a message box
    // opened by an answer's handler would otherwise stop all reception until it closes.
    connect(link, &LineLink::readyRead, this, [this] {
        if (notificationQueued) return;
        notificationQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                notificationQueued = false;
                emit triggerAvail(inBuffer());
            },
            Qt::QueuedConnection);
    });
    connect(link, &LineLink::opened, this, &TComPort::opened);
    connect(link, &LineLink::lost, this, &TComPort::deviceLost);
    connect(link, &LineLink::inputDropped, this, &TComPort::inputDropped);
    return *link;
}

bool TComPort::deviceGone() {
    return link && link->settleLoss();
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

bool TComPort::setsLine() const {
    // The open link knows without a look into the settings file.
    if (link && link->isOpen()) return link->setsLine();
    return !IsGateway(deviceName());
}

void TComPort::setConnectLimit(int ms) {
    connectLimitMs = ms;
    if (auto* tcp = qobject_cast<TcpLink*>(link)) tcp->setConnectLimit(ms);
}

void TComPort::setTransactionLimit(int ms) {
    transactionLimitMs = ms;
    if (auto* mbtcp = qobject_cast<MbtcpLink*>(link)) mbtcp->setTransactionLimit(ms);
}

bool TComPort::setPortNumber(int n) {
    // The same number keeps the open port and what it has received, unless the port has
    // failed: then it is opened anew. A port whose device was lost opens when next used.
    if (link) link->settleLoss();
    if (isOpen() && n == number && link->healthy()) return true;
    const bool reopen = isOpen();
    if (link) link->close();
    const bool changed = n != number;
    number = n;
    if (changed) emit lineChanged();
    if (link) link->forgetFailure();
    return !reopen || open();
}

bool TComPort::setBaud(int baud) {
    if (baud != speed) {
        speed = baud;
        emit lineChanged();
    }
    return !link || link->setLine(speed, parityCode);
}

bool TComPort::setParity(int parity) {
    if (parity != parityCode) {
        parityCode = parity;
        emit lineChanged();
    }
    return !link || link->setLine(speed, parityCode);
}

bool TComPort::open() {
    // Called before every transfer: an open port is taken as it is.
    if (link && !link->settleLoss() && link->isOpen()) return true;
    // A serial device lost a moment ago stays closed until its loss is told; a gateway
    // connects again at once (its idle close is no loss to tell).
    if (link && link->lossUntold() && link->setsLine()) return false;
    if (number < 1) {
        if (link) link->forgetFailure();
        return false;
    }
    LineLink& l = linkForDevice();
    l.setLine(speed, parityCode);
    return l.open(deviceName());
}

void TComPort::close() {
    if (link) link->close();
}

bool TComPort::flushInput() {
    return open() && link->clearInput();
}

bool TComPort::flushOutput() {
    return open() && link->pushOutput();
}

void TComPort::dropPendingOutput() {
    if (link) link->dropPendingOutput();
}

bool TComPort::write(const uint8_t* data, int length) {
    return open() && link->write(reinterpret_cast<const char*>(data), length);
}

int TComPort::peek(int index) const {
    if (!link || index < 0 || index >= link->bytesAvailable()) return -1;
    const QByteArray head = link->peek(index + 1);
    return head.size() > index ? static_cast<unsigned char>(head[index]) : -1;
}

int TComPort::read(uint8_t* data, int length) {
    // What was received before a loss is still read.
    if (!link) return -1;
    return int(link->read(reinterpret_cast<char*>(data), length));
}
