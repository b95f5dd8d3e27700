// Reading a line's devices for their protocol without a window: each device's configuration
// and values in turn on the simulated line of several transducers, a silent device, one that
// refuses everything and one that refuses only its values, each with its reason, and the
// read going on past them.
#include "MasterOnSim.h"
#include "Simulator.h"
#include "device/LineReport.h"
#include "device/Registers.h"
#include "device/RequestKinds.h"

#include <QtTest>
#include <memory>

namespace {
constexpr int kTimeoutMs = 300;

// One request, sent with its kind's sender; the reply, or NoAnswer when the master would
// not take it.
ModbusReply send(ModbusMaster& m, const TInquiry& q) {
    ModbusReply reply;
    bool replied = false;
    if (!(m.*SenderOf(q.Kind))(q, [&](const ModbusReply& r) {
            reply = r;
            replied = true;
        }))
        return reply;
    if (!QTest::qWaitFor([&] { return replied; }, 10000)) qWarning("no reply within 10 s");
    return reply;
}

// The devices read at `addresses`, with the addresses the requests went to.
QList<LineReportDevice> readLine(ModbusMaster& m, const QList<int>& addresses, QList<int>* asked = nullptr) {
    LineReportRead read;
    read.start(addresses);
    while (read.running()) {
        const TInquiry q = read.request();
        if (asked && (asked->isEmpty() || asked->last() != q.Address)) *asked << q.Address;
        read.take(send(m, q));
    }
    return read.devices();
}
} // namespace

class TestLineReport : public QObject {
    Q_OBJECT
  private slots:
    void eachDeviceInTurnWithItsReason_data() {
        QTest::addColumn<int>("silent");   // an address whose device does not answer, or 0
        QTest::addColumn<int>("refusing"); // an address whose device refuses everything, or 0
        QTest::newRow("all answer") << 0 << 0;
        QTest::newRow("the second silent") << 2 << 0;
        QTest::newRow("the first refuses") << 0 << 1;
        QTest::newRow("the last silent, the first refuses") << 3 << 1;
    }
    void eachDeviceInTurnWithItsReason() {
        QFETCH(int, silent);
        QFETCH(int, refusing);
        auto s = StillSim();
        s->device().setNominal(221.0f, 5.25f); // as the others: 220 V + the address
        s->addDevice(2).setDrift(false);
        s->addDevice(3).setDrift(false);
        if (silent) s->setAddressFault(uint8_t(silent), *sim::Fault::parse("drop"));
        if (refusing) s->setAddressFault(uint8_t(refusing), *sim::Fault::parse("exc:4"));
        auto m = MasterOn(*s, kTimeoutMs);
        QList<int> asked;
        const QList<LineReportDevice> devices = readLine(*m, {1, 2, 3}, &asked);
        QCOMPARE(asked, (QList<int>{1, 2, 3}));
        QCOMPARE(devices.size(), 3);
        for (const LineReportDevice& d : devices) {
            QCOMPARE(d.complete(), d.address != silent && d.address != refusing);
            if (d.address == silent) {
                QCOMPARE(d.failure, QStringLiteral("нет ответа"));
                QVERIFY(!d.config && !d.values);
            } else if (d.address == refusing) {
                QCOMPARE(d.failure, QStringLiteral("отказ: Невосстанавливаемая ошибка"));
                QVERIFY(!d.config && !d.values);
            } else {
                QCOMPARE(d.failure, QString());
                // Each device's own data: its number and logical address, its voltage.
                const DeviceConfig& c = *d.config;
                QCOMPARE(int(c.values.value(QStringLiteral("logicalAddress"))), d.address);
                QCOMPARE(int(c.values.value(QStringLiteral("deviceNumber"))),
                         int(s->deviceAt(uint8_t(d.address))->word(reg::DeviceNumber)));
                QCOMPARE(c.deviceType, QStringLiteral("ИТ4416"));
                QVERIFY(c.values.contains(QStringLiteral("voltagePrimary")));
                const float nominal = 220.0f + float(d.address);
                QVERIFY2(qAbs(d.values->values[0] - nominal) < 2.0f, qPrintable(QString::number(d.values->values[0])));
            }
        }
    }

    void valuesRefusedAfterTheConfiguration() {
        // The configuration read whole, its values refused: the configuration stays, the
        // reason says what is missing, and the next device is read.
        auto s = StillSim();
        s->addDevice(2).setDrift(false);
        auto m = MasterOn(*s, kTimeoutMs);
        const int before = s->requestCount();
        readLine(*m, {1});
        const int perDevice = s->requestCount() - before;
        QVERIFY(perDevice >= 2);
        s->failAfterRequests(perDevice, *sim::Fault::parse("exc:2"));
        const QList<LineReportDevice> devices = readLine(*m, {1, 2});
        QVERIFY(devices[0].config && !devices[0].values);
        QCOMPARE(devices[0].failure, QStringLiteral("измеряемые величины: отказ: Адрес данных указанный в запросе недоступен"));
        QVERIFY(devices[1].complete());
        LineReport report;
        report.devices = devices;
        QCOMPARE(report.failedAddresses(), QList<int>{1});
        QCOMPARE(report.addressesText(), QStringLiteral("1, 2"));
    }

    void noAddressesIsDoneAtOnce() {
        LineReportRead read;
        read.start({});
        QCOMPARE(read.step(), LineReportRead::Step::Done);
        QVERIFY(read.devices().isEmpty());
    }
};

QTEST_MAIN(TestLineReport)
#include "tst_line_report.moc"
