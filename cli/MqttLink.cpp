/*
 * Connects the serve command to an MQTT broker through the Mosquitto client, whose network loop
 * runs on its own thread. The static callbacks run on that thread and touch only the atomics
 * linkUp and lastPublished. Everything else is posted to this object's event loop as takeConnect
 * or takeDisconnect, so the queue, states and isConnected are used on one thread only. publish
 * ignores messages until start has created the client. finish turns the "online" states and the
 * service status to "offline", waits briefly for them to go out, then stops the loop.
 */
#include "MqttLink.h"

#include "ServeOptions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <mosquitto.h>

namespace {
constexpr int kKeepAliveSeconds = 30;
// The pause before connecting again grows from one second to half a minute.
constexpr unsigned kReconnectFirstS = 1, kReconnectLastS = 30;

const QByteArray kOnline = QByteArrayLiteral("online");
const QByteArray kOffline = QByteArrayLiteral("offline");

// Created as a static inside start: the library is initialised on the first start and cleaned up
// when static objects are destroyed at exit.
struct Library {
    Library() { mosquitto_lib_init(); }
    ~Library() { mosquitto_lib_cleanup(); }
};
} // namespace

MqttLink::MqttLink(const ServeOptions& o, QObject* parent)
    : QObject(parent), host(o.mqttHost), prefix(o.mqttPrefix), user(o.mqttUser),
      password(o.mqttPassword), caFile(o.mqttCaFile), port(o.mqttPort), qos(o.qos),
      queueLimit(size_t(o.queueLimit)) {}

// Disconnect first so the network thread has a reason to end; loop_stop without force then waits
// for it before the client is destroyed.
MqttLink::~MqttLink() {
    if (client) {
        if (loopRunning) {
            mosquitto_disconnect(client);
            mosquitto_loop_stop(client, false);
        }
        mosquitto_destroy(client);
    }
}

QString MqttLink::topic(const QString& sub) const { return prefix + u'/' + sub; }

