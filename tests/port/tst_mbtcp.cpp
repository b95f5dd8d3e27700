// The Modbus master through a Modbus TCP gateway: the simulator behind the simulator's own
// protocol-converting gateway on 127.0.0.1, and a scripted server for answers a gateway
// should not give (a stale transaction, another unit id), with no window. The same requests
// and answers as on a serial line, the device's function 20 included; the gateway's own
// exceptions named; one request in flight at a time; a lost connection said once, with the
// next request connecting again; what Modbus TCP cannot carry refused with its reason.
#include "PortTestKit.h"
#include "MasterOnSim.h"
#include "MbtcpGateway.h"
#include "Simulator.h"
#include "device/GatewayErrors.h"
#include "device/MeasuredValues.h"
#include "platform/Conversions.h"
#include "platform/SerialDevices.h"
#include "platform/TComPort.h"
#include "port/IndicatorFrame.h"
#include "port/MbapFrame.h"
#include "port/MbtcpLink.h"
#include "port/ModbusMaster.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <memory>

namespace {
// An ADU as a server sends it: `transaction`, protocol 0, the unit id and the PDU.
QByteArray adu(uint16_t transaction, uint8_t unit, const QByteArray& pdu) {
    QByteArray a;
    a.append(char(transaction >> 8)).append(char(transaction & 0xFF)).append('\0').append('\0');
    a.append(char((pdu.size() + 1) >> 8)).append(char((pdu.size() + 1) & 0xFF)).append(char(unit));
    return a + pdu;
}
uint16_t transactionOf(const QByteArray& a) { return uint16_t(uint8_t(a[0]) << 8 | uint8_t(a[1])); }
// The PDU of a function-3 answer of one register holding `value`.
QByteArray oneRegister(uint16_t value) {
    return QByteArray::fromHex("0302") + char(value >> 8) + char(value & 0xFF);
}
} // namespace

class TestMbtcp : public QObject {
    Q_OBJECT

    std::unique_ptr<sim::Simulator> sim;
    std::unique_ptr<sim::MbtcpGateway> gateway;
    std::unique_ptr<ModbusMaster> m;

    void masterOn(const QString& url) {
        m = std::make_unique<ModbusMaster>([url](int) { return url; });
        m->setAnswerTimeout(kTimeoutMs);
        m->Port().setConnectLimit(500);
    }
    Outcome readValues(uint8_t address = 1) {
        TInquiry q = measuredValues();
        q.Address = address;
        return Exchange(*m, [&](ReplyHandler h) { return m->SendInquiry(q, std::move(h)); });
    }

  private slots:
    void init() {
        sim = StillSim();
        sim->addDevice(3);
        sim->setAddressFault(3, *sim::Fault::parse(QStringLiteral("drop")));
        gateway = std::make_unique<sim::MbtcpGateway>();
        gateway->setAnswerWait(150); // shorter than the master's wait: its 0x0B comes in time
        gateway->setNoPath({9});
        QString error;
        QVERIFY2(gateway->start(sim->devicePath(), 0, QHostAddress::LocalHost, &error), qPrintable(error));
        masterOn(gateway->url());
    }
    void cleanup() {
        m.reset();
        gateway.reset();
        sim.reset();
    }

    void requestsAndAnswersAsOnTheLine() {
        QVERIFY(!m->Port().setsLine());
        sim->device().setMeasured(25, 49.5f);
        QSignalSpy sent(m.get(), &ModbusMaster::frameSent);
        const Outcome o = readValues();
        QVERIFY(o.ended && !o.timedOut);
        // The master sees the RTU frame the device sent, whatever the network carried.
        QCOMPARE(o.answer.size(), 121);
        QVERIFY(crcOk(o.answer));
        const auto reading = DecodeMeasured(answerData(o.answer));
        QVERIFY(reading);
        QCOMPARE(reading->values[25], 49.5f);
        // The request reached the device as an RTU frame to the unit id's address.
        QCOMPARE(sim->lastRequest(), sent.first().first().toByteArray());

        TInquiry w;
        w.Address = 1;
        w.StartRegister = reg::PulseOutput;
        w.WordValue = 4;
        const Outcome written = Exchange(*m, [&](ReplyHandler h) { return m->SendInquiryWrite06(w, std::move(h)); });
        QCOMPARE(written.answer.size(), 8);
        QCOMPARE(sim->device().word(reg::PulseOutput), uint16_t(4));

        // The device's function 20 goes through as any function.
        TInquiry p;
        p.Address = 1;
        p.FileNumber = reg::Profile30min;
        p.RecordNumber = 0;
        p.RecordLength = 1;
        p.AnswerLength = 7 + 18;
        const Outcome profile = Exchange(*m, [&](ReplyHandler h) { return m->SendInquiryRead20(p, std::move(h)); });
        QVERIFY(!profile.timedOut);
        QCOMPARE(profile.answer.size(), 25);
        QCOMPARE(uint8_t(profile.answer[1]), uint8_t(0x14));

        // Each request its own transaction, on one connection.
        QCOMPARE(gateway->transactions(), (QList<int>{1, 2, 3}));
        QCOMPARE(gateway->connectionsAccepted(), 1);
    }

