#pragma once
// A protocol-converting gateway as the port's link: "mbtcp://HOST[:PORT]" (port 502 when
// none is given), a TCP connection that speaks Modbus TCP. The connection is handled as for
// a transparent gateway (TcpLink: the connect limit, the settling, a loss told once); the
// bytes differ. Each RTU request the master writes goes out as an ADU with a transaction id
// of its own (MbapFrame.h) and the unit id of its address; an answer is handed to the master
// as the RTU frame the device sent, only when it carries the id of the request in flight. An
// ADU with another id (the answer to a request that timed out or was replaced) is dropped,
// told by inputDropped() as it came.
//
// The RS-485 line behind the gateway is one: a request written while the one before it is
// unanswered (replaced or given up by the master) waits until that answer comes (and is
// dropped), or until the master's answer time-out (the transaction limit) has passed since
// the earlier request went out: after that the earlier request has ended as unanswered for
// the master, and its answer, should it still come, is stale. While it waits the link is opening(): the master starts its
// answer time-out when opened() says the request went out, and a request given up meanwhile
// (dropPendingOutput) never reaches the gateway.
#include "platform/TcpLink.h"
#include "port/MbapFrame.h"

class TComPort;

inline constexpr int kModbusTcpPort = 502;

// "mbtcp://HOST" or "mbtcp://HOST:PORT": a host as for tcp://, and a TCP port 1 to 65535.
std::optional<GatewayAddress> ParseModbusTcpGateway(const QString& text);
// Whether `device` names a Modbus TCP gateway (begins with "mbtcp://"), well formed or not.
bool IsModbusTcpGateway(const QString& device);
QString ModbusTcpGatewayUrl(const QString& host, int port);

// What a Modbus TCP gateway cannot carry: it passes Modbus requests and their answers only.
enum class NotModbus { IndicatorFrames, InfoStream };
// Why `what` cannot go through the port's gateway; empty when the port is no Modbus TCP
// gateway.
QString ModbusTcpRefusal(const TComPort& port, NotModbus what);

class MbtcpLink : public TcpLink {
    Q_OBJECT
  public:
    // How long a request waits for the answer to the one before it, by default.
    static constexpr int kTransactionLimitMs = 3000;
    explicit MbtcpLink(QObject* parent = nullptr);

    void setTransactionLimit(int ms) { transactionLimitMs = ms; }

    bool open(const QString& target) override;
    void close() override;
    bool opening() const override { return TcpLink::opening() || !waitingRequest.isEmpty(); }
    bool clearInput() override;
    void dropPendingOutput() override;
    bool write(const char* data, qint64 length) override;
    qint64 bytesAvailable() const override { return answers.size(); }
    QByteArray peek(qint64 length) const override { return answers.left(length); }
    qint64 read(char* data, qint64 length) override;
    QString errorText() const override { return addressFault.isEmpty() ? TcpLink::errorText() : addressFault; }

  protected:
    void received() override;
    bool answerBegun() const override { return !wire.isEmpty(); }

  private:
    // Takes what the connection delivered into whole ADUs; true when an answer to the
    // request in flight was among them.
    bool takeInput();
    bool sendNow(const QByteArray& rtu);
    // The request that waited goes out now.
    void sendWaiting();
    void reset();

    MbapTransactions transactions;
    QByteArray wire;           // received, not yet a whole ADU
    QByteArray answers;        // answers to the request in flight, as RTU frames
    QByteArray waitingRequest; // the RTU request waiting for the one in flight
    QTimer transactionTimer;   // the wait of waitingRequest
    QElapsedTimer sentAt;      // since the request in flight went out
    QString addressFault;      // why the last open failed at once, when the address did
    int transactionLimitMs = kTransactionLimitMs;
};
