// The simulated transducer's energy information and power profiles: the counters, the
// clearing date and its command, and the function-20 records, through the Modbus master
// with a short time-out or from the model directly. Local time is Berlin's, so that the
// summer-time bit has both values whatever zone the machine runs in.
#include "MasterOnSim.h"
#include "Simulator.h"
#include "port/Crc16.h"
#include "port/ModbusMaster.h"
#include "device/RegisterData.h"
#include "device/Registers.h"

#include <QDateTime>
#include <QtTest>
#include <array>
#include <cmath>
#include <ctime>
#include <memory>

namespace {
// Reply time-out in milliseconds handed to MasterOn in init; a dropped answer in downloadBreaksOff
// ends as a time-out after this long.
constexpr int kTimeoutMs = 300;
constexpr double kP = 2970.0;    // total active power of the model, W
constexpr double kQ = 1438.4367; // total reactive power, var
// Energy gained in one second at kP, 0.825 Wh; the tolerance 3 * kWhPerSecond (2.475 Wh) allows up
// to about three seconds between setting a date and reading the counters.
constexpr double kWhPerSecond = kP / 3600;

const uint8_t* u8(const QByteArray& b, int at = 0) {
    return reinterpret_cast<const uint8_t*>(b.constData()) + at;
}
// Big-endian word at byte offset at; each byte goes through uint8_t so a char above 0x7F is not
// sign-extended, e.g. bytes 0x02 0x1A give 0x021A.
uint16_t be16(const QByteArray& b, int at) {
    return uint16_t(uint8_t(b[at]) << 8 | uint8_t(b[at + 1]));
}
// Parses an instant given in UTC and returns it in local time, which is Berlin's after
// initTestCase, e.g. "2024-09-03T12:07:05Z" becomes 14:07:05 summer time.
QDateTime utc(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toLocalTime();
}

// Builds a raw function-20 request for address 1: the bytes 01 14 0C, then file, first record and
// length as big-endian words, then the CRC; nine bytes before the CRC. The length counts words,
// eight per record, so 80 asks for ten records.
QByteArray read20(int file, int first, int length) {
    QByteArray rq = QByteArray::fromHex("01140C");
    for (int w : {file, first, length}) {
        rq.append(char(w >> 8));
        rq.append(char(w & 0xFF));
    }
    return sim::WithCrc(rq);
}

} // namespace

// Each test gets a new simulator and a master on it from init; the helpers go over the line
// through the master, while dev() reaches the model directly to set it up or to compute what an
// answer must hold.
class TestSimEnergy : public QObject {
    Q_OBJECT
    std::unique_ptr<sim::Simulator> sim;
    // Reset before the simulator in cleanup, so the master never outlives the port it talks to.
    std::unique_ptr<ModbusMaster> m;

    sim::DeviceModel& dev() { return sim->device(); }
    // Function-06 write of value to the clear register. Exchange waits for the reply and returns
    // it as an Outcome whose exception is -1 when none came back.
    Outcome clearCommand(uint16_t value) {
        TInquiry q;
        q.Address = 1;
        q.StartRegister = reg::ClearEnergy;
        q.WordValue = value;
        return Exchange(*m, [&](ReplyHandler h) { return m->SendInquiryWrite06(q, std::move(h)); });
    }
    // Function-20 read through the master. RecordLength carries the record count, and AnswerLength
    // expects 5 header bytes, 18 per record and 2 CRC bytes, e.g. 187 for ten records and 25 for
    // one.
    Outcome profile(uint16_t file, uint16_t first, uint16_t records) {
        TInquiry q;
        q.Address = 1;
        q.FileNumber = file;
        q.RecordNumber = first;
        q.RecordLength = records;
        q.AnswerLength = uint16_t(7 + 18 * records);
        return Exchange(*m, [&](ReplyHandler h) { return m->SendInquiryRead20(q, std::move(h)); });
    }
    // Reads four floats, two registers each; a good answer is 3 + 16 + 2 = 21 bytes. On any other
    // size all four stay -1, so a failed read cannot pass a comparison near zero. The
    // no-information flag is not looked at.
    std::array<float, 4> readCounters() {
        const Outcome o = ReadRegisters(*m, reg::EnergyCounters, 8);
        std::array<float, 4> v{};
        v.fill(-1);
        if (o.answer.size() != 21) return v;
        bool noInfo = false;
        for (int i = 0; i < 4; ++i)
            v[size_t(i)] = RegisterFloat(answerData(o.answer), i, noInfo);
        return v;
    }
    // Seven words make a 19-byte answer, with data from byte 3; any other size gives an empty
    // list, which the callers' size checks catch.
    QList<uint16_t> readClearingWords() {
        const Outcome o = ReadRegisters(*m, reg::ClearingDate, 7);
        QList<uint16_t> w;
        if (o.answer.size() == 19)
            for (int i = 0; i < 7; ++i)
                w << be16(o.answer, 3 + 2 * i);
        return w;
    }
    // Word order is seconds, minutes, hours, day, month, year, and word 6 is not used. For
    // example, {5, 7, 14, 3, 9, 2024, 0} is 2024-09-03 14:07:05. The list must hold at least six
    // words.
    static QDateTime dateOf(const QList<uint16_t>& w) {
        return QDateTime(QDate(w[5], w[4], w[3]), QTime(w[2], w[1], w[0]));
    }

