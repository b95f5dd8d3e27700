#pragma once
// The connection of `serve` to an MQTT broker, on the Mosquitto client library. Its
// network loop runs on a thread of its own and connects again, with a growing pause,
// whenever the broker goes away; the outcome reaches this object on the event loop. The
// service's retained status topic is "online" while it is connected and the broker's last
// will sets it "offline" when the connection breaks off without a goodbye. While the broker
// is away, messages wait in a queue of bounded length (the oldest dropped and counted);
// retained states are not queued but published afresh on every connection.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <atomic>
#include <deque>

struct mosquitto;
struct ServeOptions;

class MqttLink : public QObject {
    Q_OBJECT
  public:
    explicit MqttLink(const ServeOptions& options, QObject* parent = nullptr);
    ~MqttLink() override;

    // Sets the link up and starts connecting; false with the reason when the library
    // refuses the settings (a CA file it cannot use, say). A broker that cannot be reached
    // is no failure: the link keeps trying.
    bool start(QString* error);
    // The topic under the prefix: "PREFIX/<sub>".
    QString topic(const QString& sub) const;
    // An event message: sent now, or queued while the broker is away.
    void publish(const QString& subTopic, const QByteArray& payload);
    // A retained state (such as a device's status): kept, and published now and after
    // every new connection.
    void setState(const QString& subTopic, const QByteArray& payload);
    // Ends the link: every state set "offline" where it was "online", the service's status
    // "offline", each published before the goodbye (waiting up to `waitMs` for them).
    void finish(int waitMs = 700);

    bool connected() const { return isConnected; }
    quint64 dropped() const { return droppedCount; }

  signals:
    void connectionChanged(bool connected, const QString& reason);

  private:
    bool send(const QString& fullTopic, const QByteArray& payload, bool retain, int* mid = nullptr);
    bool startLoop(int connected, QString* error);
    void takeConnect(int rc);
    void takeDisconnect(int rc);
    static void onConnect(mosquitto*, void* self, int rc);
    static void onDisconnect(mosquitto*, void* self, int rc);
    static void onPublish(mosquitto*, void* self, int mid);

    mosquitto* client = nullptr;
    QString host, prefix, user, password, caFile;
    int port = 1883;
    int qos = 0;
    size_t queueLimit = 1000;
    bool loopRunning = false;
    bool finished = false;
    unsigned firstRetryS = 1; // the pause before the next try of the first connection
    bool isConnected = false; // as the event loop last heard
    std::atomic<bool> linkUp{false}; // as the network thread knows it
    std::atomic<int> lastPublished{0};
    std::deque<std::pair<QString, QByteArray>> queue;
    QMap<QString, QByteArray> states;
    quint64 droppedCount = 0;
};
