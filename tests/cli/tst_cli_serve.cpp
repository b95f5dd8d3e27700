// it4416-cli serve against the simulator with several devices on its line (1 and 4 answer,
// 2 is silent, 3 refuses every request): the Prometheus exposition read by a real
// Prometheus server and checked by promtool, the MQTT messages read from a real Mosquitto
// broker by mosquitto_sub, and the faults of the line and the network survived.
#include "ServeRun.h"
#include "TcpGateway.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QUrlQuery>
#include <QtTest>
#include <csignal>

namespace {
// Builds a simulator fault of the given kind; the code defaults to 0 and is only set for faults
// that carry one, such as the refusal given to address 3 below.
sim::Fault fault(sim::Fault::Kind kind, int code = 0) {
    sim::Fault f;
    f.kind = kind;
    f.code = code;
    return f;
}

// Voltages of phase a for addresses 1 and 4; they differ so a sample with a swapped address label
// would fail, and they are float constants so the exported double compares exactly.
constexpr float kUa1 = 231.25f;
constexpr float kUa4 = 207.5f;
constexpr int kKpa = 18; // a value the first device marks "нет информ."

// The line of the tests: four devices, each answering its own way.
void setUpLine(sim::Simulator& s) {
    // Drift off keeps the set values fixed, so the tests can compare them exactly instead of
    // within a tolerance.
    s.device().setDrift(false);
    s.device().setMeasured(0, kUa1);
    s.device().setNoInfo(kKpa, true);
    // Addresses 2 and 3 are added with default values; their faults below decide how they behave,
    // not their readings.
    s.addDevice(2);
    s.addDevice(3);
    s.addDevice(4).setMeasured(0, kUa4);
    // Drop makes address 2 silent; Exception with code 2 makes address 3 answer every request with
    // a refusal, which the service must still count as an answer.
    s.setAddressFault(2, fault(sim::Fault::Drop));
    s.setAddressFault(3, fault(sim::Fault::Exception, 2));
}

// CPU seconds (user and system) the process has used, from /proc.
double CpuSeconds(qint64 pid) {
    // Returns -1 when the stat file cannot be opened, for instance once the process is gone.
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QString stat = QString::fromLatin1(f.readAll());
    // The command name sits in parentheses and may hold spaces or ')', so the fields are split
    // only after the last ')' and the blank that follows; index 0 is then the state, and indexes
    // 11 and 12 are utime and stime.
    const QStringList fields = stat.mid(stat.lastIndexOf(u')') + 2).split(u' ');
    const double ticks = double(sysconf(_SC_CLK_TCK));
    // Both counts are in clock ticks; for example 150 user and 50 system ticks at 100 ticks per
    // second give 2.0 s.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / ticks;
}
} // namespace

// Each slot starts it4416-cli serve (or runs it once) against a fresh simulator line and checks
// the metrics page, the MQTT topics or the exit status; init and cleanup bracket every slot, so
// faults set in one slot never reach the next.
class TestCliServe : public QObject {
    Q_OBJECT
    CliRunner cli;
    // Owned here and replaced in init, so a slot may stop or refault it freely.
    std::unique_ptr<sim::Simulator> sim;

    // Port 0 in --metrics lets the system pick a free port, which the tests read back through
    // metricsPort(); the extra options go before the serve command, which stays last.
    QStringList serveArgs(const QString& port, const QStringList& more) const {
        return QStringList{"-p", port, "-a", "1-4", "--interval", "100", "--metrics", "127.0.0.1:0",
                           "--skip-rounds", "1"} +
               more + QStringList{"serve"};
    }

  private slots:
    void init() {
        // Aborts the slot if the simulator could not be started, before setUpLine would use a null
        // pointer.
        sim = StartedSim();
        QVERIFY(sim);
        setUpLine(*sim);
    }
    void cleanup() { sim.reset(); }

