// The pure parts of the energy page: profile records and their notes, the interval of a
// table row, interval boundaries during a reading, the time left, the points a long line is
// drawn with, the clearing date's text and time, and where a 30-minute reading ends.
#include "device/ProfileValues.h"

#include "TimeZone.h"

#include <QtTest>

namespace {
QByteArray hex(const char* spaced) { return QByteArray::fromHex(QByteArray(spaced).replace(' ', "")); }
std::span<const uint8_t> u8(const QByteArray& b) {
    return {reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size())};
}
} // namespace

class TestEnergyValues : public QObject {
    Q_OBJECT
private slots:
    void notes_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("with");
        QTest::addColumn<QString>("without");
        QTest::newRow("disconnected") << 0x02FF << "отключен" << "отключен";
        QTest::newRow("summer, starred") << 0x0105 << "*id:05 сезон:лето" << "* сезон:лето";
        QTest::newRow("summer") << 0x0305 << "id:05 сезон:лето" << " сезон:лето";
        QTest::newRow("winter") << 0x0205 << "id:05 сезон:зима" << " сезон:зима";
        QTest::newRow("three-digit id") << 0x02C8 << "id:200 сезон:зима" << " сезон:зима";
    }
    void notes() {
        QFETCH(int, status);
        QFETCH(QString, with);
        QFETCH(QString, without);
        QCOMPARE(ProfileNote(uint16_t(status), true), with);
        QCOMPARE(ProfileNote(uint16_t(status), false), without);
    }

    void records() {
        const QByteArray r = hex("42C80000 FFFFFFFF 3F800000 C0000000 0305");
        const ProfileRecord p = ReadProfileRecord(u8(r));
        QCOMPARE(p.values[0], 100.0f);
        QVERIFY(p.noInfo[1] && !p.noInfo[0] && !p.noInfo[2]);
        QCOMPARE(p.values[3], -2.0f);
        QCOMPARE(p.status, uint16_t(0x0305));
    }

    void intervals() {
        const QDateTime now(QDate(2026, 3, 5), QTime(10, 4, 30));
        QCOMPARE(IntervalStart(now, k3minStep, 0).time(), QTime(10, 3, 0));
        QCOMPARE(IntervalStart(now, k3minStep, 1).time(), QTime(10, 0, 0));
        QCOMPARE(IntervalStart(now, k3minStep, 19).time(), QTime(9, 6, 0));
        QCOMPARE(IntervalStart(now, k30minStep, 0).time(), QTime(10, 0, 0));
        QCOMPARE(IntervalStart(now, k30minStep, 1).time(), QTime(9, 30, 0));
        QCOMPARE(IntervalStart(now, k30minStep, 21), QDateTime(QDate(2026, 3, 4), QTime(23, 30)));
    }

    // The night summer time ends in Berlin (26.10.2025, 03:00 summer time becomes 02:00):
    // the intervals go back through both hours that the clock shows as 02:00 to 03:00.
    void intervalsThroughTheRepeatedHour() {
        const TimeZoneScope zone("Europe/Berlin");
        const auto utc = [](int h, int m) {
            return QDateTime(QDate(2025, 10, 26), QTime(h, m), Qt::UTC).toSecsSinceEpoch();
        };
        const QDateTime now = QDateTime::fromSecsSinceEpoch(utc(1, 40)); // 02:40 winter time
        if (now.offsetFromUtc() != 3600) QSKIP("no time zone data for Europe/Berlin");
        const qint64 starts[] = {utc(1, 30), utc(1, 0), utc(0, 30), utc(0, 0), utc(0, 0) - 1800};
        for (int k = 0; k < 5; ++k) QCOMPARE(IntervalStart(now, k30minStep, k).toSecsSinceEpoch(), starts[k]);
        QCOMPARE(IntervalStart(now, k30minStep, 3).time(), QTime(2, 0));
        QCOMPARE(IntervalStart(now, k3minStep, 21).toSecsSinceEpoch(), utc(1, 39) - 21 * 180);
    }

    // How many intervals have begun since a reading started, and how long a request waits
    // to go out clear of a boundary.
    void boundaries_data() {
        QTest::addColumn<QTime>("now");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("passed"); // since a start at 10:04:30
        QTest::addColumn<int>("waitMs");
        QTest::newRow("mid-interval") << QTime(10, 5, 0) << k3minStep << 0 << 0;
        QTest::newRow("a second before") << QTime(10, 5, 59) << k3minStep << 0 << 0;
        QTest::newRow("under a second before") << QTime(10, 5, 59, 500) << k3minStep << 0 << 1500;
        QTest::newRow("on the boundary") << QTime(10, 6, 0) << k3minStep << 1 << 1000;
        QTest::newRow("just after") << QTime(10, 6, 0, 999) << k3minStep << 1 << 1;
        QTest::newRow("a second after") << QTime(10, 6, 1) << k3minStep << 1 << 0;
        QTest::newRow("30-minute, before") << QTime(10, 29, 59, 200) << k30minStep << 0 << 1800;
        QTest::newRow("30-minute, two later") << QTime(11, 0, 30) << k30minStep << 2 << 0;
    }
    void boundaries() {
        QFETCH(QTime, now);
        QFETCH(int, step);
        QFETCH(int, passed);
        QFETCH(int, waitMs);
        const QDate day(2026, 3, 5);
        QCOMPARE(IntervalsPassed(QDateTime(day, QTime(10, 4, 30)), QDateTime(day, now), step), passed);
        QCOMPARE(BoundaryWaitMs(QDateTime(day, now), step), waitMs);
    }

    // The time left follows the pace of the last 30 s: a reading that slows down is not
    // promised the pace of its start.
    void timeLeft() {
        TimeLeft left;
        left.Start();
        QCOMPARE(left.Seconds(1000), qint64(-1));
        left.Add(10000, 100); // 10 records a second
        QCOMPARE(left.Seconds(1000), qint64(90));
        left.Add(40000, 200); // then 100 in 30 s
        QCOMPARE(left.Seconds(1000), qint64(240));
        left.Add(41000, 200); // a stall within the window slows the pace further
        QCOMPARE(left.Seconds(1000), qint64(248));
        left.Add(80000, 200); // nothing in the last 30 s: no estimate
        QCOMPARE(left.Seconds(1000), qint64(-1));
        left.Start();
        QCOMPARE(left.Seconds(1000), qint64(-1));
    }

    // A long line keeps the lowest and the highest point of each pixel column, in order; a
    // short one keeps every point.
    void linePoints() {
        QList<QPointF> line;
        for (int i = 0; i < 10; ++i) line << QPointF(100 - i, i % 3);
        QCOMPARE(LinePoints(line, 90, 100, 5), line);
        // 100 points over 10 columns, going back in time: 10 to a column.
        line.clear();
        for (int i = 0; i < 100; ++i) line << QPointF(99.5 - i, i == 55 ? 50 : i == 57 ? -50 : i % 10);
        const QList<QPointF> drawn = LinePoints(line, 0, 100, 10);
        QCOMPARE(drawn.size(), 20);
        QCOMPARE(drawn[0], QPointF(99.5, 0));  // column 9: 0 first, then 9
        QCOMPARE(drawn[1], QPointF(90.5, 9));
        QCOMPARE(drawn[10], QPointF(44.5, 50)); // column 4: the peak, then the dip
        QCOMPARE(drawn[11], QPointF(42.5, -50));
        for (int i = 1; i < drawn.size(); ++i) QVERIFY(drawn[i].x() < drawn[i - 1].x());
    }

    void clearingDate() {
        QCOMPARE(ClearingDateText({5, 7, 14, 3, 9, 2024, 0}), QStringLiteral("03.09.2024  14:07:05"));
        QCOMPARE(ClearingDateText({5, 7, 0, 3, 9, 2024, 0}), QStringLiteral("03.09.2024  00:07:05"));
        QCOMPARE(ClearingDateTime({5, 7, 14, 3, 9, 2024, 0}), QDateTime(QDate(2024, 9, 3), QTime(14, 7, 5)));
        QVERIFY(!ClearingDateTime({0, 0, 0, 0, 0, 0, 0}).isValid());
        QVERIFY(!ClearingDateTime({0, 0, 0, 1, 13, 2024, 0}).isValid());
    }

    // Where a 30-minute reading ends: after the first interval that starts earlier than the
    // clearing where summer time is in force at its start, and earlier than the clearing
    // plus an hour where it is not (Moscow never has it). Each row: the zone, the present,
    // the clearing (both local) and the records a reading shows.
    void endOfThirtyMinuteReading_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QDate>("clearingDay");
        QTest::addColumn<QTime>("clearing");
        QTest::addColumn<int>("records");
        const QDate march(2026, 3, 5), january(2026, 1, 15), july(2026, 7, 15), spring(2026, 3, 29);
        const QTime now(10, 4, 30);
        const auto row = [&](const char* name, const char* zone, QDate day, QTime clearing, int records) {
            QTest::newRow(name) << QByteArray(zone) << day << now << day << clearing << records;
        };
        // 10:00 only: 10:00 is earlier than 9:30 plus an hour.
        row("Moscow, half an hour back", "Europe/Moscow", march, QTime(9, 30), 1);
        // 10:00, 9:30 and 9:00.
        row("Moscow, an hour and a half back", "Europe/Moscow", march, QTime(8, 30), 3);
        row("Moscow, inside an interval", "Europe/Moscow", march, QTime(8, 10), 3);
        row("Berlin winter, half an hour back", "Europe/Berlin", january, QTime(9, 30), 1);
        row("Berlin winter, an hour and a half back", "Europe/Berlin", january, QTime(8, 30), 3);
        // 10:00, 9:30 and 9:00: the interval that holds the clearing is the last shown.
        row("Berlin summer, half an hour back", "Europe/Berlin", july, QTime(9, 30), 3);
        row("Berlin summer, an hour and a half back", "Europe/Berlin", july, QTime(8, 30), 5);
        row("Berlin summer, inside an interval", "Europe/Berlin", july, QTime(8, 10), 5);
        row("UTC, half an hour back", "UTC", march, QTime(9, 30), 1);
        // Summer time began at 02:00, which became 03:00: 3:30 and 3:00 in summer time, then
        // 1:30 in winter time, earlier than the clearing plus an hour.
        QTest::newRow("Berlin, across the start of summer time")
            << QByteArray("Europe/Berlin") << spring << QTime(3, 34, 30) << spring << QTime(1, 30) << 3;
        QTest::newRow("Moscow, a clearing later than now")
            << QByteArray("Europe/Moscow") << march << now << march.addDays(1) << now << 1;
        QTest::newRow("Berlin summer, a clearing later than now")
            << QByteArray("Europe/Berlin") << july << now << july.addDays(1) << now << 1;
        QTest::newRow("Moscow, five years back")
            << QByteArray("Europe/Moscow") << march << now << march.addYears(-5) << now << 32768;
    }
    void endOfThirtyMinuteReading() {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        QFETCH(QTime, now);
        QFETCH(QDate, clearingDay);
        QFETCH(QTime, clearing);
        QFETCH(int, records);
        const TimeZoneScope inZone(zone.constData());
        const QDateTime present(day, now), cleared(clearingDay, clearing);
        const bool berlinKnown = QDateTime(QDate(2026, 7, 15), QTime(12, 0)).offsetFromUtc() == 7200;
        if (zone == "Europe/Berlin" && !berlinKnown) QSKIP("no time zone data for Europe/Berlin");
        if (records < 32768) {
            int shown = 1;
            while (ReadingGoesOn(IntervalStart(present, k30minStep, shown - 1), cleared)) ++shown;
            QCOMPARE(shown, records);
        }
        QCOMPARE(ExpectedRecords(present, cleared), records);
        QVERIFY(!ReadingGoesOn(IntervalStart(present, k30minStep, 0), QDateTime()));
        QCOMPARE(ExpectedRecords(present, QDateTime()), 1);
    }
};

QTEST_APPLESS_MAIN(TestEnergyValues)
#include "tst_energy_values.moc"