  private slots:
    // Setting TZ only takes effect for the C library after tzset. The check fails early if July
    // and January do not differ in summer time, because the daylight-saving rows in statusWord
    // would then test nothing.
    void initTestCase() {
        qputenv("TZ", "Europe/Berlin");
        tzset();
        QVERIFY2(utc("2026-07-15T10:00:00Z").isDaylightTime() &&
                     !utc("2026-01-15T10:00:00Z").isDaylightTime(),
                 "no time zone data for Europe/Berlin");
    }
    // Drift is switched off before any value is read, and the master is created only after the
    // simulator has started.
    void init() {
        sim = std::make_unique<sim::Simulator>();
        QString error;
        QVERIFY2(sim->start(&error), qPrintable(error));
        dev().setDrift(false);
        m = MasterOn(*sim, kTimeoutMs);
    }
    void cleanup() {
        m.reset();
        sim.reset();
    }

    // The default clearing date is two days and three hours before now, within two seconds. Its
    // year has four digits and word 6 is 0.
    void clearingDateReadsWithItsCentury() {
        const QList<uint16_t> w = readClearingWords();
        QCOMPARE(w.size(), 7);
        const QDateTime expected = QDateTime::currentDateTime().addDays(-2).addSecs(-3 * 3600);
        QVERIFY2(std::abs(dateOf(w).secsTo(expected)) <= 2, qPrintable(dateOf(w).toString()));
        QCOMPARE(int(w[5]), expected.date().year());
        QCOMPARE(w[6], uint16_t(0));
        QCOMPARE(dateOf(w), dev().clearingDate());
        // A date set on the device reads back as set.
        dev().setClearingDate(utc("2024-09-03T12:07:05Z")); // 14:07:05 summer time
        QCOMPARE(readClearingWords(), (QList<uint16_t>{5, 7, 14, 3, 9, 2024, 0}));
    }

    // Word sets that are not valid dates are written raw to the register and must read back
    // unchanged.
    void rawClearingWords_data() {
        QTest::addColumn<QList<uint16_t>>("words");
        QTest::newRow("all 0") << QList<uint16_t>{0, 0, 0, 0, 0, 0, 0};
        QTest::newRow("month 13") << QList<uint16_t>{5, 7, 14, 3, 13, 2024, 9};
        QTest::newRow("year without century") << QList<uint16_t>{5, 7, 14, 3, 9, 24, 0};
    }
    // Cleared an hour ago, so the counters must show about one hour at kP, whatever the raw words
    // say. A clearing with 0 then replaces the words with the present time.
    void rawClearingWords() {
        QFETCH(QList<uint16_t>, words);
        const QDateTime cleared = QDateTime::currentDateTime().addSecs(-3600);
        dev().setClearingDate(cleared);
        std::array<uint16_t, 7> raw{};
        std::copy(words.begin(), words.end(), raw.begin());
        dev().setClearingWords(raw);
        QCOMPARE(readClearingWords(), words);
        // The counters go on from the clearing date the device keeps.
        QVERIFY(std::abs(readCounters()[0] - kP) <= 3 * kWhPerSecond);
        QCOMPARE(clearCommand(0).exception, -1);
        QVERIFY(std::abs(dateOf(readClearingWords()).secsTo(QDateTime::currentDateTime())) <= 2);
    }

