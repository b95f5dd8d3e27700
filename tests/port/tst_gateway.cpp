// The Modbus master through a serial-to-Ethernet gateway (RTU over TCP): the simulator behind
// its own gateway on 127.0.0.1, with no window. The same frames and answers as on a serial
// line, the information stream and the indicator's frames; each network fault ends the
// exchange with its cause named and nothing decoded, and the next request connects again.
#include "PortTestKit.h"
#include "MasterOnSim.h"
#include "Simulator.h"
#include "TcpGateway.h"
#include "device/DeviceScan.h"
#include "device/MeasuredValues.h"
#include "platform/SerialDevices.h"
#include "platform/TComPort.h"
#include "port/IndicatorFrame.h"
#include "port/ModbusMaster.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

class TestGateway : public QObject {
    Q_OBJECT

    std::unique_ptr<sim::Simulator> sim;
    std::unique_ptr<sim::TcpGateway> gateway;
    std::unique_ptr<ModbusMaster> m;

    Outcome readValues() {
        return Exchange(
            *m, [&](ReplyHandler h) { return m->SendInquiry(measuredValues(), std::move(h)); });
    }

  private slots:
    void init() {
        sim = StillSim();
        QString error;
        gateway = std::make_unique<sim::TcpGateway>();
        QVERIFY2(gateway->start(sim->devicePath(), 0, QHostAddress::LocalHost, &error),
                 qPrintable(error));
        const QString url = gateway->url();
        m = std::make_unique<ModbusMaster>([url](int) { return url; });
        m->setAnswerTimeout(kTimeoutMs);
        m->Port().setConnectLimit(500);
    }
    void cleanup() {
        m.reset();
        gateway.reset();
        sim.reset();
    }

    void measuredValuesAndWriteOverTheGateway() {
        QVERIFY(!m->Port().setsLine());
        sim->device().setMeasured(25, 49.5f);
        const Outcome o = readValues();
        QVERIFY(o.ended && !o.timedOut);
        QCOMPARE(o.answer.size(), 121);
        QVERIFY(crcOk(o.answer));
        const auto reading = DecodeMeasured(answerData(o.answer));
        QVERIFY(reading);
        QCOMPARE(reading->values[25], 49.5f);
        // A write reaches the device's register, and its echo comes back.
        TInquiry w;
        w.Address = 1;
        w.StartRegister = reg::PulseOutput;
        w.WordValue = 4;
        const Outcome written =
            Exchange(*m, [&](ReplyHandler h) { return m->SendInquiryWrite06(w, std::move(h)); });
        QCOMPARE(written.answer.size(), 8);
        QCOMPARE(sim->device().word(reg::PulseOutput), uint16_t(4));
        // Speed and parity are the gateway's: setting them changes nothing on its line.
        QVERIFY(m->Port().setBaud(19200));
        QVERIFY(!readValues().timedOut);
        QCOMPARE(gateway->connectionsAccepted(), 1);
    }

    void indicatorAndInformationStream() {
        uint8_t rq[kIndicatorReadLength];
        BuildIndicatorRead(rq);
        const Outcome o = Exchange(*m, [&](ReplyHandler h) {
            return m->SendIndicatorFrame(12, rq, kIndicatorReadLength, kIndicatorFrameLength,
                                         std::move(h));
        });
        QCOMPARE(o.answer.size(), kIndicatorFrameLength);
        QVERIFY(crcOk(o.answer));
        // The device's own stream comes over the open connection as over the line.
        QSignalSpy frames(m.get(), &ModbusMaster::infoFrameReceived);
        m->setInfoChannelMode(true);
        sim->setInfoStream(true);
        QVERIFY(frames.wait(5000));
        QCOMPARE(frames.first().first().toByteArray().size(), 134);
    }

    void deviceSearchOverTheGateway() {
        // The gateway's line has its own speed: a search of three speeds finds the device
        // once, at the first speed and parity of the plan.
        sim->device().setAddress(5);
        DeviceScan scan(gateway->url());
        ScanPlan plan = ScanPlan::Full({9600, 0}, {9600, 19200, 38400}, {0});
        plan.firstAddress = 1;
        plan.lastAddress = 8;
        plan.marginMs = 100;
        QSignalSpy finished(&scan, &DeviceScan::finished);
        QVERIFY(scan.start(plan));
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(scan.total(), 8);
        QCOMPARE(scan.found().size(), 1);
        QCOMPARE(scan.found().first().address, 5);
        QCOMPARE(scan.found().first().line, (ScanLine{9600, 0}));
        QCOMPARE(scan.found().first().type >= 0, true);
    }

