// The Modbus master with no window at all, against the simulated transducer on a
// pseudo-terminal, through the fault cases of the request cycle, with a short time-out.
// This program links the core library only: no widget can take part.
#include "PortTestKit.h"
#include "Simulator.h"
#include "platform/Cp1251.h"
#include "platform/Conversions.h"
#include "platform/TComPort.h"
#include "platform/TTimer.h"
#include "port/LineTiming.h"
#include "port/ModbusMaster.h"
#include "device/RegisterData.h"
#include "device/Registers.h"
#include "device/RequestKinds.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {
// How one exchange ended, in the order of the master's signals.
struct Outcomes {
    // Each signal of one exchange adds a single word, so the test can compare its whole path as
    // one list; the "answered" entry from the reply handler falls between the signals, which shows
    // when the handler runs.
    QStringList seen;
    // Connected with no context object, so the lambdas stay connected as long as the master
    // exists; exceptionAnswer records the request's kind and the exception code, timedOut only the
    // kind.
    explicit Outcomes(ModbusMaster& m) {
        QObject::connect(&m, &ModbusMaster::frameReceived, [this] { seen << "received"; });
        QObject::connect(&m, &ModbusMaster::crcError, [this] { seen << "crc"; });
        QObject::connect(&m, &ModbusMaster::answerAccepted, [this] { seen << "accepted"; });
        QObject::connect(&m, &ModbusMaster::exceptionAnswer,
                         [this](uint8_t k, uint8_t code) { seen << QStringLiteral("exception %1/%2").arg(k).arg(code); });
        QObject::connect(&m, &ModbusMaster::answerHandled, [this] { seen << "handled"; });
        QObject::connect(&m, &ModbusMaster::timedOut, [this](uint8_t k) { seen << QStringLiteral("timeout %1").arg(k); });
        QObject::connect(&m, &ModbusMaster::exchangeEnded, [this] { seen << "ended"; });
    }
    // The sender's handler: it has the answer, and only the answer, in its place.
    ReplyHandler reply() {
        // Only an answered reply is logged, so a time-out or an exception leaves no "answered"
        // entry, and the expected lists for those cases have none.
        return [this](const ModbusReply& r) {
            if (r.answered()) seen << QStringLiteral("answered %1").arg(r.kind);
        };
    }
};
} // namespace

class TestMaster : public QObject, MasterOnSimTest {
    Q_OBJECT

private slots:
    // init and cleanup run around every test function, so each test starts from startLine and ends
    // with stopLine.
    void init() { startLine(); }
    void cleanup() { stopLine(); }

    // The value 308.5 set at measured index 0 must come back decoded from the raw answer, which
    // proves the whole path from the simulator's register to RegisterFloat.
    void answeredExchange() {
        sim->device().setMeasured(0, 308.5f);
        Outcomes out(*m);
        QSignalSpy sent(m.get(), &ModbusMaster::frameSent);
        QSignalSpy received(m.get(), &ModbusMaster::frameReceived);
        QVERIFY(m->SendInquiry(measuredValues(), out.reply()));
        // The eight-byte Modbus read from address 1, function 3, starting at register 0 for 0x3A =
        // 58 registers, then its CRC.
        QCOMPARE(sent[0][0].toByteArray(), QByteArray::fromHex("01030000003AC5D9"));
        // Right after the send returns, the master is already awaiting the answer and has counted
        // the inquiry, before any answer arrives.
        QCOMPARE(m->state(), ExchangeState::AwaitingAnswer);
        QCOMPARE(m->statistics().inquiries, uint16_t(1));
        QTRY_COMPARE(m->state(), ExchangeState::Idle);
        // The handler runs after the frame is accepted and before "handled", and "ended" always
        // comes last.
        QCOMPARE(out.seen, (QStringList{"received", "accepted", "answered 0", "handled", "ended"}));
        bool noInfo = true;
        QCOMPARE(received.count(), 1);
        // noInfo starts true and must be cleared, so a decoded 308.5 that still carried the flag
        // would fail here.
        QCOMPARE(RegisterFloat(answerData(received[0][0].toByteArray()), 0, noInfo), 308.5f);
        QVERIFY(!noInfo);
        QVERIFY(!m->answerTimerRunning());
    }

