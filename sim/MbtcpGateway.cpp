/*
 * Bridges Modbus TCP clients to one serial RTU line. Requests from every client are queued and put
 * on the line one at a time, and each answer or gateway exception goes back to the asking client
 * under its own transaction header. next sends the queue front and sets busy. fromLine gathers
 * bytes until an answer is complete or the line falls silent. answered or noAnswer then pops the
 * front, clears busy and calls next again. lineQuiet times the silence required before each frame.
 */
#include "MbtcpGateway.h"

#include "port/Crc16.h"
#include "port/LineTiming.h"
#include "port/MbapFrame.h"

#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <optional>
#include <utility>

namespace sim {

namespace {
// The length of the RTU answer that begins `bytes`, as its function tells it; 0 while not
// known (too few bytes, or a function whose answers do not say).
int answerLength(const QByteArray& bytes) {
    if (bytes.size() < 3) return 0;
    const uint8_t function = uint8_t(bytes[1]);
    // An exception answer is address, function, code and two CRC bytes: 5.
    if (function & 0x80) return 5;
    switch (function) {
    // These answers carry a byte count in the third byte: a count of 4 gives 1+1+1+4+2 = 9 bytes.
    case 0x01: case 0x02: case 0x03: case 0x04: case 0x14: return 5 + uint8_t(bytes[2]);
    case 0x05: case 0x06: case 0x0F: case 0x10: return 8;
    default: return 0;
    }
}

bool crcFits(const QByteArray& frame) {
    // The CRC run over a frame with its own CRC appended gives 0 when the frame is intact.
    return frame.size() >= 4 && Crc16(reinterpret_cast<const uint8_t*>(frame.constData()), int(frame.size())) == 0;
}
} // namespace

MbtcpGateway::MbtcpGateway(QObject* parent) : QObject(parent) {
    server = new QTcpServer(this);
    serial = new QSerialPort(this);
    answerTimer = new QTimer(this);
    answerTimer->setSingleShot(true);
    gapTimer = new QTimer(this);
    gapTimer->setSingleShot(true);
    gapTimer->setTimerType(Qt::PreciseTimer);
    connect(server, &QTcpServer::newConnection, this, &MbtcpGateway::accept);
    connect(serial, &QSerialPort::readyRead, this, &MbtcpGateway::fromLine);
    connect(answerTimer, &QTimer::timeout, this, &MbtcpGateway::noAnswer);
    connect(gapTimer, &QTimer::timeout, this, [this] {
        // The line fell silent: what came is the answer if its CRC fits; else it is noise,
        // and the wait for the answer goes on.
        if (crcFits(fromDevice)) answered(std::exchange(fromDevice, {}));
        else fromDevice.clear();
    });
}

MbtcpGateway::~MbtcpGateway() {
    for (const QPointer<QTcpSocket>& c : clients)
        if (c) c->abort();
}

bool MbtcpGateway::start(const QString& serialDevice, quint16 port, const QHostAddress& address,
                         QString* error) {
    serial->setPortName(serialDevice);
    // The port runs at the gateway's fixed baud without parity; on a failure `error`, when given,
    // gets the reason.
    if (!serial->open(QIODevice::ReadWrite) || !serial->setBaudRate(baud) ||
        !serial->setParity(QSerialPort::NoParity)) {
        if (error) *error = serial->errorString();
        return false;
    }
    if (!server->listen(address, port)) {
        if (error) *error = server->errorString();
        return false;
    }
    listenPort = server->serverPort();
    host = address.protocol() == QAbstractSocket::IPv6Protocol ? u'[' + address.toString() + u']'
                                                               : address.toString();
    return true;
}

QString MbtcpGateway::url() const {
    return QStringLiteral("mbtcp://%1:%2").arg(host).arg(listenPort);
}

void MbtcpGateway::accept() {
    while (QTcpSocket* c = server->nextPendingConnection()) {
        ++accepted;
        clients << c;
        c->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(c, &QTcpSocket::readyRead, this, [this, c] { fromClient(c); });
        connect(c, &QTcpSocket::disconnected, this, [this, c] {
            clients.removeAll(c);
            pending.remove(c);
            c->deleteLater();
        });
    }
}

void MbtcpGateway::fromClient(QTcpSocket* client) {
    // Bytes collect per client, so a request split over TCP segments is completed by later reads.
    QByteArray& in = pending[client];
    in += client->readAll();
    for (;;) {
        const int length = MbapAduLength(in);
        // A negative length means the header is no Modbus TCP; the client is cut off and its
        // buffered bytes dropped.
        if (length < 0) {
            // No Modbus TCP: such a client is not served.
            pending.remove(client);
            client->abort();
            return;
        }
        if (length == 0 || in.size() < length) break;
        const QByteArray adu = in.left(length);
        in.remove(0, length);
        const std::optional<MbapAdu> parsed = ParseMbap(adu);
        if (!parsed) continue;
        seen << parsed->transaction;
        if (busy || !queue.empty()) ++overlapping;
        // Transaction and protocol are kept for the reply; reply rebuilds the length and unit
        // bytes.
        queue.push_back({client, adu.left(4), parsed->unit, parsed->pdu});
    }
    if (!busy) next();
}

void MbtcpGateway::next() {
    while (!busy && !queue.empty()) {
        const Request& r = queue.front();
        if (!r.client) {
            queue.pop_front();
            continue;
        }
        // Units in noPath get path-unavailable at once, with the function plus 0x80; an empty PDU
        // counts as function 0.
        if (noPath.contains(r.unit)) {
            reply(r, QByteArray(1, char(uint8_t(r.pdu.isEmpty() ? 0 : r.pdu[0]) | 0x80)) +
                         char(kGatewayPathUnavailable));
            queue.pop_front();
            continue;
        }
        QByteArray frame(1, char(r.unit));
        frame += r.pdu;
        // The two added bytes make room for the CRC that AppendCrc writes after the address and
        // PDU.
        frame.resize(frame.size() + 2);
        AppendCrc(reinterpret_cast<uint8_t*>(frame.data()), int(frame.size()) - 2);
        // The line keeps its silence after the last byte it carried.
        if (lineQuiet.isValid()) {
            // The required silence minus the time since the last byte: 4000 µs of silence with
            // 1500 µs already past waits 2500 µs, blocking the thread.
            const qint64 leftUs = qint64(std::ceil(1000 * SilenceMs(baud, false))) - lineQuiet.nsecsElapsed() / 1000;
            if (leftUs > 0) QThread::usleep(static_cast<unsigned long>(leftUs));
        }
        fromDevice.clear();
        serial->write(frame);
        serial->flush();
        // A broadcast frees the line at once; lineQuiet restarts so the next frame still waits its
        // silence.
        if (r.unit == 0) { // a broadcast: no device answers it
            queue.pop_front();
            lineQuiet.start();
            continue;
        }
        busy = true;
        answerTimer->start(waitMs);
    }
}

void MbtcpGateway::fromLine() {
    const QByteArray bytes = serial->readAll();
    // Every byte restarts the silence clock, even bytes that no request waits for, which are
    // dropped.
    lineQuiet.start();
    if (!busy) return; // nothing asked for it
    fromDevice += bytes;
    const int length = answerLength(fromDevice);
    // An answer is taken once its length is known and its CRC fits; bytes beyond that length are
    // dropped.
    if (length > 0 && fromDevice.size() >= length && crcFits(fromDevice.left(length))) {
        gapTimer->stop();
        answered(std::exchange(fromDevice, {}).left(length));
        return;
    }
    // Otherwise the gap timer fires a silence plus 1 ms after the last chunk; each new chunk
    // restarts it.
    gapTimer->start(int(std::ceil(SilenceMs(baud, false))) + 1);
}

void MbtcpGateway::answered(const QByteArray& rtu) {
    if (!busy) return;
    answerTimer->stop();
    const Request r = queue.front();
    queue.pop_front();
    busy = false;
    // An answer from another address is no answer to this request.
    if (uint8_t(rtu[0]) != r.unit) {
        reply(r, QByteArray(1, char(uint8_t(r.pdu.isEmpty() ? 0 : r.pdu[0]) | 0x80)) +
                     char(kGatewayTargetNoResponse));
    } else {
        reply(r, rtu.mid(1, rtu.size() - 3));
    }
    next();
}

void MbtcpGateway::noAnswer() {
    if (!busy) return;
    gapTimer->stop();
    fromDevice.clear();
    const Request r = queue.front();
    queue.pop_front();
    busy = false;
    reply(r, QByteArray(1, char(uint8_t(r.pdu.isEmpty() ? 0 : r.pdu[0]) | 0x80)) + char(kGatewayTargetNoResponse));
    next();
}

void MbtcpGateway::reply(const Request& r, const QByteArray& pdu) {
    if (!r.client) return;
    QByteArray adu = r.header;
    // The MBAP length counts the unit byte plus the PDU, high byte first: a 5-byte PDU gives 00
    // 06.
    const int length = 1 + int(pdu.size());
    adu.append(char(length >> 8));
    adu.append(char(length & 0xFF));
    adu.append(char(r.unit));
    adu += pdu;
    // One answer is held back and goes out just before the next answer to the same client, so the
    // two arrive together.
    if (holdNext) {
        holdNext = false;
        heldAnswer = adu;
        heldFor = r.client;
        return;
    }
    if (!heldAnswer.isEmpty() && heldFor == r.client) r.client->write(std::exchange(heldAnswer, {}));
    r.client->write(adu);
    r.client->flush();
}

void MbtcpGateway::closeClients() {
    for (const QPointer<QTcpSocket>& c : clients)
        if (c) c->disconnectFromHost();
}

void MbtcpGateway::stopListening() {
    server->close();
}

bool MbtcpGateway::clientConnected() const {
    for (const QPointer<QTcpSocket>& c : clients)
        if (c && c->state() == QAbstractSocket::ConnectedState) return true;
    return false;
}

} // namespace sim
