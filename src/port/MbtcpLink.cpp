#include "port/MbtcpLink.h"

#include "platform/TComPort.h"

#include <QUrl>
#include <algorithm>
#include <cstring>

std::optional<GatewayAddress> ParseModbusTcpGateway(const QString& text) {
    const QString t = text.trimmed();
    if (!IsModbusTcpGateway(t)) return std::nullopt;
    const QUrl url(t, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() ||
        !url.path().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    // No port at all is the standard one; a colon without one, or 0, is a fault.
    const int port = url.port(kModbusTcpPort);
    if (port < 1 || port > 65535 || t.endsWith(u':')) return std::nullopt;
    return GatewayAddress{url.host(), quint16(port)};
}

bool IsModbusTcpGateway(const QString& device) {
    return device.trimmed().startsWith(QLatin1String("mbtcp://"), Qt::CaseInsensitive);
}

QString ModbusTcpGatewayUrl(const QString& host, int port) {
    const bool v6 = host.contains(u':') && !host.startsWith(u'[');
    return QStringLiteral("mbtcp://%1:%2").arg(v6 ? u'[' + host + u']' : host).arg(port);
}

QString ModbusTcpRefusal(const TComPort& port, NotModbus what) {
    const QString device = port.deviceName();
    if (!IsModbusTcpGateway(device)) return {};
    switch (what) {
    case NotModbus::IndicatorFrames:
        return QStringLiteral("Внешний индикатор недоступен через шлюз Modbus TCP (%1): кадры "
                              "индикатора не являются запросами Modbus, шлюз их не передаёт. "
                              "Подключите линию через последовательный порт или прозрачный шлюз "
                              "tcp://.")
            .arg(device);
    case NotModbus::InfoStream:
        return QStringLiteral("Информационный поток недоступен через шлюз Modbus TCP (%1): шлюз "
                              "передаёт только ответы на запросы, а поток прибор посылает сам. "
                              "Подключите линию через последовательный порт или прозрачный шлюз "
                              "tcp://.")
            .arg(device);
    }
    return {};
}

MbtcpLink::MbtcpLink(QObject* parent) : TcpLink(parent) {
    transactionTimer.setSingleShot(true);
    connect(&transactionTimer, &QTimer::timeout, this, [this] {
        // The answer to the earlier request is not coming: it is given up.
        transactions.forget();
        sendWaiting();
    });
}

void MbtcpLink::reset() {
    transactions.forget();
    wire.clear();
    answers.clear();
    waitingRequest.clear();
    transactionTimer.stop();
}

bool MbtcpLink::open(const QString& target) {
    settleLoss();
    if (isOpen()) return true;
    reset();
    const std::optional<GatewayAddress> gateway = ParseModbusTcpGateway(target);
    if (!gateway) {
        gone = false;
        why = LinkFailure::Other;
        addressFault = QStringLiteral("адрес шлюза Modbus TCP «%1» записан неверно: ожидается "
                                     "mbtcp://УЗЕЛ[:ПОРТ], например mbtcp://192.0.2.10:502")
                          .arg(target);
        return false;
    }
    addressFault.clear();
    // The connection is a transparent gateway's; only the bytes on it differ.
    return TcpLink::open(GatewayUrl(gateway->host, gateway->port));
}

void MbtcpLink::close() {
    reset();
    TcpLink::close();
}

bool MbtcpLink::takeInput() {
    const qint64 available = TcpLink::bytesAvailable();
    if (available > 0) {
        const qsizetype at = wire.size();
        wire.resize(at + available);
        const qint64 got = TcpLink::read(wire.data() + at, available);
        wire.resize(at + std::max<qint64>(got, 0));
    }
    bool answered = false;
    while (!wire.isEmpty()) {
        const int length = MbapAduLength(wire);
        if (length < 0) {
            // No MBAP header: the stream cannot be followed from here, and all of it goes.
            emit inputDropped(std::exchange(wire, {}));
            break;
        }
        if (length == 0 || wire.size() < length) break;
        const QByteArray bytes = wire.left(length);
        wire.remove(0, length);
        const std::optional<MbapAdu> adu = ParseMbap(bytes);
        // An answer to the request in flight comes to the master only when the master still
        // awaits it: a request waiting behind it means that one was replaced or given up.
        if (adu && transactions.take(*adu) && waitingRequest.isEmpty()) {
            answers += RtuFromMbap(*adu);
            answered = true;
        } else {
            emit inputDropped(bytes);
        }
    }
    if (!waitingRequest.isEmpty() && !transactions.awaiting()) sendWaiting();
    return answered;
}

void MbtcpLink::received() {
    if (takeInput()) emit readyRead();
}

bool MbtcpLink::clearInput() {
    if (settleLoss()) return false;
    // Whole ADUs are taken first, so the stream keeps its framing; the answers go.
    takeInput();
    answers.clear();
    return isOpen();
}

void MbtcpLink::dropPendingOutput() {
    waitingRequest.clear();
    transactionTimer.stop();
    // A request held until the connection settles never goes out: no answer is awaited.
    if (TcpLink::opening()) transactions.forget();
    TcpLink::dropPendingOutput();
}

bool MbtcpLink::sendNow(const QByteArray& rtu) {
    if (rtu.size() < 4) return false;
    const QByteArray adu = MbapFromRtu(rtu, transactions.next(uint8_t(rtu[0]), uint8_t(rtu[1])));
    if (adu.isEmpty()) {
        transactions.forget();
        return false;
    }
    sentAt.start();
    return TcpLink::write(adu.constData(), adu.size());
}

void MbtcpLink::sendWaiting() {
    transactionTimer.stop();
    if (waitingRequest.isEmpty()) return;
    const QByteArray rtu = std::exchange(waitingRequest, {});
    // A request that cannot go out is the connection's loss, told by lost().
    if (!sendNow(rtu)) return;
    // Until the connection settles the request waits there, and opened() follows then.
    if (!TcpLink::opening()) emit opened();
}

bool MbtcpLink::write(const char* data, qint64 length) {
    if (settleLoss() || !isOpen()) return false;
    const QByteArray rtu(data, length);
    if (rtu.size() < 4) return false;
    if (transactions.awaiting() && !TcpLink::opening()) {
        const qint64 left = transactionLimitMs - sentAt.elapsed();
        if (left > 0) {
            // One request at a time on the line behind the gateway: this one waits.
            waitingRequest = rtu;
            transactionTimer.start(int(left));
            return true;
        }
        transactions.forget();
    }
    return sendNow(rtu);
}

qint64 MbtcpLink::read(char* data, qint64 length) {
    const qint64 n = std::min<qint64>(length, answers.size());
    if (n > 0) std::memcpy(data, answers.constData(), size_t(n));
    answers.remove(0, n);
    return n;
}