    // Each row gives a simulator fault, the expected signal order and the CRC-error and no-answer
    // counts; a frame with a bad CRC, or noise in front of one, is received and reported but does
    // not end the exchange, so the time-out still follows and both counters reach 1.
    void faults_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("seen");
        QTest::addColumn<int>("crcErrors");
        QTest::addColumn<int>("timeouts");
        const QStringList answered{"received", "accepted", "answered 7", "handled", "ended"};
        const QStringList timeout{"timeout 7", "ended"};
        QTest::newRow("no answer") << "drop" << timeout << 0 << 1;
        QTest::newRow("bad CRC, then the time-out")
            << "crc" << QStringList{"received", "crc"} + timeout << 1 << 1;
        // An exception ends the exchange without "handled" or a time-out; code 200 takes the same
        // path as code 2.
        QTest::newRow("exception 2") << "exc:2" << QStringList{"received", "accepted", "exception 7/2", "ended"} << 0 << 0;
        QTest::newRow("exception 200, no text of its own") << "exc:200" << QStringList{"received", "accepted", "exception 7/200", "ended"} << 0 << 0;
        // An answer in pieces with pauses between them still assembles into one accepted frame.
        QTest::newRow("split in three") << "split:40,41:30" << answered << 0 << 0;
        QTest::newRow("byte by byte at the start") << "split:1,1,1:20" << answered << 0 << 0;
        QTest::newRow("noise before") << "noise:3" << QStringList{"received", "crc"} + timeout << 1 << 1;
        // An answer from another address has no effect at all.
        QTest::newRow("another address") << "other" << timeout << 0 << 1;
        // An answer arriving 200 ms after the time-out looks like plain silence here; what becomes
        // of it is checked in lateAnswerIsNotTheNextOnesAnswer.
        QTest::newRow("late, after the time-out") << QStringLiteral("delay:%1").arg(kTimeoutMs + 200) << timeout << 0 << 1;
    }
    void faults() {
        QFETCH(QString, fault);
        QFETCH(QStringList, seen);
        QFETCH(int, crcErrors);
        QFETCH(int, timeouts);
        Outcomes out(*m);
        sim->queueFault(*sim::Fault::parse(fault));
        QVERIFY(m->SendInquiry(measuredValues(7), out.reply()));
        QTRY_VERIFY(out.seen.contains("ended"));
        QCOMPARE(out.seen, seen);
        QCOMPARE(m->state(), ExchangeState::Idle);
        QCOMPARE(int(m->statistics().crcErrors), crcErrors);
        QCOMPARE(int(m->statistics().noAnswers), timeouts);
        // Whatever fault ended the exchange, the time-out in force stays kTimeoutMs.
        QCOMPARE(m->answerWait(), kTimeoutMs);
        // The exchange is over: no second time-out follows.
        QVERIFY(!m->answerTimerRunning());
        // Waiting past one more time-out period proves the ended exchange counts no second
        // no-answer.
        QTest::qWait(kTimeoutMs + 100);
        QCOMPARE(int(m->statistics().noAnswers), timeouts);
    }

    // Each answer here has a correct CRC, so none counts as a CRC error; an answer that does not
    // fit its request, such as a wrong function, a wrong byte count, or an echo of another
    // register or count, is passed over and the exchange ends by time-out.
    void onlyAnswersThatFitTheRequest_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("answerLength");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("seen");
        const QStringList answered{"received", "accepted", "answered 0", "handled", "ended"};
        const QStringList refused{"received", "accepted", "exception 0/2", "ended"};
        const QStringList timeout{"timeout 0", "ended"};
        const QByteArray read58 = sim::WithCrc(QByteArray::fromHex("01030000003A"));
        const QByteArray read1 = sim::WithCrc(QByteArray::fromHex("010302100001"));
        const QByteArray write6 = sim::WithCrc(QByteArray::fromHex("010602FE0002"));
        const QByteArray write16 = sim::WithCrc(QByteArray::fromHex("01100400000306000300190" "01C"));
        const QByteArray indicator = sim::WithCrc(QByteArray::fromHex("0300F0"));
        auto crc = [](const char* hex) { return sim::WithCrc(QByteArray::fromHex(hex)); };
        // 0x80 is not 0x83, the exception form of function 3, so even a well-formed refusal code
        // does not match the read.
        QTest::newRow("function 0x80 with code 0 to a read") << read58 << 121 << crc("018000") << timeout;
        QTest::newRow("function 0x80 with code 5 to a read") << read58 << 121 << crc("018005") << timeout;
        QTest::newRow("function 0 to a read") << read1 << 7 << crc("0100017104") << timeout;
        QTest::newRow("byte count of two registers to a read of one") << read1 << 7 << crc("01030400000000") << timeout;
        // A stray byte after a complete answer does not spoil the answer that came before it.
        QTest::newRow("answer, then a stray byte") << read1 << 7 << crc("0103020001") + char(0xFF) << answered;
        // 0x83 is function 3 with the high bit set, so this refusal fits the read.
        QTest::newRow("exception to a read") << read1 << 7 << crc("018302") << refused;
        QTest::newRow("echo of another register") << write6 << 8 << crc("010602FC0002") << timeout;
        QTest::newRow("echo") << write6 << 8 << write6 << answered;
        QTest::newRow("block written") << write16 << 8 << crc("011004000003") << answered;
        QTest::newRow("block written, another count") << write16 << 8 << crc("011004000006") << timeout;
        QTest::newRow("exception to the indicator's function 0") << indicator << 65 << crc("038002") << QStringList{"received", "accepted", "exception 0/2", "ended"};
    }
    void onlyAnswersThatFitTheRequest() {
        QFETCH(QByteArray, request);
        QFETCH(int, answerLength);
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, seen);
        // The simulator stays silent and takes the request's address, so the only answer is the
        // raw one sent below.
        sim->setAnswering(false);
        sim->device().setAddress(request[0]);
        Outcomes out(*m);
        QVERIFY(m->SendFrame(reinterpret_cast<const uint8_t*>(request.constData()), int(request.size()), answerLength, out.reply()));
        // The short wait lets the request go out before the answer arrives.
        QTest::qWait(30);
        sim->sendRaw(answer);
        QTRY_VERIFY(out.seen.contains("ended"));
        QCOMPARE(out.seen, seen);
        QCOMPARE(m->statistics().crcErrors, uint16_t(0));
    }

    void answerAfterAnotherStationsException_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("answerLength");
        QTest::addColumn<QByteArray>("answer");
        const QByteArray write6 = sim::WithCrc(QByteArray::fromHex("010602FE0002"));
        QTest::newRow("echo of a write") << write6 << 8 << write6;
        QTest::newRow("read in two parts") << sim::WithCrc(QByteArray::fromHex("010302100002")) << 9
                                           << sim::WithCrc(QByteArray::fromHex("01030400070008"));
    }
    void answerAfterAnotherStationsException() {
        // Another station's five-byte refusal is dropped; the answer that follows is whole.
        QFETCH(QByteArray, request);
        QFETCH(int, answerLength);
        QFETCH(QByteArray, answer);
        sim->setAnswering(false);
        Outcomes out(*m);
        QSignalSpy ignored(m.get(), &ModbusMaster::frameIgnored);
        QVERIFY(m->SendFrame(reinterpret_cast<const uint8_t*>(request.constData()), int(request.size()), answerLength, out.reply()));
        // A five-byte refusal from address 2, using the request's own function with the high bit
        // set, fits the request in form only; it must be dropped once without spoiling the real
        // answer.
        sim->sendRaw(sim::WithCrc(QByteArray(1, char(2)) + char(uint8_t(request[1]) | 0x80) + char(2)));
        QTRY_COMPARE(ignored.count(), 1);
        // The real answer arrives in two parts 50 ms apart, the first six bytes, then the rest.
        sim->sendRaw(answer.left(6));
        QTest::qWait(50);
        sim->sendRaw(answer.mid(6));
        QTRY_VERIFY(out.seen.contains("ended"));
        QCOMPARE(out.seen.join(' '), QString("received accepted answered 0 handled ended"));
        QCOMPARE(m->statistics().crcErrors, uint16_t(0));
    }

    void lateAnswerIsNotTheNextOnesAnswer() {
        sim->device().setMeasured(0, 100.0f);
        sim->queueFault(*sim::Fault::parse(QStringLiteral("delay:%1").arg(kTimeoutMs + 200)));
        QSignalSpy timedOut(m.get(), &ModbusMaster::timedOut);
        QVERIFY(m->SendInquiry(measuredValues(1)));
        QVERIFY(timedOut.wait(2000));
        sim->device().setMeasured(0, 200.0f);
        // 121 bytes: address, function and byte count, 116 data bytes for 58 registers, then the
        // two CRC bytes.
        QTRY_COMPARE(m->Port().inBuffer(), 121); // the late answer is there, unread
        ModbusReply reply;
        bool replied = false;
        QVERIFY(m->SendInquiry(measuredValues(2), [&](const ModbusReply& r) {
            reply = r;
            replied = true;
        }));
        // The second request must get its own answer, 200 with kind 2, not the late 100 waiting in
        // the buffer, and without a CRC error.
        QTRY_VERIFY_WITH_TIMEOUT(replied, 2000);
        QVERIFY(reply.answered());
        QCOMPARE(reply.kind, uint8_t(2));
        bool noInfo = false;
        QCOMPARE(RegisterFloat(reply.data(), 0, noInfo), 200.0f);
        QCOMPARE(m->statistics().crcErrors, uint16_t(0));
        QCOMPARE(m->statistics().noAnswers, uint16_t(1));
    }

    void sameNumberKeepsThePortOpen() {
        // Choosing a page sets the stored port again: what was received so far stays.
        TComPort& port = m->Port();
        QVERIFY(port.open());
        sim->sendRaw(QByteArray(60, 'x'));
        QTRY_COMPARE(port.inBuffer(), 60);
        // Setting the same port number, speed and parity again must neither reopen the port nor
        // drop the 60 bytes it already holds.
        QVERIFY(port.setPortNumber(port.portNumber()));
        QVERIFY(port.setBaud(9600));
        QVERIFY(port.setParity(0));
        QCOMPARE(port.inBuffer(), 60);
        QVERIFY(port.isOpen());
    }

    void exceptionInTwoParts() {
        Outcomes out(*m);
        sim->setAnswering(false);
        QVERIFY(m->SendInquiry(measuredValues(3), out.reply()));
        QTRY_COMPARE(sim->requestCount(), 1);
        const QByteArray e = sim::WithCrc(QByteArray::fromHex("018302"));
        // An exception frame is five bytes long; with only three of them in, nothing may be
        // reported yet.
        sim->sendRaw(e.left(3));
        QTest::qWait(50);
        QVERIFY(out.seen.isEmpty()); // three bytes: nothing is read yet
        sim->sendRaw(e.mid(3));
        QTRY_COMPARE(out.seen, (QStringList{"received", "accepted", "exception 3/2", "ended"}));
    }

    void lengthenedTimeOutFallsBack() {
        // An exchange may wait longer through the timer's interval; its end restores the
        // time-out in force.
        sim->setAnswering(false);
        // The answer wait is raised only after the send, for this exchange alone; it must last at
        // least the doubled wait, less 20 ms of tolerance, and then fall back to kTimeoutMs.
        QVERIFY(m->SendInquiryTun(measuredValues()));
        m->setAnswerWait(kTimeoutMs * 2);
        QElapsedTimer clock;
        clock.start();
        QSignalSpy timedOut(m.get(), &ModbusMaster::timedOut);
        QVERIFY(timedOut.wait(5000));
        QVERIFY(clock.elapsed() >= kTimeoutMs * 2 - 20);
        QCOMPARE(m->answerWait(), kTimeoutMs);
    }

    void sendFromInsideTheAnswerReachesTheDevice() {
        // The next request of a chain goes out while the answer is handled, before the
        // flush that ends it.
        QVERIFY(m->SendInquiry(measuredValues(), [&](const ModbusReply&) {
            // The chained read asks for 17 registers, so its answer length is 5 + 2 × 17 = 39
            // bytes.
            TInquiry q;
            q.Address = 1;
            q.StartRegister = reg::MainParams;
            q.RegisterCount = 17;
            q.AnswerLength = 39;
            q.Kind = 3;
            m->SendInquiryTun(q);
        }));
        QSignalSpy ended(m.get(), &ModbusMaster::exchangeEnded);
        // Both exchanges must end and both frames reach the simulator, the second a function-3
        // read for 0x11 = 17 registers.
        QTRY_COMPARE(ended.count(), 2);
        QCOMPARE(sim->requestCount(), 2);
        QCOMPARE(sim->lastRequest().left(6), QByteArray::fromHex("010302000011"));
        QCOMPARE(m->statistics().crcErrors, uint16_t(0));
    }

    void framesAreLogged() {
        // What an engineer on site turns on with QT_LOGGING_RULES.
        QLoggingCategory::setFilterRules(QStringLiteral("it4416.modbus.debug=true"));
        QTest::ignoreMessage(QtDebugMsg, "sent kind 0: 01 03 00 00 00 3a c5 d9");
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^received for kind 0 \\(answer\\): 01 03 74 "));
        QTest::ignoreMessage(QtDebugMsg, "sent kind 4: 01 03 00 00 00 3a c5 d9");
        QTest::ignoreMessage(QtDebugMsg, "no answer to kind 4");
        QVERIFY(m->SendInquiry(measuredValues()));
        QTRY_COMPARE(m->state(), ExchangeState::Idle);
        sim->setAnswering(false);
        QVERIFY(m->SendInquiry(measuredValues(4)));
        QTRY_COMPARE(m->state(), ExchangeState::Idle);
        // Resets the rules so later tests do not print every frame.
        QLoggingCategory::setFilterRules(QString());
    }

    void unusablePortSendsNothing() {
        // A master whose port name function returns a path that cannot open, so every send fails
        // before anything reaches the line.
        ModbusMaster dead([](int) { return QStringLiteral("/nonexistent/tty"); });
        QSignalSpy failed(&dead, &ModbusMaster::portFailed);
        QSignalSpy sent(&dead, &ModbusMaster::frameSent);
        QVERIFY(!dead.SendInquiry(measuredValues(5)));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed[0][0].value<PortFailure>(), PortFailure::Send);
        QCOMPARE(sent.count(), 0);
        QCOMPARE(dead.state(), ExchangeState::Idle);
        QVERIFY(!dead.answerTimerRunning());
        QCOMPARE(dead.statistics().inquiries, uint16_t(0));
        // The kind is stored before the port is tried, so it reads 5 even though nothing was sent.
        QCOMPARE(dead.inquiryKind(), uint8_t(5)); // set before the port was tried
        // Every sender says so when nothing went out.
        const uint16_t words[1] = {0};
        // One word of values with a count of one gives each write sender data to build its frame.
        TInquiry w = measuredValues();
        w.Values = words;
        w.RegisterCount = 1;
        QVERIFY(!dead.SendInquiryTun(w));
        QVERIFY(!dead.SendInquiryWrite06(w));
        QVERIFY(!dead.SendInquiryWrite16Long(w));
        QVERIFY(!dead.SendInquiryWrite16(w));
        QVERIFY(!dead.SendInquiryRead20(w));
        QCOMPARE(sent.count(), 0);
        // Six failed senders give six Send failures, one each, with no frame sent.
        QCOMPARE(failed.count(), 6);
    }

    void lossNoticedByARequestIsToldAsALoss() {
        // The device goes away and the next request finds it out (its write fails) before
        // the event loop has told the loss: the port stays closed with that reason, is told
        // lost once, and only a request after that tries the device again.
        TComPort& port = m->Port();
        QVERIFY(port.open());
        QSignalSpy failed(m.get(), &ModbusMaster::portFailed);
        sim->stop();
        const uint8_t bytes[2] = {1, 3};
        // The write fails right after the simulator stops, before the event loop has reported the
        // loss.
        QVERIFY(!port.write(bytes, 2));
        QSignalSpy sent(m.get(), &ModbusMaster::frameSent);
        QVERIFY(!m->SendInquiry(measuredValues())); // the next request, before the loss was told
        QCOMPARE(sent.count(), 0);
        QCOMPARE(port.failure(), TComPort::Failure::DeviceLost);
        // The loss is not reported synchronously by the failing request; it comes once, as Lost,
        // from the event loop.
        QCOMPARE(failed.count(), 0); // told once, as a loss, from the event loop
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed[0][0].value<PortFailure>(), PortFailure::Lost);
        QCOMPARE(port.failure(), TComPort::Failure::DeviceLost);
        // Opening again now fails for a different reason, the device being missing rather than
        // lost.
        QVERIFY(!port.open());
        QCOMPARE(port.failure(), TComPort::Failure::DeviceMissing);
        // The short wait shows the loss is not reported a second time.
        QTest::qWait(20);
        QCOMPARE(failed.count(), 1);
    }

    // Every sender puts the record's address into its frame, and only that one.
    void everySenderTakesTheRecordsAddress() {
        sim->device().setAddress(7);
        const uint16_t words[1] = {0};
        TInquiry q = measuredValues();
        q.Address = 7;
        q.Values = words;
        // Each sender is paired with its name, which becomes the failure message in QVERIFY2.
        const std::pair<const char*, SenderFunction> senders[] = {
            {"SendInquiry", &ModbusMaster::SendInquiry},
            {"SendInquiryTun", &ModbusMaster::SendInquiryTun},
            {"SendInquiryWrite06", &ModbusMaster::SendInquiryWrite06},
            {"SendInquiryWrite16Long", &ModbusMaster::SendInquiryWrite16Long},
            {"SendInquiryWrite16", &ModbusMaster::SendInquiryWrite16},
            {"SendInquiryRead20", &ModbusMaster::SendInquiryRead20},
        };
        for (const auto& [name, sender] : senders) {
            TInquiry w = q;
            // Only SendInquiryWrite16 is given a count of one, to match the single word in words;
            // the others keep the count measuredValues set.
            if (sender == &ModbusMaster::SendInquiryWrite16) w.RegisterCount = 1;
            QSignalSpy sent(m.get(), &ModbusMaster::frameSent);
            QVERIFY2((m.get()->*sender)(w, {}), name);
            QCOMPARE(sent.count(), 1);
            QVERIFY2(uint8_t(sent[0][0].toByteArray()[0]) == 7, name);
            // The next sender starts only once this exchange is over and the master is idle.
            QTRY_COMPARE(m->state(), ExchangeState::Idle);
        }
        // The device at 7 answers the read: no other address would have been answered.
        bool answered = false;
        // Only the device at address 7 exists, so an answered read proves the frame went to 7.
        QVERIFY(m->SendInquiryTun(q, [&](const ModbusReply& r) { answered = r.answered(); }));
        QTRY_COMPARE(m->state(), ExchangeState::Idle);
        QVERIFY(answered);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI application at all.
QTEST_GUILESS_MAIN(TestMaster)
#include "tst_master.moc"
