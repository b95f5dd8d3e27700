// serve: the devices of the line polled round after round with the line overview's poll,
// their latest readings served to Prometheus (/metrics over HTTP) and published to an MQTT
// broker, until a stop signal. A port or gateway that fails is opened again with a growing
// pause, a broker that goes away is connected again by the MQTT link; neither stops the
// other output.
#include "Commands.h"
#include "Console.h"
#include "ExitStatus.h"
#include "Line.h"
#include "MqttLink.h"
#include "ServeReadings.h"
#include "device/LinePoll.h"
#include "platform/StopSignals.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace {
// A failed port is opened again after 0.5 s, then after twice the pause before, up to 8 s.
constexpr int kFirstRetryMs = 500;
// The pause doubles from kFirstRetryMs: 500, 1000, 2000, 4000, 8000 ms, then stays at 8000 until a
// whole round resets it to 500.
constexpr int kLastRetryMs = 8000;

// Priorities of the system log: a service's standard error goes to the journal, which
// takes a leading "<N>" as the line's priority.
enum Priority { Error = 3, Warning = 4, Notice = 5, Info = 6 };

// Whether JOURNAL_STREAM is set is checked once, on the first call. For example, say(Warning, "x")
// writes "<4>x" under the journal and "x" otherwise.
void say(Priority p, const QString& text) {
    static const bool journal = qEnvironmentVariableIsSet("JOURNAL_STREAM");
    Err(journal ? QStringLiteral("<%1>%2").arg(int(p)).arg(text) : text);
}

// Ties one LinePoll to the per-address records, the HTTP server and the optional MQTT link, all
// driven by the nested loop in run() until stop() quits it. records is built in the order of
// o.addresses, which is also the plan's address list, so the index that the poll passes to
// replied() and deviceRead() finds the same device in records.
class LineService : public QObject {
  public:
    // Only the address of each record is set here; the rest is filled in as the poll reports. All
    // signals are connected before run() starts the poll, so nothing from the first round is lost.
    LineService(Line& line, const Options& o)
        : line(line), o(o), poll(line.device()) {
        for (int a : o.addresses) {
            DeviceRecord r;
            r.device.address = a;
            records << r;
        }
        // Single-shot, so one failure leads to one reopen, not a repeating one; a new failure arms
        // the timer again.
        retry.setSingleShot(true);
        connect(&retry, &QTimer::timeout, this, &LineService::startPoll);
        connect(&poll, &LinePoll::replied, this, &LineService::replied);
        connect(&poll, &LinePoll::deviceRead, this, &LineService::deviceRead);
        connect(&poll, &LinePoll::roundEnded, this, [this] {
            ++totals.rounds;
            retryMs = kFirstRetryMs; // a whole round on the line: the next failure starts afresh
        });
        connect(&poll, &LinePoll::failed, this, &LineService::failed);
        // A stop that arrives while the loop runs reaches stop(), which quits the loop.
        connect(&line.stopSignals(), &StopSignals::stopRequested, this, &LineService::stop);
    }