    void exceptionAnswers_data() {
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("the device refuses") << 1 << 3000 << 2 << "Адрес данных указанный в запросе недоступен";
        QTest::newRow("no path to the unit") << 9 << 0 << 0x0A << "шлюз: нет пути к устройству";
        QTest::newRow("the device is silent") << 3 << 0 << 0x0B << "шлюз: устройство не ответило";
    }
    void exceptionAnswers() {
        QFETCH(int, address);
        QFETCH(int, start);
        QFETCH(int, code);
        QFETCH(QString, text);
        TInquiry q;
        q.Address = address;
        q.StartRegister = uint16_t(start);
        q.RegisterCount = 1;
        q.AnswerLength = 7;
        ReplyStatus status = ReplyStatus::Answered;
        const Outcome o = Exchange(*m, [&](ReplyHandler h) {
            return m->SendInquiry(q, [&, h](const ModbusReply& r) {
                status = r.status;
                h(r);
            });
        });
        QVERIFY(o.ended);
        QVERIFY(!o.timedOut);
        QCOMPARE(status, ReplyStatus::Exception);
        QCOMPARE(o.exception, code);
        QCOMPARE(ExceptionText(m->Port(), uint8_t(code)).value_or(QString()), text);
    }

    void gatewayCodesAreNamedOnlyThroughModbusTcp() {
        // Through a serial port or a transparent gateway the codes keep the device's texts.
        ModbusMaster serial([](int) { return QStringLiteral("/dev/ttyS0"); });
        ModbusMaster transparent([](int) { return QStringLiteral("tcp://192.0.2.1:4001"); });
        for (ModbusMaster* other : {&serial, &transparent}) {
            QCOMPARE(*ExceptionText(other->Port(), 0x0A), QStringLiteral("MB_EX_GATEWAY_PATH_FAILED"));
            QCOMPARE(*ExceptionText(other->Port(), 0x0B), QStringLiteral("MB_EX_GATEWAY_TGT_FAILED"));
        }
    }

    void staleAnswerFromTheGatewayIsDropped() {
        // The gateway is late with an answer: the master's time-out ends the request, and the
        // late answer comes right before the answer to the next one. It belongs to the
        // earlier transaction: dropped, shown as ignored, and the new request gets its own.
        m->setAnswerTimeout(200);
        sim->device().setMeasured(25, 10.5f);
        gateway->holdNextAnswer();
        QVERIFY(readValues().timedOut);
        sim->device().setMeasured(25, 20.5f);
        QSignalSpy ignored(m.get(), &ModbusMaster::frameIgnored);
        const Outcome o = readValues();
        QVERIFY(!o.timedOut);
        const auto reading = DecodeMeasured(answerData(o.answer));
        QVERIFY(reading);
        QCOMPARE(reading->values[25], 20.5f);
        QCOMPARE(ignored.size(), 1);
        const QByteArray stale = ignored.first().first().toByteArray();
        QCOMPARE(stale.size(), 7 + 118); // the ADU as it came: header and PDU
        QCOMPARE(transactionOf(stale), uint16_t(1));
        QCOMPARE(gateway->transactions(), (QList<int>{1, 2}));
        QCOMPARE(gateway->requestsWhileBusy(), 0);
    }