    // hours runs from the clearing to the instant asked about, and reverseShare is the part of the
    // energy counted in reverse. The row at -1 h is clamped to zero energy by std::max.
    void countersAreTheEnergySinceClearing_data() {
        QTest::addColumn<double>("hours"); // from the clearing to `now`
        QTest::addColumn<double>("reverseShare");
        QTest::newRow("10 h forward") << 10.0 << 0.0;
        QTest::newRow("51 h forward") << 51.0 << 0.0;
        QTest::newRow("90 s, a quarter reverse") << 0.025 << 0.25;
        QTest::newRow("before the clearing") << -1.0 << 0.0;
    }
    // Counter order is active forward, active reverse, reactive forward, reactive reverse. For the
    // 90 s row, h = 0.025 and s = 0.25 give 2970 * 0.025 * 0.75 = 55.6875 Wh forward and 18.5625
    // Wh reverse. The tolerance grows with h, e.g. 1.5147 Wh at 51 h, to allow for float
    // precision.
    void countersAreTheEnergySinceClearing() {
        QFETCH(double, hours);
        QFETCH(double, reverseShare);
        const QDateTime cleared = utc("2026-03-01T08:00:00Z");
        dev().setClearingDate(cleared);
        dev().setReverseShare(reverseShare);
        const std::array<float, 4> e =
            dev().energyCounters(cleared.addMSecs(qint64(hours * 3.6e6)));
        const double h = std::max(0.0, hours), s = reverseShare;
        const double expected[4] = {kP * h * (1 - s), kP * h * s, kQ * h * (1 - s), kQ * h * s};
        for (int i = 0; i < 4; ++i)
            QVERIFY2(std::abs(e[size_t(i)] - expected[i]) <= 1e-5 * kP * std::max(1.0, h),
                     qPrintable(QStringLiteral("value %1: %2").arg(i).arg(e[size_t(i)])));
    }

    // Ten hours since the clearing give 29700 Wh active and about 14384 varh reactive, with
    // nothing reverse. Values other than 0 must give exception 3 and leave both the clearing count
    // and the date unchanged.
    void clearingCommandRestartsTheInformation() {
        const QDateTime before = QDateTime::currentDateTime().addSecs(-10 * 3600);
        dev().setClearingDate(before);
        std::array<float, 4> e = readCounters();
        QVERIFY2(std::abs(e[0] - 10 * kP) <= 3 * kWhPerSecond, qPrintable(QString::number(e[0])));
        QVERIFY(std::abs(e[2] - 10 * kQ) <= 3 * kWhPerSecond);
        QCOMPARE(e[1], 0.0f);
        QCOMPARE(e[3], 0.0f);
        // Only 0 clears.
        for (uint16_t refused : {1, 0xFFFF})
            QCOMPARE(clearCommand(refused).exception, 3);
        QCOMPARE(dev().clearings(), 0);
        // Milliseconds are dropped from before, because the kept date has whole seconds.
        QCOMPARE(dev().clearingDate(), QDateTime::fromSecsSinceEpoch(before.toSecsSinceEpoch()));

        const Outcome o = clearCommand(0);
        QCOMPARE(o.exception, -1);
        // The answer echoes the request: address, function 06, register and value 0, ahead of the
        // CRC.
        QCOMPARE(o.answer.left(6), QByteArray::fromHex("0106021A0000"));
        QCOMPARE(dev().clearings(), 1);
        const QDateTime now = QDateTime::currentDateTime();
        const QList<uint16_t> w = readClearingWords();
        QCOMPARE(w.size(), 7);
        QVERIFY(std::abs(dateOf(w).secsTo(now)) <= 2);
        QCOMPARE(int(w[5]), now.date().year());
        e = readCounters();
        // Just after the clearing the counter holds at most about three seconds' worth.
        QVERIFY2(e[0] >= 0 && e[0] <= 3 * kWhPerSecond, qPrintable(QString::number(e[0])));
        // The energy grows from there: in an hour a mean hour's worth.
        QVERIFY(std::abs(dev().energyCounters(dev().clearingDate().addSecs(3600))[0] - kP) < 0.01);
        // No record of either profile reaches back before the clearing.
        const QDateTime cleared = dev().clearingDate();
        // Record 0, the running interval, has information. Record 1 lies wholly before the
        // clearing, so its status low byte is 0xFF and its four values are zero.
        for (int file : {reg::Profile3min, reg::Profile30min}) {
            QVERIFY((dev().profileRecord(file, 0, cleared).status & 0xFF) != 0xFF);
            QCOMPARE(dev().profileRecord(file, 1, cleared).status & 0xFF, 0xFF);
            QCOMPARE(dev().profileRecord(file, 1, cleared).values, (std::array<uint32_t, 4>{}));
        }
    }