    // Returns Done at once if a stop already came. The order is HTTP listening (unless off), then
    // MQTT, then the poll. A failure to listen or to start MQTT returns Failed before the port is
    // touched. Once the loop ends, the result is Done.
    int run() {
        if (line.stopped()) return status::Done;
        if (!o.serve.metricsOff && !listen()) return status::Failed;
        if (o.serve.mqtt) {
            mqtt = std::make_unique<MqttLink>(o.serve);
            connect(mqtt.get(), &MqttLink::connectionChanged, this,
                    [this](bool up, const QString& reason) {
                        totals.mqttConnected = up;
                        if (up)
                            say(Notice, QStringLiteral("MQTT: connected to %1:%2")
                                            .arg(o.serve.mqttHost).arg(o.serve.mqttPort));
                        else
                            say(Warning, QStringLiteral("MQTT: no connection to %1:%2%3; trying again")
                                             .arg(o.serve.mqttHost).arg(o.serve.mqttPort)
                                             .arg(reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason)));
                    });
            // Filled in by start() only when it fails.
            QString error;
            if (!mqtt->start(&error)) {
                say(Error, error);
                return status::Failed;
            }
            // Set only after a successful start; MetricsExposition shows the MQTT families only
            // when this is true.
            totals.mqttEnabled = true;
        }
        say(Info, QStringLiteral("Polling %1 at %2 (addresses %3)")
                      .arg(line.device(), lineText(), AddressListText(o.addresses)));
        // If the port cannot be opened here, failed() runs and arms the retry, and the loop is
        // still entered.
        startPoll();
        // QEventLoop::exec() clears an earlier quit(), so a stop() that ran before this point
        // would otherwise leave the loop running forever.
        if (!stopping) loop.exec();
        return status::Done;
    }

  private:
    // The parity setting indexes the table, so it must be 0, 1 or 2. For example, 9600 with parity
    // 2 gives "9600 baud, even parity".
    QString lineText() const {
        static const char* const parities[] = {"no parity", "odd parity", "even parity"};
        return QStringLiteral("%1 baud, %2").arg(line.settings().baud).arg(QString::fromLatin1(parities[line.settings().parity]));
    }

    // The /metrics handler reads the MQTT drop count at each request, so every scrape sees the
    // current number. An IPv6 host is bracketed in the log, for example "[::1]". listen() returns
    // 0 on failure; with metricsPort 0 the port logged is the one actually bound, not 0.
    bool listen() {
        http.route(QStringLiteral("/metrics"), [this] {
            if (mqtt) totals.mqttDropped = mqtt->dropped();
            return QHttpServerResponse(QByteArrayLiteral("text/plain; version=0.0.4; charset=utf-8"),
                                       MetricsExposition(records, totals, o.serve.staleRounds));
        });
        http.route(QStringLiteral("/"), [] {
            return QHttpServerResponse(QByteArrayLiteral("text/plain; charset=utf-8"),
                                       QByteArrayLiteral("it4416-cli serve: the readings are at /metrics\n"));
        });
        const QHostAddress address = o.serve.metricsHost == QLatin1String("localhost")
                                         ? QHostAddress(QHostAddress::LocalHost)
                                         : QHostAddress(o.serve.metricsHost);
        const quint16 port = http.listen(address, quint16(o.serve.metricsPort));
        const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                                 ? QStringLiteral("[%1]").arg(address.toString())
                                 : address.toString();
        if (port == 0) {
            say(Error, QStringLiteral("Prometheus: cannot listen on %1:%2").arg(host).arg(o.serve.metricsPort));
            return false;
        }
        say(Info, QStringLiteral("Prometheus: http://%1:%2/metrics").arg(host).arg(port));
        return true;
    }

    // Called first by run() and later by the retry timer. It does nothing once stopping, so a
    // timeout that fires after stop() cannot reopen the port. identifyAgain makes the poll ask
    // each device's identity again after every reopen.
    void startPoll() {
        if (stopping) return;
        LinePoll::Plan plan;
        plan.addresses = o.addresses;
        plan.baud = line.settings().baud;
        plan.parity = line.settings().parity;
        plan.periodMs = o.intervalMs;
        plan.skipRounds = o.serve.skipRounds;
        plan.energyEvery = o.serve.energyEvery;
        plan.identifyAgain = true;
        // A port that cannot be opened says so through failed().
        if (!poll.start(plan)) return;
        // "open again" is logged only after at least one failure, not on the first open.
        if (totals.portFailures > 0) say(Notice, QStringLiteral("%1: open again").arg(line.device()));
        totals.portOpen = true;
    }

    // Every reading is dropped, and readingRound -1 makes shown() false, so no values remain
    // exposed while the port is down. portOpen is cleared before setUp(), which then logs no
    // per-address "no answer"; the port error below is the only log line. Failures are counted
    // even during a stop, but only a running service arms the retry.
    void failed(const QString& reason) {
        totals.portOpen = false;
        ++totals.portFailures;
        // Nothing read before the failure passes for live.
        for (DeviceRecord& r : records) {
            r.reading.reset();
            r.readingRound = -1;
            setUp(r, false, false);
        }
        if (stopping) return;
        // With retryMs 2000 this says "opened again in 2 s", and the next pause becomes 4000.
        say(Error, QStringLiteral("%1: %2; opened again in %3 s")
                       .arg(line.device(), reason.isEmpty() ? QStringLiteral("the port failed") : reason)
                       .arg(double(retryMs) / 1000));
        retry.start(retryMs);
        retryMs = std::min(2 * retryMs, kLastRetryMs);
    }

    // Any status other than Answered or Exception counts as NoAnswer. A negative CRC count adds
    // nothing.
    void replied(int index, ReplyStatus status, int crcErrors) {
        DeviceRecord& r = records[index];
        const DeviceRecord::Outcome outcome = status == ReplyStatus::Answered    ? DeviceRecord::Answered
                                              : status == ReplyStatus::Exception ? DeviceRecord::Exception
                                                                                 : DeviceRecord::NoAnswer;
        ++r.requests[outcome];
        r.requests[DeviceRecord::CrcError] += quint64(std::max(0, crcErrors));
    }

    // The whole LineDevice is copied, and only answeredAt is taken back when the fresh poll has
    // none. A reading is stored, stamped with the current round and published only when answeredAt
    // changed. Energy is published only when energyAt changed. So repeated reports of the same
    // answer neither publish again nor keep a reading looking fresh.
    void deviceRead(int index) {
        const LineDevice& d = poll.devices()[index];
        DeviceRecord& r = records[index];
        const QDateTime answeredBefore = r.device.answeredAt;
        const QDateTime energyBefore = r.device.energyAt;
        r.device = d;
        // The poll starts afresh after a port failure: when the device last answered stays.
        if (!d.answeredAt.isValid()) r.device.answeredAt = answeredBefore;
        // An exception reply counts as up: the device answered, even though it refused the
        // request.
        const bool up = d.last == LineExchange::Answered || d.last == LineExchange::Exception;
        if (d.last == LineExchange::Answered && d.reading && d.answeredAt != answeredBefore) {
            r.reading = d.reading;
            r.readingRound = totals.rounds;
            if (mqtt)
                mqtt->publish(QStringLiteral("%1/values").arg(d.address), ValuesMessage(r, d.answeredAt));
        }
        if (mqtt && d.energy && d.energyAt.isValid() && d.energyAt != energyBefore)
            mqtt->publish(QStringLiteral("%1/energy").arg(d.address), EnergyMessage(r));
        setUp(r, up, d.last == LineExchange::Exception);
    }

    // The MQTT status is set on every call. A log line appears only the first time or when up
    // changes: Info at first, Notice on a later change to up, and Warning for a drop while the
    // port is open.
    void setUp(DeviceRecord& r, bool up, bool refused) {
        const bool known = r.statusKnown;
        r.statusKnown = true;
        if (mqtt)
            mqtt->setState(QStringLiteral("%1/status").arg(r.device.address),
                           up ? QByteArrayLiteral("online") : QByteArrayLiteral("offline"));
        if (known && r.up == up) return;
        r.up = up;
        if (up)
            say(known ? Notice : Info, QStringLiteral("Address %1: answers%2").arg(r.device.address)
                                           .arg(refused ? QStringLiteral(" (with an exception)") : QString()));
        else if (totals.portOpen)
            say(Warning, QStringLiteral("Address %1: no answer").arg(r.device.address));
    }

    // Repeated stop signals are ignored after the first.
    void stop() {
        if (stopping) return;
        stopping = true;
        retry.stop();
        poll.stop(); // the port closed at once
        if (mqtt) mqtt->finish();
        say(Info, QStringLiteral("Stopped"));
        loop.quit();
    }

    // line and o are references, so both must outlive the service; RunServe keeps the service on
    // its own stack, which guarantees this.
    Line& line;
    const Options& o;
    LinePoll poll;
    QList<DeviceRecord> records;
    ServeTotals totals;
    QHttpServer http;
    std::unique_ptr<MqttLink> mqtt;
    QTimer retry;
    int retryMs = kFirstRetryMs;
    bool stopping = false;
    QEventLoop loop;
};
} // namespace

int RunServe(Line& line, const Options& options) {
    LineService service(line, options);
    return service.run();
}
