#include "platform/TcpLink.h"

#include <QHostAddress>
#include <QUrl>
#include <algorithm>
#include <utility>

std::optional<GatewayAddress> ParseGateway(const QString& text) {
    const QString t = text.trimmed();
    if (!t.startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive)) return std::nullopt;
    const QUrl url(t, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() ||
        !url.path().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    const int port = url.port(0);
    if (port < 1 || port > 65535) return std::nullopt;
    return GatewayAddress{url.host(), quint16(port)};
}

bool IsGateway(const QString& device) {
    const QString d = device.trimmed();
    return d.startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive) ||
           d.startsWith(QLatin1String("mbtcp://"), Qt::CaseInsensitive);
}

QString GatewayUrl(const QString& host, int port) {
    // An IPv6 address goes in brackets, as in a URL.
    const bool v6 = host.contains(u':') && !host.startsWith(u'[');
    return QStringLiteral("tcp://%1:%2").arg(v6 ? u'[' + host + u']' : host).arg(port);
}

TcpLink::TcpLink(QObject* parent) : LineLink(parent) {
    connectTimer.setSingleShot(true);
    settleTimer.setSingleShot(true);
    connect(&socket, &QTcpSocket::readyRead, this, [this] {
        if (settling()) dropSettlingInput();
        else received();
    });
    connect(&socket, &QTcpSocket::stateChanged, this, [this](QAbstractSocket::SocketState s) {
        if (s == QAbstractSocket::ConnectingState) connecting.start();
    });
    connect(&socket, &QTcpSocket::connected, this, &TcpLink::connected);
    connect(&settleTimer, &QTimer::timeout, this, &TcpLink::settled);
    connect(&connectTimer, &QTimer::timeout, this, [this] {
        failed(LinkFailure::ConnectTimeout,
               QStringLiteral("no connection within %1 ms").arg(connectLimitMs));
    });
    connect(&socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        switch (e) {
        case QAbstractSocket::ConnectionRefusedError:
            return failed(LinkFailure::Refused, socket.errorString());
        case QAbstractSocket::HostNotFoundError:
            return failed(LinkFailure::HostNotFound, socket.errorString());
        case QAbstractSocket::SocketTimeoutError:
            return failed(LinkFailure::ConnectTimeout, socket.errorString());
        case QAbstractSocket::RemoteHostClosedError:
            // Unread bytes are a part of an answer: the rest will not come.
            return failed(socket.bytesAvailable() > 0 || answerBegun() ? LinkFailure::ClosedMidAnswer
                                                      : LinkFailure::Closed,
                          socket.errorString());
        default:
            return failed(LinkFailure::NetworkError, socket.errorString());
        }
    });
}

void TcpLink::connected() {
    connectTimer.stop();
    // Each request goes out as soon as it is written, not after Nagle's wait.
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    // Nothing has been written on this connection yet: what the gateway delivers now is
    // what its line sent before (an answer to a request of a connection that broke off),
    // never an answer to what waits here. It comes at once, one round trip after the
    // connection is there at most, and is dropped.
    const qint64 took = connecting.isValid() ? connecting.elapsed() : 0;
    settleTimer.start(int(std::min<qint64>(kSettleMs + took, kMaxSettleMs)));
    if (socket.bytesAvailable() > 0) dropSettlingInput();
}

void TcpLink::dropSettlingInput() {
    const QByteArray stale = socket.readAll();
    if (!stale.isEmpty()) emit inputDropped(stale);
}

void TcpLink::settled() {
    dropSettlingInput();
    if (!held.isEmpty()) {
        socket.write(std::exchange(held, {}));
        socket.flush();
    }
    emit opened();
}

void TcpLink::failed(LinkFailure failure, const QString& text) {
    // Reported once; the first cause stands (a refusal is followed by a closed socket).
    if (lossToSettle || gone) return;
    why = failure;
    error = text;
    // Errors come from inside the socket's own calls too (a write).
    noticeLoss();
}

void TcpLink::closeLost() {
    connectTimer.stop();
    settleTimer.stop();
    held.clear();
    socket.abort();
}

bool TcpLink::opening() const {
    return socket.state() == QAbstractSocket::HostLookupState ||
           socket.state() == QAbstractSocket::ConnectingState || settling();
}

bool TcpLink::open(const QString& target) {
    settleLoss();
    if (isOpen()) return true;
    const std::optional<GatewayAddress> gateway = ParseGateway(target);
    gone = false;
    why = LinkFailure::None;
    error.clear();
    if (!gateway) {
        why = LinkFailure::Other;
        error = QStringLiteral("адрес шлюза «%1» записан неверно: ожидается tcp://УЗЕЛ:ПОРТ, "
                               "например tcp://192.0.2.10:4001")
                    .arg(target);
        return false;
    }
    socket.connectToHost(gateway->host, gateway->port);
    // A refusal may come at once, from inside the call.
    if (lossToSettle) {
        settleLoss();
        gone = false;
        return false;
    }
    if (socket.state() != QAbstractSocket::ConnectedState) connectTimer.start(connectLimitMs);
    return true;
}

void TcpLink::close() {
    lossToSettle = false;
    connectTimer.stop();
    settleTimer.stop();
    held.clear();
    socket.abort();
}

void TcpLink::dropPendingOutput() {
    // Until the connection has settled, what was written waits here, never in the socket:
    // it is forgotten, and the connection being made goes on for the next request.
    held.clear();
}

bool TcpLink::clearInput() {
    if (settleLoss()) return false;
    if (socket.bytesAvailable() > 0) socket.skip(socket.bytesAvailable());
    return isOpen();
}

bool TcpLink::pushOutput() {
    if (settleLoss()) return false;
    if (!opening()) socket.flush();
    return isOpen() && !settleLoss();
}

bool TcpLink::write(const char* data, qint64 length) {
    if (settleLoss() || !isOpen()) return false;
    // Until the connection has settled the bytes wait here; they go out whole then.
    if (opening()) {
        held.append(data, length);
        return true;
    }
    if (socket.write(data, length) != length) return false;
    socket.flush();
    return !settleLoss() && isOpen();
}

qint64 TcpLink::read(char* data, qint64 length) {
    if (!isOpen()) return -1;
    return socket.read(data, length);
}