    // Exception 2 covers zero or more than ten records, a length that is not a multiple of eight
    // words, and an unknown file. Exception 3 covers a wrong third byte. A first record of 65535
    // is still answered.
    void profileRequests_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("records"); // 0: refused
        QTest::addColumn<int>("exception");
        QTest::newRow("3-minute, block of 10") << read20(0, 10, 80) << 10 << 0;
        QTest::newRow("30-minute, one record") << read20(10, 7, 8) << 1 << 0;
        QTest::newRow("30-minute, far back") << read20(10, 65535, 8) << 1 << 0;
        QTest::newRow("no record") << read20(0, 0, 0) << 0 << 2;
        QTest::newRow("11 records") << read20(0, 0, 88) << 0 << 2;
        QTest::newRow("length not of whole records") << read20(10, 0, 12) << 0 << 2;
        QTest::newRow("unknown file") << read20(5, 0, 8) << 0 << 2;
        // The first nine bytes of a valid request, without its CRC, with the third byte changed;
        // the CRC is then recomputed.
        QByteArray other = read20(0, 0, 8).left(9);
        other[2] = 0x0B;
        QTest::newRow("third byte not 0x0C") << sim::WithCrc(other) << 0 << 3;
    }
    // The request goes straight to the model, so malformed frames reach it unfiltered. A CRC taken
    // over a whole frame, CRC included, is 0. An exception answer is 01, 0x94 (0x14 with bit 7
    // set), the code and the CRC, 5 bytes in all.
    void profileRequests() {
        QFETCH(QByteArray, request);
        QFETCH(int, records);
        QFETCH(int, exception);
        const QDateTime before = QDateTime::currentDateTime();
        const std::optional<QByteArray> a = dev().handle(request);
        const QDateTime after = QDateTime::currentDateTime();
        QVERIFY(a.has_value());
        QCOMPARE(Crc16(u8(*a), int(a->size())), uint16_t(0));
        if (exception) {
            QCOMPARE(a->left(3), QByteArray::fromHex("0194") + char(exception));
            QCOMPARE(a->size(), 5);
            return;
        }
        QCOMPARE(a->size(), 7 + 18 * records);
        // After 01 14 0C the header holds 16 times the record count, e.g. 0xA0 for ten, and then
        // 6.
        QCOMPARE(a->left(5), QByteArray::fromHex("01140C") + char(16 * records) + char(6));
        const int file = be16(request, 3), first = be16(request, 5);
        // The records are rebuilt from the model for a given time. Comparing with both before and
        // after allows for the handling crossing an interval boundary.
        auto body = [&](const QDateTime& now) {
            QByteArray b;
            for (int r = 0; r < records; ++r)
                b += dev().profileRecord(file, first + r, now).bytes();
            return b;
        };
        const QByteArray sent = a->mid(5, 18 * records);
        QVERIFY(sent == body(before) || sent == body(after));
    }

    // The status low byte is the zone, with 0xFF meaning no information. In these rows the high
    // byte is 0x01 in summer time and gains 0x02 when the interval is complete. Intervals are
    // counted back in real time, not on the local clock. In spring, 01:10Z is 03:10 summer time,
    // and one 30-minute step back is 01:30 winter time. In autumn, 01:40Z is 02:40 winter time,
    // and steps back give 02:30 and 02:00 winter, then 02:30 summer.
    void statusWord_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("cleared");
        QTest::addColumn<int>("file");
        QTest::addColumn<int>("k");
        QTest::addColumn<int>("status");
        const QDateTime july = utc("2026-07-15T08:04:30Z"),
                        julyCleared = utc("2026-07-13T00:00:00Z");
        QTest::newRow("summer, running, day zone") << july << julyCleared << 0 << 0 << 0x0103;
        QTest::newRow("summer, 10:00, complete") << july << julyCleared << 0 << 1 << 0x0303;
        QTest::newRow("summer, 09:57, morning peak") << july << julyCleared << 0 << 2 << 0x0302;
        const QDateTime january = utc("2026-01-15T16:01:00Z"),
                        januaryCleared = utc("2026-01-10T00:00:00Z");
        QTest::newRow("winter, running, evening peak")
            << january << januaryCleared << 0 << 0 << 0x0004;
        QTest::newRow("winter, 16:57, complete") << january << januaryCleared << 0 << 1 << 0x0203;
        QTest::newRow("winter, 30 min, 06:00 night")
            << utc("2026-01-15T05:59:00Z") << januaryCleared << 10 << 1 << 0x0201;
        // Spring forward: 03:00 summer time follows 01:30 winter time.
        const QDateTime spring = utc("2026-03-29T01:10:00Z"),
                        springCleared = utc("2026-03-27T00:00:00Z");
        QTest::newRow("spring, 03:00 summer, running")
            << spring << springCleared << 10 << 0 << 0x0101;
        QTest::newRow("spring, 01:30 winter") << spring << springCleared << 10 << 1 << 0x0201;
        // Fall back: 02:30 winter time, 02:00 winter time, 02:30 summer time.
        const QDateTime fall = utc("2026-10-25T01:40:00Z"),
                        fallCleared = utc("2026-10-23T00:00:00Z");
        QTest::newRow("fall, 02:30 winter, running") << fall << fallCleared << 10 << 0 << 0x0001;
        QTest::newRow("fall, 02:00 winter") << fall << fallCleared << 10 << 1 << 0x0201;
        QTest::newRow("fall, 02:30 summer") << fall << fallCleared << 10 << 2 << 0x0301;
        // Cleared at 08:10: the interval from 08:00 is the first and incomplete, 07:30 has
        // no information, and so has everything before.
        const QDateTime at0810 = utc("2026-07-15T06:10:00Z");
        // 10:04:30 local; 30-minute k = 4 starts at 08:00 and holds the 08:10 clearing, so it is
        // not complete. 3-minute k = 38 is 10:03 minus 114 minutes, 08:09.
        QTest::newRow("09:30 after the clearing") << july << at0810 << 10 << 1 << 0x0302;
        QTest::newRow("08:00, cleared inside") << july << at0810 << 10 << 4 << 0x0102;
        QTest::newRow("07:30, before the clearing") << july << at0810 << 10 << 5 << 0x03FF;
        QTest::newRow("3-minute, 08:09 cleared inside") << july << at0810 << 0 << 38 << 0x0102;
        QTest::newRow("3-minute, 08:06 before") << july << at0810 << 0 << 39 << 0x03FF;
        QTest::newRow("two days before") << july << at0810 << 10 << 100 << 0x03FF;
        QTest::newRow("cleared in the future")
            << july << utc("2026-07-15T12:00:00Z") << 10 << 0 << 0x01FF;
    }
    // Compared in hex so that a mismatch shows the byte pair. A record without information must
    // carry four zero words.
    void statusWord() {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, cleared);
        QFETCH(int, file);
        QFETCH(int, k);
        QFETCH(int, status);
        dev().setClearingDate(cleared);
        const sim::ProfileRecordWords r = dev().profileRecord(file, k, now);
        QCOMPARE(QString::number(r.status, 16), QString::number(status, 16));
        if ((status & 0xFF) == 0xFF) {
            QCOMPARE(r.values, (std::array<uint32_t, 4>{}));
            return;
        }
        // Without reverse share, the reverse values are 0 and the reactive-to-active ratio stays
        // kQ/kP.
        QVERIFY2(r.value(0) >= 0.6 * kP && r.value(0) <= 1.2 * kP,
                 qPrintable(QString::number(r.value(0))));
        QCOMPARE(r.value(1), 0.0f);
        QVERIFY(std::abs(r.value(2) / r.value(0) - kQ / kP) < 1e-5);
        QCOMPARE(r.value(3), 0.0f);
    }

    // 480 three-minute records cover one day, all after the clearing three days back. A reverse
    // share of 0.25 makes each forward value three times the reverse one. The day's totals must
    // reach about 0.6 kP at the low and 1.2 kP at the high, and no two neighbouring records may be
    // equal.
    void recordsFollowADailyCurve() {
        const QDateTime now = utc("2026-07-15T08:04:30Z");
        dev().setClearingDate(now.addDays(-3));
        dev().setReverseShare(0.25);
        float low = 1e9f, high = 0;
        float previous = -1;
        for (int k = 0; k < 480; ++k) { // one day of 3-minute records
            const sim::ProfileRecordWords r = dev().profileRecord(0, k, now);
            const float total = r.value(0) + r.value(1);
            QVERIFY2(total != previous, qPrintable(QStringLiteral("record %1").arg(k)));
            QVERIFY(std::abs(r.value(1) * 3 - r.value(0)) <= 1e-3f);
            QVERIFY(std::abs(r.value(3) * 3 - r.value(2)) <= 1e-3f);
            previous = total;
            low = std::min(low, total);
            high = std::max(high, total);
        }
        QVERIFY2(low >= 0.6 * kP - 0.01 && low < 0.601 * kP, qPrintable(QString::number(low)));
        QVERIFY2(high <= 1.2 * kP + 0.01 && high > 1.199 * kP, qPrintable(QString::number(high)));
        // The same interval gives the same record whenever it is asked for.
        QCOMPARE(dev().profileRecord(0, 5, now).bytes(),
                 dev().profileRecord(0, 6, now.addSecs(180)).bytes());
    }

    // An outage record has status low byte 0xFF (byte 17) and sixteen zero bytes. A no-information
    // record keeps a complete status with a zone, but its four values are all ones. No outage
    // reaches the 30-minute file.
    void outageAndNoInformation() {
        dev().setProfileOutage(reg::Profile3min, 3, 5);
        dev().setProfileNoInfo(reg::Profile30min, 4);
        const Outcome o = profile(reg::Profile3min, 0, 10);
        QCOMPARE(o.answer.size(), 187);
        for (int k = 0; k < 10; ++k) {
            const QByteArray rec = o.answer.mid(5 + 18 * k, 18);
            const bool outage = k >= 3 && k <= 5;
            QCOMPARE(uint8_t(rec[17]) == 0xFF, outage);
            QCOMPARE(rec.left(16) == QByteArray(16, 0), outage);
            QCOMPARE(rec.left(16).contains(QByteArray(4, char(0xFF))), false);
        }
        for (int k : {3, 4, 5}) {
            const sim::ProfileRecordWords r30 =
                dev().profileRecord(reg::Profile30min, k, QDateTime::currentDateTime());
            QVERIFY((r30.status & 0xFF) != 0xFF);
            QCOMPARE(r30.values == (std::array<uint32_t, 4>{~0u, ~0u, ~0u, ~0u}), k == 4);
        }
        const Outcome one = profile(reg::Profile30min, 4, 1);
        QCOMPARE(one.answer.size(), 25);
        QCOMPARE(one.answer.mid(5, 16), QByteArray(16, char(0xFF)));
        // The status is the last two bytes of the record: 5 header bytes plus 16 value bytes.
        const uint16_t status = be16(one.answer, 21);
        QVERIFY(status & sim::PowerProfiles::kComplete);
        QVERIFY((status & 0xFF) >= 1 && (status & 0xFF) <= 4);
    }

    void downloadBreaksOff_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("no answer") << "drop";
        QTest::newRow("bad CRC") << "crc";
        QTest::newRow("exception 4") << "exc:4";
    }
    // Only the sixth request, k = 5, fails; the seventh gets a normal answer again. A drop and a
    // bad CRC both end as a time-out, the bad CRC counting one CRC error. Exception 4 ends with
    // its code and no time-out. A request count of 7 shows that nothing was sent twice.
    void downloadBreaksOff() {
        // A 30-minute download record by record, whose sixth answer goes wrong.
        QFETCH(QString, fault);
        sim->failAfterRequests(6, *sim::Fault::parse(fault));
        QList<Outcome> got;
        for (uint16_t k = 0; k < 7; ++k)
            got << profile(reg::Profile30min, k, 1);
        for (int k : {0, 1, 2, 3, 4, 6}) {
            QVERIFY(got[k].ended);
            QCOMPARE(got[k].answer.size(), 25);
        }
        QVERIFY(got[5].ended);
        QVERIFY(got[5].answer.isEmpty());
        QCOMPARE(got[5].exception, fault == "exc:4" ? 4 : -1);
        QCOMPARE(got[5].crcErrors, fault == "crc" ? 1 : 0);
        QCOMPARE(got[5].timedOut, fault != "exc:4");
        QCOMPARE(sim->requestCount(), 7);
    }
};

// Runs the slots without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSimEnergy)
#include "tst_sim_energy.moc"
