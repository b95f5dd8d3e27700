// The ticks of the charts' axes: values on 1-2-5 steps with the range widened to them and
// labelled in the user's format; times on round steps of the clock and the calendar in local
// time, also across a change to summer time and in a zone half an hour off the hour.
#include "TimeZone.h"
#include "pages/ChartTicks.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QtTest>
#include <cmath>
#include <limits>

namespace {
QStringList labels(const QList<AxisTick>& ticks) {
    QStringList texts;
    for (const AxisTick& t : ticks)
        texts << t.label;
    return texts;
}

// A local time of the test's zone: "2024-03-01 14:36:07.250".
qint64 at(const QString& text) {
    const QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    return t.isValid() ? t.toMSecsSinceEpoch()
                       : QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"))
                             .toMSecsSinceEpoch();
}

// Whether x is 1, 2 or 5 times a power of ten.
bool oneTwoFive(double x) {
    // For 0.002, log10 is about -2.7, the floor is -3 and the mantissa is 2; the 1e-9 keeps an
    // exact power such as 1000 from yielding a log just under 3 and a mantissa of 10.
    const double mantissa = x / std::pow(10.0, std::floor(std::log10(x) + 1e-9));
    for (double m : {1.0, 2.0, 5.0})
        if (std::abs(mantissa - m) < 1e-6) return true;
    return false;
}
} // namespace

class TestChartTicks : public QObject {
    Q_OBJECT
  private slots:
    // A fixed zone makes the time labels the same on every machine.
    void initTestCase() { UseTimeZone("Europe/Moscow"); }

    void niceScale_data() {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<QString>("ticks");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Powers up to 2 575,1 W: round thousands and halves, not 858,4 / 1 716,7 / 2 575,1.
        QTest::newRow("profile powers") << 0.0 << 2575.1 << "0 500 1,000 1,500 2,000 2,500 3,000";
        QTest::newRow("voltages, padded")
            << 229.4125 << 231.3375 << "229.0 229.5 230.0 230.5 231.0 231.5";
        QTest::newRow("both signs") << -3.2 << 4.7 << "-4 -2 0 2 4 6";
        QTest::newRow("small currents") << 0.001 << 0.0042 << "0.001 0.002 0.003 0.004 0.005";
        QTest::newRow("ends on steps") << 0.0 << 1000.0 << "0 200 400 600 800 1,000";
        QTest::newRow("reversed") << 1000.0 << 0.0 << "0 200 400 600 800 1,000";
        // A single value is widened around itself, here by 1 on each side, to 47 to 53.
        QTest::newRow("one value") << 50.0 << 50.0 << "47 48 49 50 51 52 53";
        QTest::newRow("one negative value")
            << -0.5 << -0.5 << "-0.53 -0.52 -0.51 -0.50 -0.49 -0.48 -0.47";
        // A zero range at zero becomes 0 to 1 in steps of 0.2.
        QTest::newRow("zero alone") << 0.0 << 0.0 << "0.0 0.2 0.4 0.6 0.8 1.0";
        // A range that is not finite falls back to 0 to 1 with a single step.
        QTest::newRow("no number") << nan << 5.0 << "0 1";
        QTest::newRow("infinite") << 0.0 << std::numeric_limits<double>::infinity() << "0 1";
        QTest::newRow("large") << 0.0 << 3.4e6 << "0 1,000,000 2,000,000 3,000,000 4,000,000";
    }
    void niceScale() {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(QString, ticks);
        const ValueScale s = NiceScale(low, high, 6);
        // The C locale keeps the expected separators independent of the machine.
        const QList<AxisTick> t = ValueTicks(s, QLocale::c());
        QCOMPARE(labels(t).join(u' '), ticks);
        // The first tick must equal the widened low exactly; the last may drift by rounding, so it
        // is compared within a relative 1e-9.
        QCOMPARE(t.first().value, s.low);
        QVERIFY(std::abs(t.last().value - s.high) < 1e-9 * std::max(1.0, std::abs(s.high)));
        for (qsizetype i = 1; i < t.size(); ++i)
            QVERIFY(std::abs(t[i].value - t[i - 1].value - s.step) < 1e-9 * s.step * 100);
    }

