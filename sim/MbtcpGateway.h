#pragma once
// A Modbus TCP gateway in front of the simulator, as plant networks have them: it holds the
// simulator's terminal open as its RS-485 side, listens on a TCP port, and turns each Modbus
// TCP request (MBAP header, PDU) into an RTU frame to the unit id's address, and the RTU
// answer back into an ADU with the request's transaction id. One request is on the line at
// a time; requests of several clients wait their turn. Like such gateways it answers with
// its own exceptions: 0x0A for a unit id it has no path to, 0x0B when the device did not
// answer within its wait; a broadcast (unit id 0) gets no answer.
//
// For tests it holds back an answer and gives it before the next one (as a gateway late
// with an answer whose request the client gave up), closes the client's connection, and
// stops listening.
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <deque>

class QSerialPort;
class QTcpServer;
class QTcpSocket;
class QTimer;

namespace sim {

class MbtcpGateway : public QObject {
    Q_OBJECT
  public:
    static constexpr int kDefaultWaitMs = 1000;
    explicit MbtcpGateway(QObject* parent = nullptr);
    ~MbtcpGateway() override;

    // Opens `serialDevice` at the gateway's speed (setBaud; 9600 at first), no parity, and listens on `port` of `address`
    // (0: a free port); false with a reason otherwise.
    bool start(const QString& serialDevice, quint16 port = 0,
               const QHostAddress& address = QHostAddress::LocalHost, QString* error = nullptr);
    quint16 port() const { return listenPort; }
    // "mbtcp://127.0.0.1:PORT": what the tool's port map names.
    QString url() const;
    // The serial side's speed, before start().
    void setBaud(int rate) { baud = rate; }
    // How long the gateway waits for the device's answer before it answers 0x0B.
    void setAnswerWait(int ms) { waitMs = ms; }
    // Unit ids the gateway has no path to: it answers 0x0A at once.
    void setNoPath(const QSet<int>& units) { noPath = units; }

    // The next answer from the line is held back and given to its client just before the
    // answer to the request after it.
    void holdNextAnswer() { holdNext = true; }
    // The client's connection is closed now.
    void closeClients();
    // Nothing listens any more: a new connection is refused.
    void stopListening();
    bool clientConnected() const;
    int connectionsAccepted() const { return accepted; }
    // The transaction ids of the requests taken so far, in order.
    const QList<int>& transactions() const { return seen; }
    // Requests that came while another was still on the line.
    int requestsWhileBusy() const { return overlapping; }

  private:
    struct Request {
        QPointer<QTcpSocket> client;
        QByteArray header; // transaction id and protocol
        uint8_t unit = 0;
        QByteArray pdu;
    };
    void accept();
    void fromClient(QTcpSocket* client);
    void next();
    void fromLine();
    // The answer from the line is whole: to the client, or held back.
    void answered(const QByteArray& rtu);
    void noAnswer();
    void reply(const Request& r, const QByteArray& pdu);

    QTcpServer* server = nullptr;
    QSerialPort* serial = nullptr;
    QTimer* answerTimer = nullptr; // the wait for the device's answer
    QTimer* gapTimer = nullptr;    // the silence that ends an answer of unknown length
    QList<QPointer<QTcpSocket>> clients;
    QHash<QTcpSocket*, QByteArray> pending; // from each client, not yet a whole ADU
    std::deque<Request> queue;
    bool busy = false; // the front of the queue is on the line
    QByteArray fromDevice;
    QByteArray heldAnswer; // an ADU held back
    QPointer<QTcpSocket> heldFor;
    QElapsedTimer lineQuiet;
    QSet<int> noPath;
    QList<int> seen;
    QString host;
    quint16 listenPort = 0;
    int waitMs = kDefaultWaitMs;
    int baud = 9600;
    int accepted = 0;
    int overlapping = 0;
    bool holdNext = false;
};

} // namespace sim
