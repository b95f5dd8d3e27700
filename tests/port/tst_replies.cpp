// The Modbus master's queue, owners and replies with no window at all, against the simulated
// transducer on a pseudo-terminal with a short time-out: a request sent while another is
// awaited waits its turn and keeps the line's silence, each sender gets its own reply once,
// also when its request is abandoned, its port fails or its handler throws.
// This program links the core library only: no widget can take part.
#include "PortTestKit.h"
#include "Simulator.h"
#include "platform/Conversions.h"
#include "platform/TComPort.h"
#include "port/LineTiming.h"
#include "port/ModbusMaster.h"
#include "port/RequestOwner.h"
#include "device/RegisterData.h"
#include "device/Registers.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

class TestReplies : public QObject, MasterOnSimTest {
    Q_OBJECT

private slots:
    void init() { startLine(); }
    void cleanup() { stopLine(); }

    void eachReplyGoesToItsSender_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code");
        QTest::newRow("answer") << QString() << int(ReplyStatus::Answered) << 0;
        QTest::newRow("exception 3") << "exc:3" << int(ReplyStatus::Exception) << 3;
        QTest::newRow("no answer") << "drop" << int(ReplyStatus::NoAnswer) << 0;
    }
    void eachReplyGoesToItsSender() {
        // Two requests: the second is sent while the first is awaited. It waits its turn,
        // goes out whole after the first exchange ended, and each sender gets one reply,
        // its own.
        QFETCH(QString, fault);
        QFETCH(int, status);
        QFETCH(int, code);
        sim->device().setMeasured(0, 42.0f);
        if (!fault.isEmpty()) sim->queueFault(*sim::Fault::parse(fault));
        QList<ModbusReply> first, second;
        QSignalSpy sent(m.get(), &ModbusMaster::frameSent);
        QVERIFY(m->SendInquiry(measuredValues(1), [&](const ModbusReply& r) { first << r; }));
        TInquiry version = measuredValues(2);
        version.StartRegister = reg::MainParams;
        version.RegisterCount = 1;
        version.AnswerLength = 7;
        QVERIFY(m->SendInquiry(version, [&](const ModbusReply& r) { second << r; }));
        QCOMPARE(sent.count(), 1); // the second waits
        QCOMPARE(m->waitingRequests(), 1);
        QCOMPARE(m->inquiryKind(), uint8_t(1)); // the one on the line keeps its name
        QTRY_COMPARE(second.size(), 1);
        QCOMPARE(first.size(), 1);
        QCOMPARE(int(first[0].status), status);
        QCOMPARE(first[0].kind, uint8_t(1));
        QCOMPARE(int(first[0].exceptionCode), code);
        if (first[0].answered()) {
            QCOMPARE(first[0].frame.size(), 121);
            bool noInfo = true;
            QCOMPARE(RegisterFloat(first[0].data(), 0, noInfo), 42.0f);
        }
        QVERIFY(second[0].answered());
        QCOMPARE(second[0].kind, uint8_t(2));
        QCOMPARE(second[0].frame.size(), 7);
        QCOMPARE(sent.count(), 2);
        QCOMPARE(sent[1][0].toByteArray().left(6), QByteArray::fromHex("010302000001"));
        QCOMPARE(sim->requestCount(), 2);
        QCOMPARE(m->statistics().inquiries, uint16_t(2)); // counted when each went out
        QTest::qWait(50);
        QCOMPARE(first.size() + second.size(), 2);
    }

    void waitingRequestKeepsTheSilence() {
        // A request that waited goes out no sooner than 3.5 characters after the answer
        // before it (1200 baud: 29.2 ms).
        QVERIFY(m->Port().setBaud(1200));
        QElapsedTimer clock;
        clock.start();
        qint64 answered = -1, asked = -1;
        connect(sim.get(), &sim::Simulator::answerSent, this, [&] {
            if (answered < 0) answered = clock.nsecsElapsed();
        });
        connect(sim.get(), &sim::Simulator::requestReceived, this, [&] {
            if (answered >= 0) asked = clock.nsecsElapsed();
        });
        bool second = false;
        QVERIFY(m->SendInquiry(measuredValues(1), [](const ModbusReply&) {}));
        QVERIFY(m->SendInquiry(measuredValues(2), [&](const ModbusReply& r) { second = r.answered(); }));
        QTRY_VERIFY(second);
        QVERIFY(asked > answered);
        QVERIFY2(asked - answered >= qint64(SilenceMs(1200, false) * 1e6), qPrintable(QString::number(asked - answered)));
    }

    void ownWaitAndCrcErrorsInTheReply() {
        // A request's own wait holds for it alone; a bad CRC before the time-out is counted
        // in its reply.
        sim->queueFault(*sim::Fault::parse(QStringLiteral("crc")));
        TInquiry q = measuredValues(4);
        q.AnswerWait = kTimeoutMs * 2;
        QList<ModbusReply> replies;
        QVERIFY(m->SendInquiry(q, [&](const ModbusReply& r) { replies << r; }));
        QCOMPARE(m->answerWait(), kTimeoutMs * 2);
        QTRY_COMPARE_WITH_TIMEOUT(replies.size(), 1, 3000);
        const ModbusReply& reply = replies[0];
        QCOMPARE(int(reply.status), int(ReplyStatus::NoAnswer));
        QCOMPARE(reply.crcErrors, 1);
        QCOMPARE(m->answerWait(), kTimeoutMs);
        bool answered = false;
        QVERIFY(m->SendInquiry(measuredValues(), [&](const ModbusReply& r) { answered = r.answered(); }));
        QCOMPARE(m->answerWait(), kTimeoutMs);
        QTRY_VERIFY(answered);
    }

    // An owner holds one request: its next one replaces the waiting one in place, or the
    // unanswered one on the line at once (the time-out counted from the earlier send); a
    // drop takes both back without a reply. Another owner's request waits its turn.
    void ownersReplaceAndDropTheirOwnRequests() {
        m->setAnswerTimeout(3000);
        RequestOwner poll(*m), sequence(*m);
        QList<int> replies; // the kind of each reply, in order; negative when given up
        const auto replied = [&](const ModbusReply& r) {
            QVERIFY(r.answered() || r.abandoned());
            replies << r.kind * (r.answered() ? 1 : -1);
        };
        QSignalSpy sent(m.get(), &ModbusMaster::frameSent);
        sim->setAnswering(false);
        QVERIFY(sequence.send(&ModbusMaster::SendInquiry, measuredValues(1), replied));
        QTRY_COMPARE(sim->requestCount(), 1);
        QVERIFY(poll.send(&ModbusMaster::SendInquiry, measuredValues(2), replied));
        QVERIFY(poll.send(&ModbusMaster::SendInquiry, measuredValues(3), replied)); // replaces 2 in place
        QCOMPARE(m->waitingRequests(), 1);
        QVERIFY(poll.pending() && sequence.pending());
        QTest::qWait(100);
        sim->setAnswering(true);
        QElapsedTimer replaced;
        replaced.start();
        QVERIFY(sequence.send(&ModbusMaster::SendInquiry, measuredValues(4), replied)); // on the line at once
        QCOMPARE(sent.count(), 2);
        QCOMPARE(m->inquiryKind(), uint8_t(4));
        // Each replaced request is told so at once: 2 when 3 took its place, 1 when 4 did.
        QCOMPARE(replies, (QList<int>{-2, -1}));
        QTRY_COMPARE(replies, (QList<int>{-2, -1, 4, 3}));
        QVERIFY(replaced.elapsed() < 2000);
        QCOMPARE(m->statistics().noAnswers, uint16_t(0));

        // Dropped: the waiting one never goes out; each is told it was given up, at once.
        replies.clear();
        sim->setAnswering(false);
        QVERIFY(sequence.send(&ModbusMaster::SendInquiry, measuredValues(5), replied));
        QVERIFY(poll.send(&ModbusMaster::SendInquiry, measuredValues(6), replied));
        poll.drop();
        QCOMPARE(m->waitingRequests(), 0);
        sequence.drop();
        QVERIFY(!m->AwaitingAnswer() && !sequence.pending());
        QCOMPARE(replies, (QList<int>{-6, -5}));
        QTest::qWait(200);
        QCOMPARE(replies, (QList<int>{-6, -5}));
        QCOMPARE(sim->requestCount(), 4); // 1, 4, 3 and 5
    }

    // A replacement that asks for a wait of its own (a store after an unanswered poll) gets
    // it, counted from its send.
    void replacementWithItsOwnWait() {
        m->setAnswerTimeout(3000);
        RequestOwner sequence(*m);
        sim->setAnswering(false);
        QVERIFY(sequence.send(&ModbusMaster::SendInquiry, measuredValues(1), {}));
        QTRY_COMPARE(sim->requestCount(), 1);
        TInquiry store = measuredValues(37);
        store.AnswerWait = 5000;
        QVERIFY(sequence.send(&ModbusMaster::SendInquiry, store, {}));
        QCOMPARE(m->answerWait(), 5000);
        QVERIFY(m->answerTimerRunning());
        sequence.drop();
    }

    // Another owner's request does not wait behind an answer that is overdue on a serial
    // line: the one on the line ends as unanswered and the waiting one goes out. The
    // device's function 20 is given its whole time-out.
    void overdueAnswerDoesNotHoldUpAnotherOwner_data() {
        QTest::addColumn<bool>("profile");
        QTest::newRow("function 3") << false;
        QTest::newRow("function 20") << true;
    }
    void overdueAnswerDoesNotHoldUpAnotherOwner() {
        QFETCH(bool, profile);
        m->setAnswerTimeout(3000);
        RequestOwner page(*m), chain(*m);
        QList<ModbusReply> first, second;
        sim->queueFault(*sim::Fault::parse("drop"));
        TInquiry q = measuredValues(1);
        if (profile) {
            q.FileNumber = 10;
            q.RecordNumber = 1;
            q.RecordLength = 1;
            q.AnswerLength = 25;
        }
        QElapsedTimer clock;
        clock.start();
        QVERIFY(page.send(profile ? &ModbusMaster::SendInquiryRead20 : &ModbusMaster::SendInquiry, q,
                          [&](const ModbusReply& r) { first << r; }));
        QVERIFY(chain.send(&ModbusMaster::SendInquiry, measuredValues(2), [&](const ModbusReply& r) { second << r; }));
        QTRY_COMPARE_WITH_TIMEOUT(second.size(), 1, 5000);
        QCOMPARE(first.size(), 1);
        QCOMPARE(int(first[0].status), int(ReplyStatus::NoAnswer));
        QVERIFY(second[0].answered());
        QCOMPARE(m->statistics().noAnswers, uint16_t(1));
        const qint64 limit = ModbusMaster::kOverdueMarginMs + 300; // the margin and the frames at 9600
        if (profile) QVERIFY2(clock.elapsed() >= 2900, qPrintable(QString::number(clock.elapsed())));
        else QVERIFY2(clock.elapsed() < limit + 500, qPrintable(QString::number(clock.elapsed())));
    }

    // A read of no registers, or of more than a frame can carry, never leaves.
    void readOfNoRegistersIsRefused() {
        TInquiry q = measuredValues(1);
        q.RegisterCount = 0;
        QVERIFY_THROWS_EXCEPTION(EError, m->SendInquiry(q, {}));
        q.RegisterCount = 126;
        QVERIFY_THROWS_EXCEPTION(EError, m->SendInquiryTun(q, {}));
        QTest::qWait(50);
        QCOMPARE(sim->requestCount(), 0);
        QVERIFY(!m->AwaitingAnswer());
    }

    void abandonedRequestIsToldAndTheNextGoesOut() {
        sim->setAnswering(false);
        QList<ModbusReply> first;
        ModbusReply second;
        QVERIFY(m->SendInquiry(measuredValues(1), [&](const ModbusReply& r) { first << r; }));
        QVERIFY(m->SendInquiry(measuredValues(2), [&](const ModbusReply& r) { second = r; }));
        QTRY_COMPARE(sim->requestCount(), 1);
        sim->setAnswering(true);
        m->AbandonExchange();
        // Its sender hears of it at once, and only that it was given up.
        QCOMPARE(first.size(), 1);
        QVERIFY(first[0].abandoned());
        QCOMPARE(first[0].kind, uint8_t(1));
        QVERIFY(first[0].frame.isEmpty());
        // The waiting one goes out once a prompt answer to the first would have passed: the
        // two never meet on the bus.
        QCOMPARE(m->waitingRequests(), 1);
        QTRY_COMPARE(m->waitingRequests(), 0);
        QCOMPARE(m->inquiryKind(), uint8_t(2));
        QTRY_VERIFY(second.answered());
        QCOMPARE(second.kind, uint8_t(2));
        QTest::qWait(kTimeoutMs + 100);
        QCOMPARE(first.size(), 1);
    }

    void waitingRequestsFailWithTheirPort() {
        // The port goes away while a request waits: the one on the line ends with the port
        // (no missing answer of the device), the waiting ones cannot go out, and each sender
        // hears of it once.
        sim->setAnswering(false);
        QList<ReplyStatus> seen;
        QSignalSpy failed(m.get(), &ModbusMaster::portFailed);
        QVERIFY(m->SendInquiry(measuredValues(1), [&](const ModbusReply& r) { seen << r.status; }));
        QVERIFY(m->SendInquiry(measuredValues(2), [&](const ModbusReply& r) { seen << r.status; }));
        QVERIFY(m->SendInquiry(measuredValues(3), [&](const ModbusReply& r) { seen << r.status; }));
        QTRY_COMPARE(sim->requestCount(), 1);
        sim.reset(); // the terminal closes
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 3, 3000);
        QCOMPARE(seen, (QList<ReplyStatus>{ReplyStatus::PortFailed, ReplyStatus::PortFailed, ReplyStatus::PortFailed}));
        QCOMPARE(m->statistics().noAnswers, uint16_t(0));
        QVERIFY(failed.count() >= 1);
        QCOMPARE(m->waitingRequests(), 0);
        QCOMPARE(m->state(), ExchangeState::Idle);
    }

    void failingHandlerGoesToTheGuard() {
        // What escapes a reply handler goes to the guard the window set; the exchange still
        // ends, and the next request goes out.
        QStringList reported;
        m->setHandlerGuard([&](const std::function<void()>& handler) {
            try {
                handler();
            } catch (const EError& e) {
                reported << e.message();
            }
        });
        QSignalSpy ended(m.get(), &ModbusMaster::exchangeEnded);
        QVERIFY(m->SendInquiry(measuredValues(), [](const ModbusReply&) { throw EError(QStringLiteral("no address")); }));
        bool second = false;
        QVERIFY(m->SendInquiry(measuredValues(), [&](const ModbusReply& r) { second = r.answered(); }));
        QTRY_VERIFY(second);
        QCOMPARE(reported, QStringList{QStringLiteral("no address")});
        QCOMPARE(ended.count(), 2);
    }
};

QTEST_GUILESS_MAIN(TestReplies)
#include "tst_replies.moc"