    // Whatever the range: it is covered, in at most the steps asked for, of a 1-2-5 size,
    // and no coarser than needed (the next smaller step would take more steps).
    void niceScaleCoversAnyRange() {
        // A fixed seed makes every run draw the same 5000 ranges, so a failure can be repeated.
        QRandomGenerator random(4416);
        for (int i = 0; i < 5000; ++i) {
            // bounded(-4, 7) leaves 7 out, so magnitudes run from 1e-4 to 1e6.
            const double magnitude = std::pow(10.0, random.bounded(-4, 7));
            const double low = (random.generateDouble() - 0.5) * magnitude;
            // generateDouble can return 0, and the 1e-12 keeps high above low.
            const double high = low + random.generateDouble() * magnitude + 1e-12;
            // From 2 to 9 steps are asked for.
            const int steps = 2 + random.bounded(8);
            const ValueScale s = NiceScale(low, high, steps);
            const QString what = QStringLiteral("%1 … %2 in %3: %4 … %5 by %6")
                                     .arg(low, 0, 'g', 17)
                                     .arg(high, 0, 'g', 17)
                                     .arg(steps)
                                     .arg(s.low)
                                     .arg(s.high)
                                     .arg(s.step);
            QVERIFY2(s.low <= low && s.high >= high, qPrintable(what));
            // The number of steps is rounded, since the division rarely gives an exact whole
            // number.
            QVERIFY2(std::llround((s.high - s.low) / s.step) <= steps, qPrintable(what));
            QVERIFY2(oneTwoFive(s.step), qPrintable(what));
            // Allowing one more step must never make the step larger.
            const ValueScale finer = NiceScale(low, high, steps + 1);
            QVERIFY2(finer.step <= s.step, qPrintable(what));
            // N steps give N + 1 ticks.
            QVERIFY2(ValueTicks(s).size() == std::llround((s.high - s.low) / s.step) + 1,
                     qPrintable(what));
        }
    }

    void valueLabelsInTheUsersFormat() {
        const QLocale ru(QLocale::Russian, QLocale::Russia);
        // The group separator is taken from the locale rather than written out, because its
        // character depends on the locale data.
        const QString g = ru.groupSeparator();
        QCOMPARE(labels(ValueTicks(NiceScale(0, 11500, 6), ru)),
                 (QStringList{"0", "2" + g + "000", "4" + g + "000", "6" + g + "000",
                              "8" + g + "000", "10" + g + "000", "12" + g + "000"}));
        QCOMPARE(labels(ValueTicks(NiceScale(0, 1.5, 6), ru)),
                 (QStringList{"0,0", "0,5", "1,0", "1,5"}));
    }

