// The simulated transducer's clock, pulse output and external indicator, seen from the PC's
// side of the pseudo-terminal through the Modbus master with a short time-out.
#include "PortTestKit.h"
#include "Simulator.h"
#include "platform/TComPort.h"
#include "port/IndicatorFrame.h"
#include "port/ModbusMaster.h"
#include "device/RegisterData.h"
#include "device/Registers.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QtTest>
#include <array>
#include <cmath>
#include <memory>

// Test cases for the simulated clock, pulse output and external indicator. The class uses `m` and
// `sim` without declaring them, and each test runs on a fresh line: `init` opens it before the
// test and `cleanup` closes it after.
class TestSimDevices : public QObject, MasterOnSimTest {
    Q_OBJECT

    Outcome write06(uint16_t number, uint16_t value) {
        // Builds a single-register write to device address 1 and lets `Exchange` run it. The tests
        // read the returned `Outcome`: `ended`, `exception`, `answer`, `crcErrors` and `timedOut`.
        // An `exception` of -1 means the device did not refuse.
        TInquiry q;
        q.Address = 1;
        q.StartRegister = number;
        q.WordValue = value;
        return Exchange(*m, [&](ReplyHandler h) { return m->SendInquiryWrite06(q, std::move(h)); });
    }
    // The six words are written in the order seconds, minutes, hours, day, month, year, starting
    // at `reg::Clock`. `q.Values` is only a pointer to the caller's array, so that array must stay
    // alive for as long as the request may read it.
    Outcome writeClock(const std::array<uint16_t, 6>& words) {
        TInquiry q;
        q.Address = 1;
        q.StartRegister = reg::Clock;
        q.RegisterCount = 6;
        q.Values = words.data();
        q.Kind = 17;
        return Exchange(*m, [&](ReplyHandler h) { return m->SendInquiryWrite16(q, std::move(h)); });
    }
    // The seven clock words, or an empty list when the read failed.
    QList<uint16_t> readClock() {
        const Outcome o = ReadRegisters(*m, reg::Clock, 7);
        QList<uint16_t> w;
        // Seven words need 19 bytes: three header bytes, 14 data bytes and a two-byte CRC. An
        // answer of any other size, including an empty one from a refused or silent read, yields
        // an empty list.
        if (o.answer.size() != 19) return w;
        // Each word is big-endian, high byte first: word i is built from answer bytes 3+2i and
        // 4+2i. For example, the weekday (i = 6) comes from bytes 15 and 16.
        for (int i = 0; i < 7; ++i) w << uint16_t(uint8_t(o.answer[3 + 2 * i]) << 8 | uint8_t(o.answer[4 + 2 * i]));
        return w;
    }
    // Uses the first six words in clock order and ignores the seventh, the weekday. The list must
    // hold at least six words, which is why the tests check for size 7 before calling this.
    static QDateTime clockTime(const QList<uint16_t>& w) {
        return QDateTime(QDate(w[5], w[4], w[3]), QTime(w[2], w[1], w[0]));
    }
    // Sends a raw indicator frame tagged with `kind`. `answerLength` tells the master how long an
    // answer to wait for.
    Outcome indicator(uint8_t kind, const uint8_t* frame, int length, int answerLength) {
        return Exchange(*m, [&](ReplyHandler h) { return m->SendIndicatorFrame(kind, frame, length, answerLength, std::move(h)); });
    }

private slots:
    void init() { startLine(); }
    void cleanup() { stopLine(); }

    void clockRunsWithThePcClock() {
        const QList<uint16_t> w = readClock();
        QCOMPARE(w.size(), 7);
        const QDateTime now = QDateTime::currentDateTime();
        // Two seconds of slack covers the exchange time and a second boundary passing between the
        // device read and `currentDateTime`.
        QVERIFY2(std::abs(clockTime(w).secsTo(now)) <= 2, qPrintable(clockTime(w).toString()));
        QCOMPARE(int(w[5]), now.date().year()); // with the century
        // Qt numbers Monday 1 to Sunday 7, so `% 7` turns Sunday into 0 and leaves the other days
        // as they are, matching the device's weekday word.
        QCOMPARE(int(w[6]), now.date().dayOfWeek() % 7);
    }