    void exposition() {
        ServeProcess serve;
        serve.start(cli, serveArgs(sim->devicePath(), {"--energy-every", "1"}));
        // The metrics port is only known once the service reports it, so every later step waits on
        // it first.
        QTRY_VERIFY_WITH_TIMEOUT(serve.metricsPort() != 0, 10000);
        QByteArray m;
        // The comma expression stores the latest scrape in m and then tests whether the energy
        // sample of address 4 exists; with --energy-every 1 its presence shows a full round,
        // energy included, has been exported.
        QTRY_VERIFY_WITH_TIMEOUT(
            (m = serve.metrics(), Sample(m, "it4416_active_energy_joules_total{address=\"4\",direction=\"import\"}")),
            10000);
        QCOMPARE(Sample(m, "it4416_up{address=\"1\"}"), 1.0);
        QCOMPARE(Sample(m, "it4416_up{address=\"2\"}"), 0.0);
        // Address 3 refuses every request, yet counts as up because it did reply.
        QCOMPARE(Sample(m, "it4416_up{address=\"3\"}"), 1.0); // a refusal is an answer
        QCOMPARE(Sample(m, "it4416_up{address=\"4\"}"), 1.0);
        QCOMPARE(Sample(m, "it4416_voltage_volts{address=\"1\",device_number=\"1234\",phase=\"a\"}"), double(kUa1));
        QCOMPARE(Sample(m, "it4416_voltage_volts{address=\"4\",phase=\"a\"}"), double(kUa4));
        // "нет информ." is left out, never exported as 0; the other phases are there.
        QVERIFY(!m.contains("it4416_power_factor_ratio{address=\"1\",device_number=\"1234\",phase=\"a\"}"));
        // QVERIFY on the optional checks that the sample is present, not that it is nonzero.
        QVERIFY(Sample(m, "it4416_power_factor_ratio{address=\"1\",device_number=\"1234\",phase=\"b\"}"));
        QVERIFY(Sample(m, "it4416_power_factor_ratio{address=\"4\",phase=\"a\"}"));
        // Neither the silent device nor the refusing one has a value.
        QVERIFY(!m.contains("it4416_voltage_volts{address=\"2\""));
        QVERIFY(!m.contains("it4416_voltage_volts{address=\"3\""));
        // The counters are read with >= 1 because the number of rounds done by the time of the
        // scrape varies.
        QVERIFY(*Sample(m, "it4416_requests_total{address=\"2\",outcome=\"no_answer\"}") >= 1);
        QVERIFY(*Sample(m, "it4416_requests_total{address=\"3\",outcome=\"exception\"}") >= 1);
        // QCOMPARE against 0.0 also requires the series to exist, so a counter with nothing
        // counted is still exported.
        QCOMPARE(Sample(m, "it4416_requests_total{address=\"1\",outcome=\"exception\"}"), 0.0);
        // The last answer of address 1 must be within the last minute, which rules out a zero or
        // stale timestamp.
        QVERIFY(*Sample(m, "it4416_last_answer_timestamp_seconds{address=\"1\"}") >
                double(QDateTime::currentSecsSinceEpoch() - 60));
        // The energy counters in joules: the device's watt-hours times 3600.
        const double wh = sim->deviceAt(4)->readFloat(2560);
        // The tolerance is 0.1 % plus 1 J: for 1000 Wh the export must be within 3601 J of 3 600
        // 000 J.
        QVERIFY(qAbs(*Sample(m, "it4416_active_energy_joules_total{address=\"4\",direction=\"import\"}") - wh * 3600) <= wh * 3600 * 1e-3 + 1);

        // promtool finds nothing to fault in the exposition.
        const QString promtool = ToolPath(QStringLiteral("promtool"), "prometheus");
        QVERIFY(!promtool.isEmpty());
        QProcess check;
        // promtool reads the exposition from standard input; closing the write channel sends end
        // of file, without which it would wait until the timeout.
        check.start(promtool, {"check", "metrics"});
        check.write(m);
        check.closeWriteChannel();
        QVERIFY(check.waitForFinished(20000));
        // On failure promtool's output becomes the test message.
        QVERIFY2(check.exitCode() == 0, check.readAll().constData());

        // A device that falls silent goes to 0, and its values go once they are older than
        // the stale rounds; they never stay as if live.
        sim->setAddressFault(4, fault(sim::Fault::Drop));
        // Up must drop to 0 first; the voltage series may linger for the stale rounds before it is
        // removed.
        QTRY_COMPARE_WITH_TIMEOUT(Sample(serve.metrics(), "it4416_up{address=\"4\"}"), 0.0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!serve.metrics().contains("it4416_voltage_volts{address=\"4\""), 10000);
        // Clearing the fault must bring both the up flag and the values back without a restart of
        // the service.
        sim->setAddressFault(4, fault(sim::Fault::None));
        QTRY_COMPARE_WITH_TIMEOUT(Sample(serve.metrics(), "it4416_up{address=\"4\"}"), 1.0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(serve.metrics().contains("it4416_voltage_volts{address=\"4\""), 10000);

        // SIGTERM ends it cleanly and soon.
        serve.p->terminate();
        // terminate() sends SIGTERM; an exit within 3 s with NormalExit and code 0 shows the
        // signal was handled rather than fatal.
        QVERIFY(serve.p->waitForFinished(3000));
        QCOMPARE(serve.p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(serve.p->exitCode(), 0);
    }

    void prometheusScrapes() {
        const QString prometheus = ToolPath(QStringLiteral("prometheus"), "prometheus");
        QVERIFY(!prometheus.isEmpty());
        ServeProcess serve;
        serve.start(cli, serveArgs(sim->devicePath(), {}));
        QTRY_VERIFY_WITH_TIMEOUT(serve.metricsPort() != 0, 10000);
        QTemporaryDir dir;
        // The web port is chosen free beforehand because Prometheus must be told it on its command
        // line.
        const quint16 web = FreePort();
        QFile conf(dir.filePath(QStringLiteral("prometheus.yml")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        // A 1 s scrape interval keeps the waits below short; the only target is the service's own
        // metrics port.
        conf.write(QStringLiteral("global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
                                  "scrape_configs:\n  - job_name: it4416\n    static_configs:\n"
                                  "      - targets: ['127.0.0.1:%1']\n")
                       .arg(serve.metricsPort()).toUtf8());
        conf.close();
        QProcess server;
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(prometheus, {"--config.file=" + conf.fileName(),
                                  "--storage.tsdb.path=" + dir.filePath(QStringLiteral("data")),
                                  QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(web)});
        QVERIFY(server.waitForStarted(10000));
        // Runs an instant query through the HTTP API and maps each result's address label to its
        // value; an empty map on a failed request lets QTRY retry while Prometheus is still
        // starting.
        const auto query = [web](const QString& q) {
            QUrlQuery args;
            args.addQueryItem(QStringLiteral("query"), q);
            const auto body = HttpGet(QStringLiteral("http://127.0.0.1:%1/api/v1/query?").arg(web) +
                                      args.toString(QUrl::FullyEncoded));
            QMap<QString, double> byAddress;
            if (!body) return byAddress;
            const QJsonArray result =
                QJsonDocument::fromJson(*body).object()[QStringLiteral("data")][QStringLiteral("result")].toArray();
            for (const QJsonValue& r : result)
                byAddress.insert(r[QStringLiteral("metric")][QStringLiteral("address")].toString(),
                                 r[QStringLiteral("value")][1].toString().toDouble());
            return byAddress;
        };
        QMap<QString, double> ua, up;
        QTRY_VERIFY_WITH_TIMEOUT(
            (ua = query(QStringLiteral("it4416_voltage_volts{phase=\"a\"}")), ua.size() == 2), 30000);
        QCOMPARE(ua.value(QStringLiteral("1")), double(kUa1));
        QCOMPARE(ua.value(QStringLiteral("4")), double(kUa4));
        // All four addresses have an up series, the silent one included with 0.
        QTRY_VERIFY_WITH_TIMEOUT((up = query(QStringLiteral("it4416_up")), up.size() == 4), 10000);
        QCOMPARE(up.value(QStringLiteral("2")), 0.0);
        QCOMPARE(up.value(QStringLiteral("1")), 1.0);
        // The scrape itself succeeded: Prometheus's own up of the target.
        QTRY_COMPARE_WITH_TIMEOUT(query(QStringLiteral("up{job=\"it4416\"}")).size(), 1, 10000);
        // Stopped explicitly and awaited, so the process is gone before its temporary directory is
        // removed.
        server.terminate();
        QVERIFY(server.waitForFinished(10000));
    }

    void alertRules() {
        // The example rules check, and fire as they say on a recorded series.
        const QString promtool = ToolPath(QStringLiteral("promtool"), "prometheus");
        QVERIFY(!promtool.isEmpty());
        const QString rules = QStringLiteral(IT4416_SOURCE_DIR "/data/serve/it4416-alerts.yml");
        QProcess check;
        // Merged channels put promtool's error output into the failure message too.
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(promtool, {"check", "rules", rules});
        QVERIFY(check.waitForFinished(20000));
        QVERIFY2(check.exitCode() == 0, check.readAll().constData());
        // The same QProcess is reused; each start follows a finished run, so the runs never
        // overlap.
        check.start(promtool, {"test", "rules", QStringLiteral(TEST_DATA_DIR "/serve/alerts-test.yml")});
        QVERIFY(check.waitForFinished(20000));
        QVERIFY2(check.exitCode() == 0, check.readAll().constData());
        // The example scrape configuration, with the rules beside it.
        check.start(promtool, {"check", "config", QStringLiteral(IT4416_SOURCE_DIR "/data/serve/prometheus-it4416.yml")});
        QVERIFY(check.waitForFinished(20000));
        QVERIFY2(check.exitCode() == 0, check.readAll().constData());
    }

    void mqttThroughBrokerRestart() {
        Broker broker;
        QVERIFY2(broker.start(), "the broker did not start");
        Subscriber live;
        QVERIFY(live.start(broker.port, QStringLiteral("plant/line1/#")));
        // Gives the subscriber time to be subscribed before the service begins publishing, so the
        // first status messages are not missed.
        QTest::qWait(200);
        ServeProcess serve;
        serve.start(cli, serveArgs(sim->devicePath(), {"--mqtt", broker.url(QStringLiteral("plant/line1")),
                                                       "--energy-every", "2", "--qos", "1"}));
        // With --energy-every 2 the energy topic appears less often than the values, hence one
        // energy message against two value messages.
        QTRY_VERIFY_WITH_TIMEOUT(live.payloads("plant/line1/4/energy").size() >= 1 &&
                                     live.payloads("plant/line1/1/values").size() >= 2,
                                 15000);
        // value(0) is the first payload on each topic, so the first state announced must already
        // be right.
        QCOMPARE(live.payloads("plant/line1/status").value(0), QStringLiteral("online"));
        QCOMPARE(live.payloads("plant/line1/1/status").value(0), QStringLiteral("online"));
        QCOMPARE(live.payloads("plant/line1/2/status").value(0), QStringLiteral("offline"));
        QCOMPARE(live.payloads("plant/line1/3/status").value(0), QStringLiteral("online"));
        QVERIFY(live.payloads("plant/line1/2/values").isEmpty());
        QVERIFY(live.payloads("plant/line1/3/values").isEmpty());
        // The last values message of address 1 is parsed; its value of phase a must equal kUa1
        // exactly because drift is off.
        const QJsonObject values = QJsonDocument::fromJson(live.payloads("plant/line1/1/values").last().toUtf8()).object();
        QCOMPARE(values["address"].toInt(), 1);
        QCOMPARE(values["values"]["Ua"]["value"].toDouble(), double(kUa1));
        QCOMPARE(values["values"]["Ua"]["unit"].toString(), QStringLiteral("В"));
        // The reading marked as no information is absent from the values and listed by name under
        // no_info instead.
        QVERIFY(!values["values"].toObject().contains(QStringLiteral("Kpa")));
        QCOMPARE(values["no_info"].toArray(), QJsonArray{QStringLiteral("Kpa")});
        QVERIFY(QDateTime::fromString(values["time"].toString(), Qt::ISODateWithMs).isValid());
        const QJsonObject energy = QJsonDocument::fromJson(live.payloads("plant/line1/4/energy").last().toUtf8()).object();
        QCOMPARE(energy["counters"][QStringLiteral("А+")]["unit"].toString(), QStringLiteral("Втч"));
        QVERIFY(energy["counters"][QStringLiteral("А+")]["value"].toDouble() > 0);

        // The broker dies: polling and the exposition go on.
        broker.kill();
        // Connected must drop to 0 once the broker is gone.
        QTRY_COMPARE_WITH_TIMEOUT(Sample(serve.metrics(), "it4416_mqtt_connected"), 0.0, 10000);
        const double rounds = *Sample(serve.metrics(), "it4416_rounds_total");
        // More than three further rounds prove polling goes on while the broker is away.
        QTRY_VERIFY_WITH_TIMEOUT(*Sample(serve.metrics(), "it4416_rounds_total") > rounds + 3, 10000);
        // Taken before the restart, so a message stamped earlier must have been read during the
        // gap and delivered later.
        const QDateTime restarted = QDateTime::currentDateTime();
        QVERIFY2(broker.start(), "the broker did not start again");
        // A new broker knows nothing: the service connects again and states it all afresh,
        // and what was read while the broker was away follows.
        Subscriber after;
        // A new subscriber, since the one before lost its broker.
        QVERIFY(after.start(broker.port, QStringLiteral("plant/line1/#")));
        QTRY_VERIFY_WITH_TIMEOUT(after.payloads("plant/line1/status").contains(QStringLiteral("online")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(after.payloads("plant/line1/1/values").size() >= 2, 10000);
        bool fromTheGap = false;
        for (const QString& p : after.payloads("plant/line1/1/values"))
            fromTheGap = fromTheGap || QDateTime::fromString(QJsonDocument::fromJson(p.toUtf8())
                                                                 .object()["time"].toString(),
                                                             Qt::ISODateWithMs) < restarted;
        QVERIFY2(fromTheGap, "the readings of the broker's absence were lost");
        // Zero drops means the queue held every message of the gap.
        QCOMPARE(Sample(serve.metrics(), "it4416_mqtt_dropped_messages_total"), 0.0);
        Subscriber states;
        // This subscriber sees only what the restarted broker retained, so the states it finds
        // were published again by the service after the restart.
        QVERIFY(states.start(broker.port, QStringLiteral("plant/line1/#"), true));
        QMap<QString, QString> retained = states.retained();
        QCOMPARE(retained.value("plant/line1/status"), QStringLiteral("online"));
        QCOMPARE(retained.value("plant/line1/1/status"), QStringLiteral("online"));
        QCOMPARE(retained.value("plant/line1/2/status"), QStringLiteral("offline"));

        // SIGTERM: every state offline before the goodbye, soon.
        serve.p->terminate();
        QVERIFY(serve.p->waitForFinished(3000));
        QCOMPARE(serve.p->exitCode(), 0);
        Subscriber end;
        QVERIFY(end.start(broker.port, QStringLiteral("plant/line1/#"), true));
        retained = end.retained();
        QCOMPARE(retained.value("plant/line1/status"), QStringLiteral("offline"));
        QCOMPARE(retained.value("plant/line1/1/status"), QStringLiteral("offline"));
        QCOMPARE(retained.value("plant/line1/3/status"), QStringLiteral("offline"));
        QCOMPARE(retained.value("plant/line1/4/status"), QStringLiteral("offline"));
    }

    void brokerAbsentQueueBoundedLastWill() {
        // The object exists so its port and URL can be given to the service; the broker process is
        // started later.
        Broker broker; // not started yet
        ServeProcess serve;
        serve.start(cli, serveArgs(sim->devicePath(), {"--mqtt", broker.url(QStringLiteral("l2")), "--queue", "3"}));
        // Nothing to connect to: the queue keeps the 3 newest, the rest is counted.
        QTRY_VERIFY_WITH_TIMEOUT(serve.metricsPort() != 0, 10000);
        // value_or(0) keeps the check false while the counter is not yet exported; with --queue 3
        // the count reaching 3 shows messages past the newest three were discarded.
        QTRY_VERIFY_WITH_TIMEOUT(Sample(serve.metrics(), "it4416_mqtt_dropped_messages_total").value_or(0) >= 3, 10000);
        QCOMPARE(Sample(serve.metrics(), "it4416_mqtt_connected"), 0.0);
        QVERIFY(broker.start());
        // The service must find the broker on its own once it starts, within 20 s.
        QTRY_COMPARE_WITH_TIMEOUT(Sample(serve.metrics(), "it4416_mqtt_connected"), 1.0, 20000);
        Subscriber states;
        QVERIFY(states.start(broker.port, QStringLiteral("l2/#"), true));
        QCOMPARE(states.retained().value("l2/status"), QStringLiteral("online"));
        // The service dies without a goodbye: the broker's last will says so.
        serve.p->kill();
        QVERIFY(serve.p->waitForFinished(3000));
        Subscriber will;
        QVERIFY(will.start(broker.port, QStringLiteral("l2/status"), true));
        QCOMPARE(will.retained().value("l2/status"), QStringLiteral("offline"));
    }

    void adapterPulledAndBack() {
        QTemporaryDir dir;
        // A symbolic link stands for a fixed device path, so the adapter can vanish and return
        // behind the same name.
        const QString link = dir.filePath(QStringLiteral("ttyUSB0"));
        QVERIFY(QFile::link(sim->devicePath(), link));
        ServeProcess serve;
        serve.start(cli, serveArgs(link, {}));
        QTRY_VERIFY_WITH_TIMEOUT(serve.metricsPort() != 0, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(Sample(serve.metrics(), "it4416_up{address=\"1\"}"), 1.0, 10000);
        // Stopping the simulator and removing the link makes the port disappear.
        sim->stop(); // pulled out
        QFile::remove(link);
        QTRY_COMPARE_WITH_TIMEOUT(Sample(serve.metrics(), "it4416_up{address=\"1\"}"), 0.0, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(Sample(serve.metrics(), "it4416_port_open"), 0.0, 10000);
        // No voltage series may remain while the port is away.
        QVERIFY(!serve.metrics().contains("it4416_voltage_volts{"));
        // While it waits for the port it uses next to no CPU.
        const double before = CpuSeconds(serve.p->processId());
        QTest::qWait(2000);
        const double used = CpuSeconds(serve.p->processId()) - before;
        // Less than 0.2 s of CPU over 2 s of waiting, under 10 % of one core, rules out a busy
        // retry loop.
        QVERIFY2(used < 0.2, qPrintable(QStringLiteral("%1 s of CPU in 2 s").arg(used)));
        // Plugged back in (another pseudo-terminal behind the same path).
        auto back = StartedSim();
        QVERIFY(back);
        // The new simulator starts with default values, so the line is set up again before the
        // link is restored.
        setUpLine(*back);
        QVERIFY(QFile::link(back->devicePath(), link));
        QTRY_COMPARE_WITH_TIMEOUT(Sample(serve.metrics(), "it4416_up{address=\"1\"}"), 1.0, 20000);
        QCOMPARE(Sample(serve.metrics(), "it4416_port_open"), 1.0);
        QVERIFY(serve.metrics().contains("it4416_voltage_volts{address=\"1\""));
        QVERIFY(serve.running());
        // The service's error output must report the port as opened again.
        QVERIFY2(serve.err.contains(QStringLiteral("opened again in")), qPrintable(serve.err));
    }

    void gatewayLostAndBack() {
        auto gateway = std::make_unique<sim::TcpGateway>();
        QString error;
        // Port 0 lets the system choose; the chosen port is kept so the new gateway below can
        // listen on the same one and the URL given to serve stays valid.
        QVERIFY2(gateway->start(sim->devicePath(), 0, QHostAddress::LocalHost, &error), qPrintable(error));
        const quint16 port = gateway->port();
        ServeProcess serve;
        // A short connect timeout of 300 keeps each failed connection attempt brief while the
        // gateway is down.
        serve.start(cli, serveArgs(gateway->url(), {"--connect-timeout", "300"}));
        QTRY_VERIFY_WITH_TIMEOUT(serve.metricsPort() != 0, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(Sample(serve.metrics(), "it4416_up{address=\"4\"}"), 1.0, 10000);
        gateway.reset(); // gone from the network
        // Both addresses go down together because they share the one TCP connection.
        QTRY_COMPARE_WITH_TIMEOUT(Sample(serve.metrics(), "it4416_up{address=\"4\"}"), 0.0, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(Sample(serve.metrics(), "it4416_up{address=\"1\"}"), 0.0, 10000);
        gateway = std::make_unique<sim::TcpGateway>();
        QVERIFY2(gateway->start(sim->devicePath(), port, QHostAddress::LocalHost, &error), qPrintable(error));
        QTRY_COMPARE_WITH_TIMEOUT(Sample(serve.metrics(), "it4416_up{address=\"4\"}"), 1.0, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(Sample(serve.metrics(), "it4416_up{address=\"1\"}"), 1.0, 10000);
        // The service recovered without being restarted.
        QVERIFY(serve.running());
    }

    void configFile_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown key") << "port = /dev/null\nbogus = 1\n" << QStringList{} << 2 << ":2: unknown option 'bogus'";
        QTest::newRow("flag with a value") << "verbose = yes\n" << QStringList{} << 2 << ":1: verbose takes no value";
        QTest::newRow("value missing") << "# comment\n\nqos\n" << QStringList{} << 2 << ":3: qos takes a value";
        // A value from the file is checked as if given on the command line and named by its
        // option.
        QTest::newRow("wrong value") << "qos = 3\n" << QStringList{} << 2 << "--qos must be 0 to 2, not '3'";
        QTest::newRow("user without broker") << "mqtt-user = u\nmqtt-password = p\n" << QStringList{} << 2 << "no --mqtt broker";
        // The broker's password is refused on the command line, even with an empty file.
        QTest::newRow("password on the command line") << "" << QStringList{"--mqtt-password", "x"} << 2 << "--mqtt-password: the broker's user, password and CA file go in the configuration file";
        QTest::newRow("user in the url") << "" << QStringList{"--mqtt", "mqtt://u:p@127.0.0.1/x"} << 2 << "never on the command line";
        QTest::newRow("bad metrics address") << "" << QStringList{"--metrics", "9416"} << 2 << "--metrics takes HOST:PORT";
        // With metrics off and no broker the service has nothing to serve and refuses to start.
        QTest::newRow("nothing to serve") << "metrics = off\n" << QStringList{} << 2 << "needs --mqtt";
    }
    void configFile() {
        QFETCH(QString, file);
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("serve-line1.conf")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file.toUtf8());
        f.close();
        // A usage error must end the run within 10 s with status 2 and the row's message on
        // standard error.
        const CliResult r = cli.run(QStringList{"serve", "--config-file", f.fileName()} + args, 10000);
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
    }

    void configFileRuns() {
        // The file's options are the command line's; the command line's own win; the
        // broker's password stays out of the process list.
        Broker broker;
        QVERIFY(broker.start());
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("serve-line1.conf")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("# line 1\nport = %1\naddress = 1-4\ninterval = 100\nmetrics = 127.0.0.1:1\n"
                               "mqtt = %2\nmqtt-user = plant\nmqtt-password = s3cret\n")
                    .arg(sim->devicePath(), broker.url(QStringLiteral("cf"))).toUtf8());
        f.close();
        Subscriber live;
        QVERIFY(live.start(broker.port, QStringLiteral("cf/#")));
        ServeProcess serve;
        serve.start(cli, {"serve", "--config-file", f.fileName(), "--metrics", "127.0.0.1:0"});
        QTRY_VERIFY_WITH_TIMEOUT(serve.metricsPort() != 0, 10000);
        QVERIFY(serve.metricsPort() != 1); // the command line's --metrics won
        // A values message of address 4 proves the file's port, addresses and broker were used.
        QTRY_VERIFY_WITH_TIMEOUT(live.payloads("cf/4/values").size() >= 1, 15000);
        // The command line of the running process must not show the password, which only the file
        // holds.
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(serve.p->processId()));
        QVERIFY(cmdline.open(QIODevice::ReadOnly));
        QVERIFY(!cmdline.readAll().contains("s3cret"));
    }
};

QTEST_GUILESS_MAIN(TestCliServe)
#include "tst_cli_serve.moc"