    void networkFaults_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("cause");
        QTest::newRow("refused") << "refused" << int(TComPort::Failure::Refused)
                                 << "отказал в соединении";
        QTest::newRow("no answer to connect") << "stalled" << int(TComPort::Failure::ConnectTimeout)
                                              << "соединение не установлено за 500 мс";
        QTest::newRow("closed while awaited")
            << "closed" << int(TComPort::Failure::Closed) << "закрыл соединение, ответ не получен";
        QTest::newRow("closed mid-answer")
            << "half answer" << int(TComPort::Failure::ClosedMidAnswer)
            << "оборвалось посреди ответа";
    }
    void networkFaults() {
        QFETCH(QString, fault);
        QFETCH(int, failure);
        QFETCH(QString, cause);
        QVERIFY(!readValues().timedOut); // connected once
        if (fault == "refused") gateway->stopListening();
        if (fault == "stalled") QVERIFY(gateway->stall());
        if (fault == "refused" || fault == "stalled") {
            m->Port().close();
            QTRY_VERIFY(!gateway->clientConnected());
        }
        if (fault == "closed") gateway->closeAfterBytes(0);
        if (fault == "half answer") gateway->closeAfterBytes(50);

        QSignalSpy failed(m.get(), &ModbusMaster::portFailed);
        QSignalSpy received(m.get(), &ModbusMaster::frameReceived);
        bool answered = false;
        bool replied = false;
        QVERIFY(m->SendInquiry(measuredValues(), [&](const ModbusReply& r) {
            replied = true;
            answered = r.answered();
        }));
        QTRY_VERIFY_WITH_TIMEOUT(replied, 5000);
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().value<PortFailure>(), PortFailure::Lost);
        QVERIFY(!answered);
        QCOMPARE(received.size(), 0); // nothing of a half answer reaches anyone
        QCOMPARE(int(m->Port().failure()), failure);
        const QString text = PortFailureText(m->Port());
        QVERIFY2(text.contains(gateway->url()) && text.contains(cause), qPrintable(text));
        QVERIFY(!m->Port().isOpen());
        QVERIFY(!m->AwaitingAnswer());

        // The gateway back: the next request connects again by itself.
        if (fault == "refused" || fault == "stalled") QVERIFY(gateway->listenAgain());
        const Outcome again = readValues();
        QVERIFY(!again.timedOut);
        QCOMPARE(again.answer.size(), 121);
        QCOMPARE(failed.size(), 1);
    }

    void answerFollowedByACloseIsAnAnswer() {
        // Some gateways close the connection once the line's answer is passed on: the whole
        // answer has come and is the request's answer, not a connection broken mid-answer.
        QVERIFY(!readValues().timedOut);
        TInquiry w;
        w.Address = 1;
        w.StartRegister = reg::PulseOutput;
        w.WordValue = 3;
        gateway->closeAfterBytes(1000);
        QSignalSpy failed(m.get(), &ModbusMaster::portFailed);
        const Outcome written =
            Exchange(*m, [&](ReplyHandler h) { return m->SendInquiryWrite06(w, std::move(h)); });
        QVERIFY(!written.timedOut);
        QCOMPARE(written.answer.size(), 8);
        QTRY_VERIFY(!m->Port().isOpen());
        QCOMPARE(failed.size(), 0);
    }

    void heldAnswerOnReconnectIsDropped() {
        // The connection breaks off while an answer is on its way, and the gateway holds that
        // answer (as socat does in the serial device's buffer): it delivers it as soon as the
        // next connection is made, right with the next request, long before that request's
        // own answer could come. It is no answer to it, and shown as ignored.
        gateway->setHoldWhileAway(true);
        sim->device().setMeasured(25, 49.5f);
        QVERIFY(!readValues().timedOut); // connected once
        gateway->closeAfterBytes(0);
        QSignalSpy failed(m.get(), &ModbusMaster::portFailed);
        QVERIFY(readValues().answer.isEmpty());
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY(!m->Port().isOpen());

        sim->device().setMeasured(25, 50.5f);
        QSignalSpy ignored(m.get(), &ModbusMaster::frameIgnored);
        const Outcome o = readValues();
        QVERIFY(!o.timedOut);
        QCOMPARE(o.answer.size(), 121);
        const auto reading = DecodeMeasured(answerData(o.answer));
        QVERIFY(reading);
        QCOMPARE(reading->values[25], 50.5f);
        QByteArray dropped;
        for (const QList<QVariant>& args : ignored) dropped += args.first().toByteArray();
        QCOMPARE(dropped.size(), 121);
        const auto held = DecodeMeasured(answerData(dropped));
        QVERIFY(held);
        QCOMPARE(held->values[25], 49.5f);
        QCOMPARE(sim->requestCount(), 3);
        QCOMPARE(gateway->connectionsAccepted(), 2);
    }

    void idleCloseIsNoFailure() {
        // Many gateways close a connection that has been idle a while.
        QVERIFY(!readValues().timedOut);
        QSignalSpy failed(m.get(), &ModbusMaster::portFailed);
        QSignalSpy timedOut(m.get(), &ModbusMaster::timedOut);
        gateway->closeClient();
        QTRY_VERIFY(!m->Port().isOpen());
        QCOMPARE(failed.size(), 0);
        QCOMPARE(timedOut.size(), 0);
        QCOMPARE(readValues().answer.size(), 121);
        QCOMPARE(gateway->connectionsAccepted(), 2);
        QCOMPARE(failed.size(), 0);
    }

    void answerWaitBeginsWhenConnected() {
        // A connection slower than the answer's time-out does not cost the answer: the wait
        // for it begins when the request has gone out.
        QVERIFY(gateway->stall());
        m->setAnswerTimeout(100);
        m->Port().setConnectLimit(4000);
        bool replied = false, answered = false;
        QVERIFY(m->SendInquiry(measuredValues(), [&](const ModbusReply& r) {
            replied = true;
            answered = r.answered();
        }));
        QTest::qWait(300);
        QVERIFY(!replied);
        QVERIFY(!m->answerTimerRunning());
        QCOMPARE(sim->requestCount(), 0);
        // The gateway takes connections again: the system's next try gets through.
        QVERIFY(gateway->listenAgain());
        QTRY_VERIFY_WITH_TIMEOUT(replied, 5000);
        QVERIFY(answered);
        QCOMPARE(sim->requestCount(), 1);
    }
};

QTEST_MAIN(TestGateway)
#include "tst_gateway.moc"