bool MqttLink::start(QString* error) {
    static Library library;
    // Host name and process id give each running service its own client id, so two services do not
    // push each other off the broker.
    const QByteArray id = QStringLiteral("it4416-serve-%1-%2")
                              .arg(QSysInfo::machineHostName())
                              .arg(QCoreApplication::applicationPid())
                              .toUtf8();
    // A clean session; `this` is the user data every callback receives as `self`.
    client = mosquitto_new(id.constData(), true, this);
    const auto fail = [error](const QString& what, int rc) {
        if (error) *error = QStringLiteral("%1: %2").arg(what, QString::fromUtf8(mosquitto_strerror(rc)));
        return false;
    };
    if (!client) return fail(QStringLiteral("MQTT"), MOSQ_ERR_NOMEM);
    mosquitto_int_option(client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    const QByteArray status = topic(QStringLiteral("status")).toUtf8();
    // The last will is a retained "offline" on the status topic, which the broker publishes when
    // the connection breaks without a disconnect.
    if (int rc = mosquitto_will_set(client, status.constData(), int(kOffline.size()),
                                    kOffline.constData(), qos, true);
        rc != MOSQ_ERR_SUCCESS)
        return fail(QStringLiteral("MQTT last will"), rc);
    // An empty password is passed as null, so only the user name is sent.
    if (!user.isEmpty())
        if (int rc = mosquitto_username_pw_set(client, user.toUtf8().constData(),
                                               password.isEmpty() ? nullptr : password.toUtf8().constData());
            rc != MOSQ_ERR_SUCCESS)
            return fail(QStringLiteral("MQTT user"), rc);
    if (!caFile.isEmpty())
        if (int rc = mosquitto_tls_set(client, caFile.toLocal8Bit().constData(), nullptr, nullptr,
                                       nullptr, nullptr);
            rc != MOSQ_ERR_SUCCESS)
            return fail(QStringLiteral("MQTT CA file %1").arg(caFile), rc);
    mosquitto_connect_callback_set(client, &MqttLink::onConnect);
    mosquitto_disconnect_callback_set(client, &MqttLink::onDisconnect);
    mosquitto_publish_callback_set(client, &MqttLink::onPublish);
    mosquitto_reconnect_delay_set(client, kReconnectFirstS, kReconnectLastS, true);
    // Only MOSQ_ERR_INVAL, i.e. settings the library refuses, fails start. Any other connect error
    // goes to startLoop, which keeps retrying.
    const int rc = mosquitto_connect_async(client, host.toUtf8().constData(), port, kKeepAliveSeconds);
    if (rc == MOSQ_ERR_INVAL) return fail(QStringLiteral("MQTT broker %1:%2").arg(host).arg(port), rc);
    return startLoop(rc, error);
}

bool MqttLink::startLoop(int connected, QString* error) {
    if (connected != MOSQ_ERR_SUCCESS) {
        // The network loop connects again only once it has been connected: until then the
        // first connection is tried from here, with the same growing pause.
        emit connectionChanged(false, QString::fromUtf8(mosquitto_strerror(connected)));
        // The first retry waits 1 s. Each retry doubles the pause before trying again (2, 4, 8, 16
        // s), capped at 30 s. Retries stop once the loop runs or finish was called. The start call
        // itself still reports success.
        QTimer::singleShot(firstRetryS * 1000, this, [this] {
            if (loopRunning || finished) return;
            firstRetryS = std::min(firstRetryS * 2, kReconnectLastS);
            startLoop(mosquitto_connect_async(client, host.toUtf8().constData(), port, kKeepAliveSeconds),
                      nullptr);
        });
        return true;
    }
    // Only after a first successful connect is the network thread started; from then on it
    // reconnects by itself with the delays set in start.
    if (int loop = mosquitto_loop_start(client); loop != MOSQ_ERR_SUCCESS) {
        if (error) *error = QStringLiteral("MQTT network loop: %1").arg(QString::fromUtf8(mosquitto_strerror(loop)));
        return false;
    }
    loopRunning = true;
    return true;
}

// `mid`, when given, receives the message id that onPublish later reports.
bool MqttLink::send(const QString& fullTopic, const QByteArray& payload, bool retain, int* mid) {
    const QByteArray t = fullTopic.toUtf8();
    return mosquitto_publish(client, mid, t.constData(), int(payload.size()), payload.constData(),
                             qos, retain) == MOSQ_ERR_SUCCESS;
}

void MqttLink::publish(const QString& subTopic, const QByteArray& payload) {
    if (!client) return;
    const QString full = topic(subTopic);
    // Behind queued messages a new one waits its turn.
    if (linkUp && queue.empty() && send(full, payload, false)) return;
    // A full queue drops its oldest message and counts it: with a limit of 1000, the 1001st
    // message pushes out the first.
    if (queue.size() >= queueLimit) {
        queue.pop_front();
        ++droppedCount;
    }
    queue.emplace_back(full, payload);
}

void MqttLink::setState(const QString& subTopic, const QByteArray& payload) {
    const QString full = topic(subTopic);
    // A payload equal to the stored one for this topic sends nothing. The map keeps the latest
    // payload of each state topic for the next connection.
    if (states.value(full) == payload) return;
    states.insert(full, payload);
    // While the link is down the state is only stored; takeConnect publishes it on the next
    // connection.
    if (client && linkUp) send(full, payload, true);
}

void MqttLink::takeConnect(int rc) {
    // A non-zero code is the broker's refusal of the connection, reported with its CONNACK text.
    if (rc != 0) {
        emit connectionChanged(false, QString::fromUtf8(mosquitto_connack_string(rc)));
        return;
    }
    isConnected = true;
    // Order on each connection: the service's "online" first, then every stored state, then queued
    // events oldest first. Draining stops at the first failed send or when the link drops.
    send(topic(QStringLiteral("status")), kOnline, true);
    for (auto it = states.cbegin(); it != states.cend(); ++it) send(it.key(), it.value(), true);
    while (!queue.empty() && linkUp && send(queue.front().first, queue.front().second, false))
        queue.pop_front();
    emit connectionChanged(true, {});
}

void MqttLink::takeDisconnect(int rc) {
    isConnected = false;
    emit connectionChanged(false, rc == 0 ? QString() : QString::fromUtf8(mosquitto_strerror(rc)));
}

// Each "online" state becomes "offline" in the map even while disconnected, so a later connection
// would not announce it online. `last` ends as the id of the final message sent.
void MqttLink::finish(int waitMs) {
    finished = true;
    if (!client || !loopRunning) return;
    int last = 0;
    const bool up = linkUp;
    for (auto it = states.begin(); it != states.end(); ++it)
        if (it.value() == kOnline) {
            it.value() = kOffline;
            if (up) send(it.key(), kOffline, true, &last);
        }
    if (up) send(topic(QStringLiteral("status")), kOffline, true, &last);
    QElapsedTimer waited;
    waited.start();
    // The wait happens only if something was sent and the link stays up. It ends once onPublish
    // reports the final message's id, or after waitMs (700 ms by default, polled every 2 ms).
    while (up && linkUp && last != 0 && lastPublished != last && waited.elapsed() < waitMs)
        QThread::msleep(2);
    mosquitto_disconnect(client);
    mosquitto_loop_stop(client, false);
    loopRunning = false;
    linkUp = false;
    isConnected = false;
}

void MqttLink::onConnect(mosquitto*, void* self, int rc) {
    auto* link = static_cast<MqttLink*>(self);
    // Set at once on the network thread so publish and setState on the event loop see the link up
    // before takeConnect runs.
    if (rc == 0) link->linkUp = true;
    QMetaObject::invokeMethod(link, [link, rc] { link->takeConnect(rc); }, Qt::QueuedConnection);
}

void MqttLink::onDisconnect(mosquitto*, void* self, int rc) {
    auto* link = static_cast<MqttLink*>(self);
    link->linkUp = false;
    QMetaObject::invokeMethod(link, [link, rc] { link->takeDisconnect(rc); }, Qt::QueuedConnection);
}

// Records the id of the most recent message the library finished publishing; finish compares it
// with the last id it sent.
void MqttLink::onPublish(mosquitto*, void* self, int mid) {
    static_cast<MqttLink*>(self)->lastPublished = mid;
}
