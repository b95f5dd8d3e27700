// it4416-cli through a serial-to-Ethernet gateway: the simulator behind its own gateway on
// 127.0.0.1, named by --port tcp://HOST:PORT or by a port number the settings file maps to
// it; each network fault ends with the gateway and the cause named and the port status.
#include "CliRun.h"
#include "TcpGateway.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QtTest>

class TestCliGateway : public QObject {
    Q_OBJECT
    CliRunner cli;
    std::unique_ptr<sim::Simulator> sim;
    std::unique_ptr<sim::TcpGateway> gateway;

    QStringList on(const QStringList& args) const {
        return QStringList{"-p", gateway->url(), "-t", "300", "--connect-timeout", "300"} + args;
    }

  private slots:
    void init() {
        sim = StartedSim();
        QVERIFY(sim);
        gateway = std::make_unique<sim::TcpGateway>();
        QString error;
        QVERIFY2(gateway->start(sim->devicePath(), 0, QHostAddress::LocalHost, &error),
                 qPrintable(error));
    }
    void cleanup() {
        gateway.reset();
        sim.reset();
    }

    void valuesByAddressAndByPortNumber() {
        CliResult r = cli.run(on({"values", "--count", "3", "--interval", "0", "--csv"}));
        QCOMPARE(r.status, 0);
        QCOMPARE(r.outLines().size(), 4); // the header and three rows
        QCOMPARE(r.err, QString());
        // A port number the settings file maps to the gateway.
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("4416.ini"));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[Порты]\nCOM7=%1\n").arg(gateway->url()).toUtf8());
        f.close();
        r = cli.run({"--settings", ini, "-p", "COM7", "-t", "300", "values"});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.contains(QStringLiteral("Ua")), qPrintable(r.out));
    }

    void idleCloseBetweenPolls() {
        // The gateway closes the connection between two polls: the next one connects again.
        auto p = cli.start(on({"values", "--count", "3", "--interval", "400", "--csv"}));
        QTRY_COMPARE_WITH_TIMEOUT(sim->requestCount(), 1, 10000);
        QTRY_VERIFY(sim->quiet());
        gateway->closeClient();
        const CliResult r = CliRunner::finish(*p, 20000);
        QCOMPARE(r.status, 0);
        QCOMPARE(r.outLines().size(), 4);
        QCOMPARE(gateway->connectionsAccepted(), 2);
    }

    void heldAnswerAfterReconnectIsDropped() {
        // The connection breaks off while the first round's answer is awaited, and the
        // gateway holds that answer; the next round connects again and gets the held answer
        // right after its request. Its row shows its own answer, not the one held.
        sim->device().setDrift(false);
        sim->device().setMeasured(25, 49.5f);
        gateway->setHoldWhileAway(true);
        gateway->closeAfterBytes(0);
        auto p = cli.start(on({"values", "--count", "2", "--interval", "300", "--csv"}));
        QTRY_COMPARE_WITH_TIMEOUT(sim->requestCount(), 1, 10000);
        sim->device().setMeasured(25, 50.5f); // the first answer went out with 49.5
        const CliResult r = CliRunner::finish(*p, 20000);
        QVERIFY2(r.err.contains(QStringLiteral("закрыл соединение")), qPrintable(r.err));
        // A second round follows: it connects again, as said.
        QVERIFY(r.err.contains(QStringLiteral("Соединение будет установлено снова при следующем запросе.")));
        const QStringList lines = r.outLines();
        QCOMPARE(lines.size(), 2); // the header and the second round's row
        const QStringList cells = lines.last().split(u',');
        QCOMPARE(cells.size(), 30);
        QCOMPARE(cells[26], QStringLiteral("50.500"));
        QCOMPARE(sim->requestCount(), 2);
        QCOMPARE(gateway->connectionsAccepted(), 2);
    }

    void searchKnowsNotTheGatewaysSpeed() {
        // The gateway's line runs at 1200 baud; the tool's speed means nothing over it, so
        // the search must not cut its wait for an answer to the time of that speed.
        QVERIFY(gateway->setLine(1200, 0));
        sim->setWireTiming(true, 0);
        const CliResult r = cli.run({"-p", gateway->url(), "--speed", "38400", "scan", "--quick"});
        QVERIFY2(r.out.contains(QStringLiteral("ИТ4416")), qPrintable(r.out + r.err));
    }

    void networkFaults_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("cause");
        QTest::newRow("refused") << "refused"
                                 << "отказал в соединении";
        QTest::newRow("connect time-out") << "stalled"
                                          << "не отвечает: соединение не установлено за 300 мс";
        QTest::newRow("closed mid-answer") << "half answer"
                                           << "оборвалось посреди ответа";
    }
    void networkFaults() {
        QFETCH(QString, fault);
        QFETCH(QString, cause);
        if (fault == "refused") gateway->stopListening();
        if (fault == "stalled") QVERIFY(gateway->stall());
        if (fault == "half answer") gateway->closeAfterBytes(60);
        QElapsedTimer took;
        took.start();
        const CliResult r = cli.run(on({"values"}));
        QVERIFY(took.elapsed() < 3000);
        QCOMPARE(r.status, 3);
        QVERIFY2(r.err.contains(gateway->url()) && r.err.contains(cause), qPrintable(r.err));
        // A single exchange: no next request to connect again, no log of the master's.
        QVERIFY2(!r.err.contains(QStringLiteral("при следующем запросе")), qPrintable(r.err));
        QVERIFY2(!r.err.contains(QStringLiteral("it4416.")), qPrintable(r.err));
        QCOMPARE(r.out, QString());
    }

    void gatewayAddressChecked_data() {
        QTest::addColumn<QString>("port");
        QTest::newRow("no TCP port") << "tcp://192.0.2.10";
        QTest::newRow("TCP port 0") << "tcp://192.0.2.10:0";
        QTest::newRow("TCP port too high") << "tcp://192.0.2.10:70000";
        QTest::newRow("no host") << "tcp://:4001";
        QTest::newRow("a path") << "tcp://192.0.2.10:4001/x";
    }
    void gatewayAddressChecked() {
        QFETCH(QString, port);
        const CliResult r = cli.run({"-p", port, "values"});
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(QStringLiteral("no gateway")), qPrintable(r.err));
        QCOMPARE(sim->requestCount(), 0);
    }
};

QTEST_MAIN(TestCliGateway)
#include "tst_cli_gateway.moc"