    void timeTicks_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("ticks");
        // A minute's span gets 10-second ticks from the first round 10 seconds after 14:36:07.250;
        // both ends, being off a tick, get none.
        QTest::newRow("trend, 60 s") << "2024-03-01 14:36:07.250"
                                     << "2024-03-01 14:37:07.250"
                                     << "14:36:10 14:36:20 14:36:30 14:36:40 14:36:50 14:37:00";
        // Ten seconds get 2-second steps, and 14:36:08 is the first even second in the range.
        QTest::newRow("trend, 10 s") << "2024-03-01 14:36:07.250"
                                     << "2024-03-01 14:36:17.250"
                                     << "14:36:08 14:36:10 14:36:12 14:36:14 14:36:16";
        QTest::newRow("trend, an hour") << "2024-03-01 14:36:07.250"
                                        << "2024-03-01 15:36:07.250"
                                        << "14:40 14:50 15:00 15:10 15:20 15:30";
        // Ends that fall on a step are ticks themselves: 30 minutes by 5 give 7.
        QTest::newRow("from a tick") << "2024-03-01 14:00"
                                     << "2024-03-01 14:30"
                                     << "14:00 14:05 14:10 14:15 14:20 14:25 14:30";
        // 20 records of the 3-minute profile: round tens of minutes, not 14:36, 14:50.
        QTest::newRow("3-minute profile") << "2024-03-01 13:39"
                                          << "2024-03-01 14:36"
                                          << "13:40 13:50 14:00 14:10 14:20 14:30";
        // Labels show only the clock time, so the change of day does not show in them.
        QTest::newRow("across midnight") << "2024-03-01 23:58"
                                         << "2024-03-02 00:02"
                                         << "23:58 23:59 00:00 00:01 00:02";
        // Three days of the 30-minute profile: noon and midnight, not steps of 12 h 45 min.
        QTest::newRow("30-minute profile, days") << "2024-03-01 10:30"
                                                 << "2024-03-04 14:00"
                                                 << "01.03 12:00|02.03 00:00|02.03 12:00|03.03 "
                                                    "00:00|03.03 12:00|04.03 00:00|04.03 12:00";
        // Day ticks fall at midnight, so a range starting at 10:00 gets its first tick at the next
        // midnight.
        QTest::newRow("four days") << "2024-03-01 10:00"
                                   << "2024-03-05 09:00"
                                   << "02.03 03.03 04.03 05.03";
        // Over two weeks only the Mondays are ticked.
        QTest::newRow("two weeks, Mondays") << "2024-03-01 00:00"
                                            << "2024-03-15 00:00"
                                            << "04.03 11.03";
        // Month ticks are on the first of each month and show month and year.
        QTest::newRow("months") << "2024-01-15 00:00"
                                << "2024-06-20 00:00"
                                << "02.2024 03.2024 04.2024 05.2024 06.2024";
        QTest::newRow("years, half years") << "2021-05-01 00:00"
                                           << "2024-05-01 00:00"
                                           << "07.2021 01.2022 07.2022 01.2023 07.2023 01.2024";
        // An empty range yields no ticks, which joins to an empty string.
        QTest::newRow("empty range") << "2024-03-01 14:00"
                                     << "2024-03-01 14:00"
                                     << "";
    }
    void timeTicks() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, ticks);
        const QList<AxisTick> t = TimeTicks(at(from), at(to), 6);
        // The separator is chosen by whether the expected string contains '|'.
        QCOMPARE(labels(t).join(ticks.contains(u'|') ? u'|' : u' '), ticks);
        for (const AxisTick& tick : t) {
            // No tick lies outside the range asked for.
            QVERIFY(tick.value >= double(at(from)) && tick.value <= double(at(to)));
            // Every tick falls on a whole second of the local clock.
            QCOMPARE(QDateTime::fromMSecsSinceEpoch(qint64(tick.value)).time().msec(), 0);
        }
    }

    // Hours of the local clock, also on the night the clocks go forward.
    void timeTicksAcrossSummerTime() {
        // That night the local clock jumps from 02:00 to 03:00, so 02:00 never occurs and the
        // hourly ticks skip it: six ticks over five real hours.
        TimeZoneScope berlin("Europe/Berlin");
        QCOMPARE(labels(TimeTicks(at("2024-03-31 00:00"), at("2024-03-31 06:00"), 6)),
                 (QStringList{"00:00", "01:00", "03:00", "04:00", "05:00", "06:00"}));
    }

    // Round minutes of the local clock where it is half an hour off the hours of UTC.
    void timeTicksInAZoneOffTheHour() {
        // This zone is half an hour off UTC, so ticks at round ten minutes of UTC would show as
        // :00 past five-minute marks; the expected ticks are round on the local clock.
        TimeZoneScope kolkata("Asia/Kolkata");
        QCOMPARE(labels(TimeTicks(at("2024-03-01 10:07"), at("2024-03-01 10:52"), 6)),
                 (QStringList{"10:10", "10:20", "10:30", "10:40", "10:50"}));
    }
};

// Unlike the answer check, this test creates an application object through QTEST_MAIN.
QTEST_MAIN(TestChartTicks)
#include "tst_chart_ticks.moc"
