// it4416-cli through a Modbus TCP gateway: the simulator behind the simulator's own
// protocol-converting gateway on 127.0.0.1, named by --port mbtcp://HOST:PORT or by a port
// number the settings file maps to it. The gateway's exceptions are named, with the status
// of a refusal; a refused connection names the gateway; a malformed address is a usage fault.
#include "CliRun.h"
#include "MbtcpGateway.h"

#include <QFile>
#include <QtTest>

class TestCliMbtcp : public QObject {
    Q_OBJECT
    CliRunner cli;
    std::unique_ptr<sim::Simulator> sim;
    std::unique_ptr<sim::MbtcpGateway> gateway;

    QStringList on(const QStringList& args) const {
        return QStringList{"-p", gateway->url(), "-t", "1000", "--connect-timeout", "500"} + args;
    }

  private slots:
    void init() {
        sim = StartedSim();
        QVERIFY(sim);
        sim->addDevice(3);
        sim->setAddressFault(3, *sim::Fault::parse(QStringLiteral("drop")));
        gateway = std::make_unique<sim::MbtcpGateway>();
        gateway->setAnswerWait(200);
        gateway->setNoPath({9});
        QString error;
        QVERIFY2(gateway->start(sim->devicePath(), 0, QHostAddress::LocalHost, &error), qPrintable(error));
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
        QCOMPARE(gateway->transactions().size(), 3);
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("4416.ini"));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[Порты]\nCOM7=%1\n").arg(gateway->url()).toUtf8());
        f.close();
        r = cli.run({"--settings", ini, "-p", "COM7", "-t", "1000", "info"});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.contains(QStringLiteral("ИТ4416")), qPrintable(r.out));
    }

    void gatewayExceptions_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("text");
        QTest::newRow("no path") << "9" << "шлюз: нет пути к устройству";
        QTest::newRow("no answer behind") << "3" << "шлюз: устройство не ответило";
    }
    void gatewayExceptions() {
        QFETCH(QString, address);
        QFETCH(QString, text);
        const CliResult r = cli.run(on({"-a", address, "info"}));
        QCOMPARE(r.status, 5);
        QVERIFY2(r.err.contains(text), qPrintable(r.err));
    }

    void refusedConnectionNamesTheGateway() {
        const QString url = gateway->url();
        gateway->stopListening();
        const CliResult r = cli.run({"-p", url, "-t", "300", "info"});
        QCOMPARE(r.status, 3);
        QVERIFY2(r.err.contains(url) && r.err.contains(QStringLiteral("отказал в соединении")), qPrintable(r.err));
    }

    void malformedAddressIsAUsageFault() {
        const CliResult r = cli.run({"-p", "mbtcp://192.0.2.10:0", "info"});
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(QStringLiteral("mbtcp://HOST[:PORT]")), qPrintable(r.err));
        QCOMPARE(sim->requestCount(), 0);
    }
};

QTEST_MAIN(TestCliMbtcp)
#include "tst_cli_mbtcp.moc"
