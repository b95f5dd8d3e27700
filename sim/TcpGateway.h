#pragma once
// A serial-to-Ethernet gateway in front of the simulator, as in a cabinet: it holds the
// simulator's terminal open as its serial side, at its own speed and parity, listens on a
// TCP port and passes the bytes both ways unchanged ("RTU over TCP"). Like such gateways it
// serves one client at a time (a new connection replaces the old one), drops what the line
// sends while no client is connected (or, as some gateways and socat do, holds it for the
// next client), and keeps the line's silence after the last byte from the line before it
// passes a request on. For tests it closes the connection (as a gateway closes an idle one),
// closes it after a part of the next answer, and stops listening.
#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QSerialPort;
class QTcpServer;
class QTcpSocket;
class QTimer;

namespace sim {

class TcpGateway : public QObject {
    Q_OBJECT
  public:
    explicit TcpGateway(QObject* parent = nullptr);
    ~TcpGateway() override;

    // Opens `serialDevice` (the simulator's terminal) at the gateway's speed and parity and
    // listens on `port` of `address` (0: a free port); false with a reason otherwise.
    bool start(const QString& serialDevice, quint16 port = 0,
               const QHostAddress& address = QHostAddress::LocalHost, QString* error = nullptr);
    quint16 port() const;
    // "tcp://127.0.0.1:PORT": what the tool's port map names.
    QString url() const;
    // The serial side's speed and parity (0 none, 1 odd, 2 even); 9600 baud, none at first.
    bool setLine(int baud, int parity);

    // The client's connection is closed now, as a gateway closes an idle one.
    void closeClient();
    // The next bytes from the line: `bytes` of them go to the client, then its connection
    // is closed.
    void closeAfterBytes(int bytes) { cutAfter = bytes; }
    // What the line sends while no client is connected (and the rest of an answer cut off by
    // closeAfterBytes) is held and written to the next client as soon as it connects, instead
    // of being dropped.
    void setHoldWhileAway(bool on) { holdWhileAway = on; }
    // Nothing listens any more: a new connection is refused.
    void stopListening();
    // Listens again on the same port, as before stopListening() or stall().
    bool listenAgain();
    // A host that does not answer: the port still listens but takes no connection, so a
    // new one is never made (its backlog is full, and the system drops the request).
    bool stall();
    bool clientConnected() const;
    int connectionsAccepted() const { return accepted; }

  signals:
    void clientArrived();
    void clientGone();

  private:
    void accept();
    void fromClient();
    void toLine();
    void fromLine();
    double silenceMs() const;

    QTcpServer* server = nullptr;
    QSerialPort* serial = nullptr;
    QPointer<QTcpSocket> client;
    QTimer* silenceWait = nullptr;
    QElapsedTimer lineQuiet; // since the last byte from the line
    QByteArray request;      // from the client, waiting for the line's silence
    QByteArray held;         // from the line while no client was there, for the next one
    QString host;
    QHostAddress listenAddress;
    quint16 listenPort = 0;
    QList<QTcpSocket*> fillers; // the connections that fill a stalled port's backlog
    int baud = 9600;
    int parityCode = 0;
    int cutAfter = -1;
    int accepted = 0;
    bool holdWhileAway = false;
};

} // namespace sim
