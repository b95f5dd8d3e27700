#pragma once
// A serial-to-Ethernet gateway as the port's link: a TCP connection that carries the RTU
// bytes to the gateway's RS-485 line and back unchanged ("RTU over TCP", the raw-socket
// mode gateways call TCP server). The gateway keeps the line's speed, parity and silences;
// the tool sets none of them.
//
// The connection is made in the background when the link is opened: what is written
// meanwhile waits for it, opened() says when it is there, and a connection not made within
// the connect limit is given up (lost(), ConnectTimeout). A gateway may hold what its line
// sent while no client was connected (the answer to a request of a connection that broke
// off) and deliver it as soon as a new connection is made: whatever comes within a settling
// time after connecting, before anything is written, is dropped (inputDropped()), and what
// was written meanwhile goes out only then, opened() with it. A refused connection, an
// unknown host, a connection the gateway closes (many close idle ones) or one that breaks
// off are lost() with their cause; the link is then closed and connects again when next
// opened.
#include "platform/LineLink.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>
#include <optional>

struct GatewayAddress {
    QString host;
    quint16 port = 0;
};
// "tcp://HOST:PORT": a host name, an IPv4 address or an IPv6 address in brackets, and a TCP
// port 1 to 65535; nothing else. Empty when `text` is no such address.
std::optional<GatewayAddress> ParseGateway(const QString& text);
// Whether `device` names a gateway (begins with "tcp://", or "mbtcp://" for one that speaks
// Modbus TCP), well formed or not.
bool IsGateway(const QString& device);
QString GatewayUrl(const QString& host, int port);

class TcpLink : public LineLink {
    Q_OBJECT
  public:
    static constexpr int kConnectLimitMs = 3000;
    // The settling time after connecting: this long (a gateway that opens its serial side
    // for each connection, as socat does, takes a moment to pass on what waited there), plus
    // the time the connection took (a slow network brings the held bytes later), at most
    // kMaxSettleMs.
    static constexpr int kSettleMs = 200;
    static constexpr int kMaxSettleMs = 1000;
    explicit TcpLink(QObject* parent = nullptr);

    void setConnectLimit(int ms) { connectLimitMs = ms; }
    int connectLimit() const { return connectLimitMs; }

    bool open(const QString& target) override;
    void close() override;
    bool isOpen() const override { return socket.state() != QAbstractSocket::UnconnectedState; }
    bool opening() const override;
    bool setsLine() const override { return false; }
    bool setLine(int, int) override { return true; }
    bool healthy() const override { return !lossToSettle; }
    // The connection is made and settling: nothing written has gone out yet.
    bool settling() const { return settleTimer.isActive(); }
    bool clearInput() override;
    bool pushOutput() override;
    void dropPendingOutput() override;
    bool write(const char* data, qint64 length) override;
    qint64 bytesAvailable() const override { return socket.bytesAvailable(); }
    QByteArray peek(qint64 length) const override { return socket.peek(length); }
    qint64 read(char* data, qint64 length) override;
    QString errorText() const override { return error; }

  protected:
    // Bytes arrived after the connection settled.
    virtual void received() { emit readyRead(); }
    // Part of an answer was received and is kept above the socket.
    virtual bool answerBegun() const { return false; }

  private:
    void failed(LinkFailure failure, const QString& text);
    void closeLost() override;
    void connected();
    // Drops what the gateway delivered while the connection settled.
    void dropSettlingInput();
    void settled();

    mutable QTcpSocket socket;
    QTimer connectTimer;
    QTimer settleTimer;
    QElapsedTimer connecting; // since the connection was asked for, after the host lookup
    QByteArray held;          // written while connecting or settling
    int connectLimitMs = kConnectLimitMs;
    QString error;
};