    void clockWriteRoundTripsAndTicks() {
        // The last second of 2025: read back at once it is the written time, a little later
        // the clock has gone on into 2026.
        const Outcome written = writeClock({59, 59, 23, 31, 12, 2025});
        QVERIFY(written.ended);
        QCOMPARE(written.exception, -1);
        // A write-multiple answer echoes the address, function, start register and count in its
        // first six bytes.
        QCOMPARE(written.answer.left(6), QByteArray::fromHex("011009000006"));
        QCOMPARE(readClock(), (QList<uint16_t>{59, 59, 23, 31, 12, 2025, 3})); // a Wednesday
        QTest::qWait(1100);
        const QList<uint16_t> later = readClock();
        QCOMPARE(later.size(), 7);
        // Counts the seconds from the written time to the time read back. The 1.1 s wait should
        // give at least 1, and up to 3 allows for the two exchanges.
        const qint64 gone = QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)).secsTo(clockTime(later));
        QVERIFY2(gone >= 1 && gone <= 3, qPrintable(clockTime(later).toString()));
        QCOMPARE(later[5], uint16_t(2026));
    }

    void clockWriteChecked_data() {
        QTest::addColumn<QList<uint16_t>>("words"); // seconds, minutes, hours, day, month, year
        QTest::addColumn<bool>("accepted");
        QTest::newRow("29 February of a leap year") << QList<uint16_t>{0, 30, 12, 29, 2, 2028} << true;
        QTest::newRow("29 February of another year") << QList<uint16_t>{0, 30, 12, 29, 2, 2027} << false;
        QTest::newRow("month 13") << QList<uint16_t>{0, 30, 12, 1, 13, 2026} << false;
        QTest::newRow("month 0") << QList<uint16_t>{0, 30, 12, 1, 0, 2026} << false;
        QTest::newRow("31 April") << QList<uint16_t>{0, 30, 12, 31, 4, 2026} << false;
        QTest::newRow("hour 24") << QList<uint16_t>{0, 0, 24, 1, 1, 2026} << false;
        QTest::newRow("minute 60") << QList<uint16_t>{0, 60, 12, 1, 1, 2026} << false;
        QTest::newRow("second 60") << QList<uint16_t>{60, 0, 12, 1, 1, 2026} << false;
        QTest::newRow("year without century") << QList<uint16_t>{0, 30, 12, 1, 1, 26} << false;
    }
    // Every data row has exactly six words, so the copy fills the whole array.
    void clockWriteChecked() {
        QFETCH(QList<uint16_t>, words);
        QFETCH(bool, accepted);
        std::array<uint16_t, 6> w{};
        std::copy(words.begin(), words.end(), w.begin());
        const Outcome o = writeClock(w);
        QVERIFY(o.ended);
        QCOMPARE(o.exception, accepted ? -1 : 3);
        const QList<uint16_t> now = readClock();
        QCOMPARE(now.size(), 7);
        // A refused write must leave the clock on PC time, so that is what it is compared with.
        const QDateTime expected = accepted ? QDateTime(QDate(w[5], w[4], w[3]), QTime(w[2], w[1], w[0]))
                                            : QDateTime::currentDateTime();
        QVERIFY2(std::abs(clockTime(now).secsTo(expected)) <= 2, qPrintable(clockTime(now).toString()));
    }

    void frozenClockReadsAsSet() {
        // A frozen clock returns its words unchecked, even month 13. That is why the test compares
        // raw words here and never builds a date from them.
        sim->device().freezeClock({0, 0, 12, 1, 13, 2026, 4});
        QCOMPARE(readClock(), (QList<uint16_t>{0, 0, 12, 1, 13, 2026, 4}));
        // After more than a second, a frozen clock must still read exactly the same.
        QTest::qWait(1100);
        QCOMPARE(readClock(), (QList<uint16_t>{0, 0, 12, 1, 13, 2026, 4}));
        sim->device().unfreezeClock();
        const QList<uint16_t> w = readClock();
        QCOMPARE(w.size(), 7);
        QVERIFY(std::abs(clockTime(w).secsTo(QDateTime::currentDateTime())) <= 2);
    }

    void pulseOutput_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("off") << 0 << true;
        QTest::newRow("reactive energy -") << 4 << true;
        QTest::newRow("5") << 5 << false;
        QTest::newRow("0xFFFF") << 0xFFFF << false;
    }
    void pulseOutput() {
        QFETCH(int, value);
        QFETCH(bool, accepted);
        // Presets 2 so that a refused write can be seen to change nothing: the read-back stays
        // `0002`.
        sim->device().setWord(reg::PulseOutput, 2);
        const Outcome w = write06(reg::PulseOutput, uint16_t(value));
        QVERIFY(w.ended);
        QCOMPARE(w.exception, accepted ? -1 : 3);
        const Outcome r = ReadRegisters(*m, reg::PulseOutput, 1);
        // An accepted value is expected back as four hex digits, for example 4 becomes "0004".
        QCOMPARE(r.answer.mid(3, 2), QByteArray::fromHex(accepted ? QByteArray::number(value, 16).rightJustified(4, '0') : "0002"));
        // A value set on the device itself is read as it is.
        sim->device().setWord(reg::PulseOutput, 7);
        QCOMPARE(ReadRegisters(*m, reg::PulseOutput, 1).answer.mid(3, 2), QByteArray::fromHex("0007"));
    }

    // A device that refuses one setting: a write of that register is
    // refused with the code given and changes nothing; the others are taken, reads answered.
    void refusesOneSetting() {
        // A refuse fault needs a numeric register and a non-zero exception code; `parse` returns
        // nothing for each malformed form.
        QVERIFY(!sim::Fault::parse(QStringLiteral("refuse:518")));
        QVERIFY(!sim::Fault::parse(QStringLiteral("refuse:x:3")));
        QVERIFY(!sim::Fault::parse(QStringLiteral("refuse:518:0")));
        // A persistent fault applies to every request for as long as the simulator runs, unlike
        // the one-shot `queueFault`.
        sim->setPersistentFault(*sim::Fault::parse(QStringLiteral("refuse:%1:3").arg(reg::Brightness)));
        sim->device().setWord(reg::Brightness, 0);
        Outcome w = write06(reg::Brightness, 2);
        QCOMPARE(w.exception, 3);
        QCOMPARE(sim->device().word(reg::Brightness), 0);
        QCOMPARE(ReadRegisters(*m, reg::Brightness, 1).answer.mid(3, 2), QByteArray::fromHex("0000"));
        w = write06(reg::PulseOutput, 1);
        QCOMPARE(w.exception, -1);
        QCOMPARE(sim->device().word(reg::PulseOutput), 1);
        // Only the refused write counts as an injected fault; the read of the same register and
        // the other write do not.
        QCOMPARE(sim->injectedFaults().value(QStringLiteral("refuse")), 1);
    }

    void indicatorRoundTrip() {
        // The indicator answers whatever the device's own address is.
        sim->device().setAddress(7);
        uint8_t rq[kIndicatorReadLength];
        QCOMPARE(BuildIndicatorRead(rq), kIndicatorReadLength);
        // The indicator's answer begins with the same three bytes whatever the device address,
        // here set to 7.
        const Outcome first = indicator(12, rq, kIndicatorReadLength, kIndicatorFrameLength);
        QCOMPARE(first.answer.size(), kIndicatorFrameLength);
        QVERIFY(crcOk(first.answer));
        QCOMPARE(first.answer.left(3), QByteArray::fromHex("0300F0"));
        const IndicatorSetup initial = ParseIndicatorFrame(bytesOf(first.answer));
        // The simulated indicator starts with these three rows and scheme 1.
        const int codes[3] = {0, 3, 9};
        const float upper[3] = {1.3f, 1.2f, 1.2f}, lower[3] = {0.0f, 0.0f, -1.2f};
        for (size_t r = 0; r < 3; ++r) {
            QCOMPARE(int(initial.rows[r].code), codes[r]);
            QCOMPARE(initial.rows[r].upper, upper[r]);
            QCOMPARE(initial.rows[r].lower, lower[r]);
        }
        QCOMPARE(int(initial.scheme), 1);

        IndicatorSetup s;
        s.rows = {IndicatorRow{25, 1.0f, 0.0f}, IndicatorRow{3, 2.0f, 0.0f}, IndicatorRow{21, 1.3f, -1.3f}};
        s.scheme = 0;
        uint8_t frame[kIndicatorFrameLength];
        QCOMPARE(BuildIndicatorWrite(frame, s), kIndicatorFrameLength);
        const QByteArray sentFrame(reinterpret_cast<const char*>(frame), kIndicatorFrameLength);
        const Outcome written = indicator(11, frame, kIndicatorFrameLength, kIndicatorWriteAnswerLength);
        // A write is answered with a short fixed frame, its CRC added by `WithCrc`.
        QCOMPARE(written.answer, sim::WithCrc(QByteArray::fromHex("0300E000")));
        QCOMPARE(sim->indicator().writes(), 1);
        // The indicator keeps the whole frame exactly as sent, CRC included.
        QCOMPARE(sim->indicator().setup(), sentFrame);

        const Outcome back = indicator(12, rq, kIndicatorReadLength, kIndicatorFrameLength);
        // The read-back is the stored frame without its CRC, with byte 2 set to the read command
        // and a fresh CRC added.
        QByteArray expected = sentFrame.left(kIndicatorFrameLength - 2);
        expected[2] = char(kIndicatorReadCommand);
        QCOMPARE(back.answer, sim::WithCrc(expected));
        // Indicator writes do not count as stored calibrations, and the test sent three requests
        // in all: read, write, read.
        QCOMPARE(sim->device().storedCalibrations(), 0);
        QCOMPARE(sim->requestCount(), 3);
    }

    void indicatorWithoutAnswer_data() {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<int>("exception");
        QTest::addColumn<int>("crcErrors");
        // An `exception` of -1 means no exception code is expected; in that case the exchange must
        // end by timing out.
        QTest::newRow("refusing") << "refusing" << 1 << 0;
        QTest::newRow("absent") << "absent" << -1 << 0;
        QTest::newRow("line at 19200 baud") << "19200" << -1 << 0;
        QTest::newRow("answer with a bad CRC") << "crc" << -1 << 1;
        QTest::newRow("injected exception") << "exc:4" << 4 << 0;
    }
    void indicatorWithoutAnswer() {
        QFETCH(QString, condition);
        QFETCH(int, exception);
        QFETCH(int, crcErrors);
        if (condition == "refusing") sim->indicator().setRefusing(true);
        else if (condition == "absent") sim->indicator().setPresent(false);
        else if (condition == "19200") QVERIFY(m->Port().setBaud(19200));
        else sim->queueFault(*sim::Fault::parse(condition));
        uint8_t frame[kIndicatorFrameLength];
        BuildIndicatorWrite(frame, IndicatorSetup{});
        // Taken before the write so the test can show whether the setup changed.
        const QByteArray before = sim->indicator().setup();
        const Outcome o = indicator(11, frame, kIndicatorFrameLength, kIndicatorWriteAnswerLength);
        QVERIFY(o.ended);
        QCOMPARE(o.exception, exception);
        QCOMPARE(o.crcErrors, crcErrors);
        QCOMPARE(o.timedOut, exception < 0);
        QCOMPARE(sim->requestCount(), 1);
        // A refusing, absent or unheard indicator keeps its setup.
        const bool stored = condition == "crc" || condition.startsWith("exc");
        QCOMPARE(sim->indicator().writes(), stored ? 1 : 0);
        QCOMPARE(sim->indicator().setup() == before, !stored);
    }
};

// Runs the tests under a core application without a GUI.
QTEST_GUILESS_MAIN(TestSimDevices)
#include "tst_sim_devices.moc"
