// Finding the simulated transducer by address, speed and parity, without a window.
#include "Simulator.h"
#include "device/DeviceScan.h"
#include "device/Registers.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {
QList<ScanLine> linesOf(const ScanPlan& p) { return p.lines; }
} // namespace

class DeviceScanTest : public QObject {
    Q_OBJECT
    std::unique_ptr<sim::Simulator> sim;
    QList<QByteArray> requests;

    // Runs a plan to its end with a short margin; returns what was found.
    QList<FoundDevice> run(ScanPlan plan) {
        plan.marginMs = 15;
        DeviceScan scan(sim->devicePath());
        QSignalSpy finished(&scan, &DeviceScan::finished);
        [&] { QVERIFY(scan.start(plan)); }();
        [&] { QVERIFY(finished.wait(60000)); }();
        [&] { QCOMPARE(finished.at(0).at(0).toBool(), false); }();
        [&] { QCOMPARE(scan.done(), plan.probes()); }();
        return scan.found();
    }

private slots:
    void init() {
        sim = std::make_unique<sim::Simulator>();
        QString error;
        QVERIFY2(sim->start(&error), qPrintable(error));
        requests.clear();
        connect(sim.get(), &sim::Simulator::requestReceived, this, [this](const QByteArray& f) { requests << f; });
    }
    void cleanup() { sim.reset(); }

    void planOrder() {
        // The current line first, then the current parity's speeds from the fastest down.
        const ScanPlan p = ScanPlan::Full({9600, 0}, {1200, 9600, 38400}, {0, 2});
        const QList<ScanLine> expected = {{9600, 0}, {38400, 0}, {1200, 0}, {38400, 2}, {9600, 2}, {1200, 2}};
        QCOMPARE(linesOf(p), expected);
        QCOMPARE(p.probes(), 6 * 247);
        // A quick scan on a silent line ends well within 10 s even at the slowest speed.
        QVERIFY(ScanPlan::Quick({1200, 2}).silentLineMs() < 10000);
        QCOMPARE(ScanPlan::Quick({9600, 0}).probes(), 10);
        // The probe waits for 15 characters and the silence: 9600 baud 8N1 is 15.6 + 3.6 ms.
        QCOMPARE(DeviceScan::ProbeTimeoutMs({9600, 0}, 50), 20 + 50);
        QCOMPARE(DeviceScan::ProbeTimeoutMs({38400, 1}, 0), 7);
    }

    void findsDeviceAtItsAddressSpeedAndParity_data() {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("parity");
        QTest::newRow("19200 none") << 19200 << 0;
        QTest::newRow("9600 odd") << 9600 << 1;
    }
    void findsDeviceAtItsAddressSpeedAndParity() {
        QFETCH(int, baud);
        QFETCH(int, parity);
        sim->device().setAddress(17);
        sim->setRequiredSpeed(baud);
        sim->setRequiredParity(parity);
        // The pseudo-terminal tells odd parity from the others only.
        ScanPlan plan = ScanPlan::Full({9600, 0}, {9600, 19200}, {0, 1});
        plan.firstAddress = 12;
        plan.lastAddress = 20;
        const QList<FoundDevice> found = run(plan);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].address, 17);
        QCOMPARE(found[0].line, (ScanLine{baud, parity}));
        QCOMPARE(found[0].version, 200);
        QCOMPARE(found[0].type, 0);
        QCOMPARE(found[0].exception, 0);
        // Reads only: nothing but function 3 went out, 4 lines x 9 addresses and one identity read.
        QCOMPARE(requests.size(), 4 * 9 + 1);
        for (const QByteArray& r : requests) QCOMPARE(uint8_t(r[1]), uint8_t(3));
    }

    void exceptionAnswerCountsAsDevice() {
        // Another Modbus device that does not know the register still answers.
        sim->device().setAddress(3);
        sim->setPersistentFault(*sim::Fault::parse(QStringLiteral("exc:2")));
        ScanPlan plan = ScanPlan::Quick({9600, 0});
        plan.lastAddress = 4;
        const QList<FoundDevice> found = run(plan);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].address, 3);
        QCOMPARE(found[0].exception, 2);
        QCOMPARE(found[0].version, -1);
    }

    void identityWithoutAnswerStillListsDevice() {
        sim->device().setAddress(2);
        sim->failAfterRequests(3, *sim::Fault::parse(QStringLiteral("drop"))); // the identity read
        ScanPlan plan = ScanPlan::Quick({9600, 0});
        plan.lastAddress = 3;
        const QList<FoundDevice> found = run(plan);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].version, 200);
        QCOMPARE(found[0].type, -1);
    }

    void lateAnswerIsNotTakenAtTheNextLine() {
        // The device answers only without parity, 45 ms late (past the 35 ms probe wait):
        // the answer must not be taken for the odd-parity probe to the same address.
        sim->device().setAddress(5);
        sim->setRequiredParity(0);
        sim->setPersistentFault(*sim::Fault::parse(QStringLiteral("delay:45")));
        ScanPlan plan;
        plan.lines = {{9600, 0}, {9600, 1}};
        plan.firstAddress = plan.lastAddress = 5;
        for (const FoundDevice& d : run(plan)) QCOMPARE(d.line.parity, 0);
    }

    void portFailureEndsTheScanAsFailed() {
        DeviceScan scan(sim->devicePath());
        QStringList order;
        connect(&scan, &DeviceScan::finished, this, [&](bool c) { order << (c ? "cancelled" : "completed"); });
        connect(&scan, &DeviceScan::failed, this, [&](const QString&) { order << "failed"; });
        ScanPlan plan = ScanPlan::Full({9600, 0}, {9600}, {0});
        plan.marginMs = 15;
        QVERIFY(scan.start(plan));
        QTRY_VERIFY(sim->requestCount() >= 3);
        sim.reset(); // the adapter is unplugged
        QTRY_VERIFY_WITH_TIMEOUT(!scan.running(), 10000);
        QCOMPARE(order, QStringList{"failed"});
    }

    void cancelStopsSending() {
        DeviceScan scan(sim->devicePath());
        QSignalSpy finished(&scan, &DeviceScan::finished);
        ScanPlan plan = ScanPlan::Full({9600, 0}, {9600}, {0});
        plan.marginMs = 15;
        QVERIFY(scan.start(plan));
        QTRY_VERIFY(requests.size() >= 3);
        scan.cancel();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QVERIFY(!scan.running());
        const int sent = int(requests.size());
        QTest::qWait(200);
        QCOMPARE(int(requests.size()), sent);
        // The port is free again: the scan can start anew.
        QVERIFY(scan.start(ScanPlan::Quick({9600, 0})));
        scan.cancel();
    }

    void portThatCannotOpen() {
        DeviceScan scan(QStringLiteral("/nonexistent/tty"));
        QSignalSpy failed(&scan, &DeviceScan::failed);
        QVERIFY(!scan.start(ScanPlan::Quick({9600, 0})));
        QCOMPARE(failed.size(), 1);
        QVERIFY(!failed.at(0).at(0).toString().isEmpty());
        QVERIFY(!scan.running());
    }
};

QTEST_GUILESS_MAIN(DeviceScanTest)
#include "tst_device_scan.moc"