    void answerCountsOnlyWithItsTransactionUnitAndFunction() {
        // A server that answers what a gateway should not: for the second request first the
        // answer with the first request's id, then one from another unit id, one with another
        // function, and last the answer itself. Only the last counts.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QList<QByteArray> requests;
        QPointer<QTcpSocket> client;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            client = server.nextPendingConnection();
            connect(client, &QTcpSocket::readyRead, this, [&] {
                const QByteArray rq = client->readAll();
                requests << rq;
                const uint16_t id = transactionOf(rq);
                if (requests.size() == 1) return; // no answer to the first
                client->write(adu(uint16_t(id - 1), 1, oneRegister(111)));
                client->write(adu(id, 2, oneRegister(222)));
                client->write(adu(id, 1, QByteArray::fromHex("0402") + QByteArray(2, '\x01')));
                client->write(adu(id, 1, oneRegister(444)));
            });
        });
        masterOn(ModbusTcpGatewayUrl(QStringLiteral("127.0.0.1"), server.serverPort()));
        m->setAnswerTimeout(200);
        QVERIFY(ReadRegisters(*m, 512, 1).timedOut);
        QSignalSpy ignored(m.get(), &ModbusMaster::frameIgnored);
        const Outcome o = ReadRegisters(*m, 512, 1);
        QVERIFY(!o.timedOut);
        QCOMPARE(o.answer, QByteArray::fromHex("01030201bc") + o.answer.right(2));
        QVERIFY(crcOk(o.answer));
        QCOMPARE(ignored.size(), 3);
        // The requests as the network carried them: the MBAP header, the unit id, the PDU.
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0], QByteArray::fromHex("000100000006010302000001"));
        QCOMPARE(requests[1], QByteArray::fromHex("000200000006010302000001"));
    }

    void connectionLossIsSaidOnceAndTheNextRequestConnects() {
        QVERIFY(!readValues().timedOut);
        // The gateway goes away while an answer is awaited (the device behind it is silent
        // and the gateway waits longer than the master).
        gateway->setAnswerWait(1000);
        m->setAnswerTimeout(3000);
        QSignalSpy failed(m.get(), &ModbusMaster::portFailed);
        bool replied = false;
        ReplyStatus status = ReplyStatus::Answered;
        TInquiry q = measuredValues();
        q.Address = 3;
        QVERIFY(m->SendInquiry(q, [&](const ModbusReply& r) {
            replied = true;
            status = r.status;
        }));
        QTRY_VERIFY(gateway->clientConnected());
        QTest::qWait(100);
        gateway->closeClients();
        QTRY_VERIFY_WITH_TIMEOUT(replied, 2000);
        QCOMPARE(status, ReplyStatus::PortFailed);
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().value<PortFailure>(), PortFailure::Lost);
        QCOMPARE(m->Port().failure(), TComPort::Failure::Closed);
        const QString text = PortFailureText(m->Port(), NextRequest::Follows, QStringLiteral("Шкаф 3"));
        QVERIFY2(text.contains(QStringLiteral("«Шкаф 3» (%1)").arg(gateway->url())) &&
                     text.contains(QStringLiteral("при следующем запросе")),
                 qPrintable(text));
        // The next request connects again by itself (and is answered once the gateway has
        // given up on the silent device).
        QCOMPARE(readValues().answer.size(), 121);
        QCOMPARE(gateway->connectionsAccepted(), 2);
        QCOMPARE(failed.size(), 1);

        // Nothing listens: refused, with the gateway's address.
        gateway->stopListening();
        m->Port().close();
        QVERIFY(readValues().answer.isEmpty());
        QCOMPARE(m->Port().failure(), TComPort::Failure::Refused);
        QVERIFY(PortFailureText(m->Port()).contains(gateway->url()));
    }

    void whatModbusTcpCannotCarryIsRefused() {
        uint8_t rq[kIndicatorReadLength];
        BuildIndicatorRead(rq);
        QSignalSpy sent(m.get(), &ModbusMaster::frameSent);
        QString said;
        try {
            m->SendIndicatorFrame(12, rq, kIndicatorReadLength, kIndicatorFrameLength);
        } catch (const EError& e) {
            said = e.message();
        }
        QVERIFY2(said.contains(QStringLiteral("Внешний индикатор недоступен через шлюз Modbus TCP")) &&
                     said.contains(gateway->url()),
                 qPrintable(said));
        QCOMPARE(sent.size(), 0);
        QVERIFY(ModbusTcpRefusal(m->Port(), NotModbus::InfoStream)
                    .startsWith(QStringLiteral("Информационный поток недоступен через шлюз Modbus TCP")));
        // A transparent gateway carries both.
        ModbusMaster transparent([](int) { return QStringLiteral("tcp://192.0.2.1:4001"); });
        QVERIFY(ModbusTcpRefusal(transparent.Port(), NotModbus::InfoStream).isEmpty());
        QVERIFY(ModbusTcpRefusal(transparent.Port(), NotModbus::IndicatorFrames).isEmpty());
    }

    void replacedRequestWaitsForTheAnswerInFlight() {
        // An owner's request replaces its unanswered one: through Modbus TCP the new one goes
        // out only after the earlier answer came (and was dropped), never beside it.
        const ModbusMaster::OwnerId owner = m->newOwner();
        int replies = 0, givenUp = 0;
        QByteArray answer;
        const auto handler = [&](const ModbusReply& r) {
            if (r.abandoned()) return void(++givenUp); // the replaced one, told at once
            ++replies;
            answer = r.frame;
        };
        QVERIFY(!readValues().timedOut); // connected
        sim->device().setMeasured(25, 30.5f);
        m->setSendingOwner(owner);
        QVERIFY(m->SendInquiry(measuredValues(), handler));
        m->setSendingOwner(owner);
        QVERIFY(ReadRegistersRequest(*m, handler));
        QCOMPARE(givenUp, 1);
        QTRY_COMPARE_WITH_TIMEOUT(replies, 1, 3000);
        QCOMPARE(answer.size(), 7); // the replacing request's answer
        QCOMPARE(gateway->transactions(), (QList<int>{1, 2, 3}));
        QCOMPARE(sim->requestCount(), 3);
        QCOMPARE(gateway->requestsWhileBusy(), 0);
        QTest::qWait(100);
        QCOMPARE(replies, 1);
    }

  private:
    static bool ReadRegistersRequest(ModbusMaster& m, ReplyHandler h) {
        TInquiry q;
        q.Address = 1;
        q.StartRegister = 512;
        q.RegisterCount = 1;
        q.AnswerLength = 7;
        return m.SendInquiry(q, std::move(h));
    }
};

QTEST_MAIN(TestMbtcp)
#include "tst_mbtcp.moc"
