/*
 * Passes bytes between one serial port and at most one TCP client. Bytes from the client collect
 * in `request`. toLine sends them only after the line's silence has run since its last byte, as
 * measured by lineQuiet. That happens at once, after a short blocking sleep, or when the
 * single-shot silenceWait fires and calls toLine again. Bytes from the line go to the current
 * client, or are held or dropped as holdWhileAway says. setLine may be called before start, which
 * applies the stored speed and parity once the port is open.
 */
#include "TcpGateway.h"

#include "port/LineTiming.h"

#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <utility>

namespace sim {

namespace {
// A shorter silence is kept without the event loop, to the microsecond, as the tool does.
constexpr qint64 kTimedSilenceUs = 5000;
} // namespace

TcpGateway::TcpGateway(QObject* parent) : QObject(parent) {
    server = new QTcpServer(this);
    serial = new QSerialPort(this);
    silenceWait = new QTimer(this);
    silenceWait->setSingleShot(true);
    silenceWait->setTimerType(Qt::PreciseTimer);
    connect(silenceWait, &QTimer::timeout, this, &TcpGateway::toLine);
    connect(server, &QTcpServer::newConnection, this, &TcpGateway::accept);
    connect(serial, &QSerialPort::readyRead, this, &TcpGateway::fromLine);
}

TcpGateway::~TcpGateway() {
    if (client) client->abort();
    qDeleteAll(fillers);
}

bool TcpGateway::start(const QString& serialDevice, quint16 port, const QHostAddress& address,
                       QString* error) {
    serial->setPortName(serialDevice);
    // setLine only touches an open port, so it runs again here with the stored values; on failure
    // the reason is taken from the serial port.
    if (!serial->open(QIODevice::ReadWrite) || !setLine(baud, parityCode)) {
        if (error) *error = serial->errorString();
        return false;
    }
    if (!server->listen(address, port)) {
        if (error) *error = server->errorString();
        return false;
    }
    listenAddress = address;
    // With port 0 the system picks a free port; the picked one is kept so listenAgain and stall
    // come back on it.
    listenPort = server->serverPort();
    // An IPv6 address is bracketed for the URL, e.g. ::1 gives [::1], so its colons are not read
    // as the port separator.
    host = address.protocol() == QAbstractSocket::IPv6Protocol ? u'[' + address.toString() + u']'
                                                               : address.toString();
    return true;
}

quint16 TcpGateway::port() const {
    return listenPort;
}

QString TcpGateway::url() const {
    return QStringLiteral("tcp://%1:%2").arg(host).arg(port());
}

bool TcpGateway::setLine(int b, int parity) {
    baud = b;
    parityCode = parity;
    if (!serial->isOpen()) return true;
    // Codes other than 1 and 2 mean no parity: 2 gives EvenParity, 5 gives NoParity.
    const QSerialPort::Parity p = parity == 1   ? QSerialPort::OddParity
                                  : parity == 2 ? QSerialPort::EvenParity
                                                : QSerialPort::NoParity;
    return serial->setBaudRate(b) && serial->setDataBits(QSerialPort::Data8) &&
           serial->setParity(p) && serial->setStopBits(QSerialPort::OneStop) &&
           serial->setFlowControl(QSerialPort::NoFlowControl);
}

void TcpGateway::accept() {
    // If several connections wait at once, each replaces the one before, so only the last stays.
    // The request is cleared so a replaced client's partial request is not sent.
    while (QTcpSocket* next = server->nextPendingConnection()) {
        if (client) client->abort(); // one client at a time: the newest
        client = next;
        ++accepted;
        request.clear();
        next->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(next, &QTcpSocket::readyRead, this, &TcpGateway::fromClient);
        connect(next, &QTcpSocket::disconnected, this, [this, next] {
            next->deleteLater();
            // Only the socket that is still the current client reports clientGone.
            if (client == next) emit clientGone();
        });
        if (!held.isEmpty()) {
            next->write(std::exchange(held, {}));
            next->flush();
        }
        emit clientArrived();
    }
}

void TcpGateway::fromClient() {
    if (!client) return;
    request += client->readAll();
    // Reads arriving while silenceWait runs only add to request; the timer's call to toLine then
    // sends them in one write.
    if (!silenceWait->isActive()) toLine();
}

double TcpGateway::silenceMs() const {
    return SilenceMs(baud, parityCode != 0);
}

void TcpGateway::toLine() {
    if (request.isEmpty()) return;
    // The line keeps its silence after the last byte it carried before the next request.
    if (lineQuiet.isValid()) {
        // Example: with 20 ms of silence and 2 ms passed, 18000 µs are left, so the timer runs
        // (18000+999)/1000 = 18 ms. With 3000 µs left the thread sleeps instead, blocking the
        // event loop. Before the line has sent anything, lineQuiet is invalid and the request goes
        // out at once.
        const qint64 leftUs =
            qint64(std::ceil(1000 * silenceMs())) - lineQuiet.nsecsElapsed() / 1000;
        if (leftUs >= kTimedSilenceUs) {
            silenceWait->start(int((leftUs + 999) / 1000));
            return;
        }
        if (leftUs > 0) QThread::usleep(static_cast<unsigned long>(leftUs));
    }
    serial->write(request);
    serial->flush();
    request.clear();
}

void TcpGateway::fromLine() {
    QByteArray bytes = serial->readAll();
    // Restarted on every chunk, even one dropped or held, since the silence belongs to the line,
    // not to the client.
    lineQuiet.start();
    if (!client || client->state() != QAbstractSocket::ConnectedState) {
        if (holdWhileAway) held += bytes; // else dropped, as most gateways do
        return;
    }
    // One-shot. With 3 set and an 8-byte chunk, 3 bytes go to the client and the other 5 are held
    // if holdWhileAway is on. A value larger than the chunk sends all of it.
    if (cutAfter >= 0) {
        client->write(bytes.left(cutAfter));
        client->flush();
        if (holdWhileAway) held += bytes.mid(cutAfter);
        cutAfter = -1;
        client->disconnectFromHost();
        return;
    }
    client->write(bytes);
    client->flush();
}

void TcpGateway::closeClient() {
    if (client) client->disconnectFromHost();
}

void TcpGateway::stopListening() {
    // Closing the server leaves an accepted client connected; deleting the fillers frees a stalled
    // port's backlog.
    server->close();
    qDeleteAll(fillers);
    fillers.clear();
}

bool TcpGateway::listenAgain() {
    stopListening();
    server->setListenBacklogSize(50);
    return server->listen(listenAddress, listenPort);
}

bool TcpGateway::stall() {
    // A backlog of none holds one connection that is not accepted; the system drops the
    // connection requests that follow, and their senders wait.
    stopListening();
    server->setListenBacklogSize(0);
    if (!server->listen(listenAddress, listenPort)) return false;
    // The filler, a socket of this process, is the one queued connection and is never accepted.
    // waitForConnected blocks for up to 2 s.
    server->pauseAccepting();
    auto* filler = new QTcpSocket;
    fillers << filler;
    filler->connectToHost(listenAddress, listenPort);
    return filler->waitForConnected(2000);
}

bool TcpGateway::clientConnected() const {
    return client && client->state() == QAbstractSocket::ConnectedState;
}

} // namespace sim
