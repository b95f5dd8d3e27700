// The pure parts of the energy page: profile records and their notes, the interval of a
// table row, interval boundaries during a reading, the time left, the points a long line is
// drawn with, the clearing date's text and time, and where a 30-minute reading ends.
#include "device/ProfileValues.h"

#include <QtTest>
#include <ctime>

namespace {
QByteArray hex(const char* spaced) { return QByteArray::fromHex(QByteArray(spaced).replace(' ', "")); }
const uint8_t* u8(const QByteArray& b) { return reinterpret_cast<const uint8_t*>(b.constData()); }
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
        const QByteArray previous = qgetenv("TZ");
        const bool hadZone = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "Europe/Berlin");
        tzset();
        auto restore = qScopeGuard([&] {
            if (hadZone) qputenv("TZ", previous);
            else qunsetenv("TZ");
            tzset();
        });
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

    void endOfThirtyMinuteReading() {
        const QDateTime clearing(QDate(2026, 3, 5), QTime(8, 10, 0));
        // The interval that holds the clearing is the last shown.
        QVERIFY(ReadingGoesOn(QDateTime(QDate(2026, 3, 5), QTime(8, 30)), clearing));
        QVERIFY(ReadingGoesOn(clearing, clearing));
        QVERIFY(!ReadingGoesOn(QDateTime(QDate(2026, 3, 5), QTime(8, 0)), clearing));
        QVERIFY(!ReadingGoesOn(QDateTime(QDate(2026, 3, 5), QTime(8, 30)), QDateTime()));
        const QDateTime now(QDate(2026, 3, 5), QTime(10, 4, 30));
        // 10:00, 9:30, 9:00, 8:30 and 8:00.
        QCOMPARE(ExpectedRecords(now, clearing), 5);
        QCOMPARE(ExpectedRecords(now, now.addDays(1)), 1); // a clearing later than now
        QCOMPARE(ExpectedRecords(now, QDateTime()), 1);
        QCOMPARE(ExpectedRecords(now, now.addYears(-5)), 32768);
    }
};

QTEST_APPLESS_MAIN(TestEnergyValues)
#include "tst_energy_values.moc"
