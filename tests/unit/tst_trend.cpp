// The trend window's history: dropping what left the time window, the gaps left by values
// without information, the thinning to the chart's width and the Y range of what is seen.
#include "pages/measure/TrendHistory.h"

#include <QtTest>
#include <cmath>
#include <limits>

namespace {
using Values = std::array<float, kMeasuredValueCount>;
using Flags = std::array<bool, kMeasuredValueCount>;

// A sample whose value n is `x` for every n.
void add(TrendHistory& h, qint64 t, float x, bool noInfo = false) {
    // Every slot gets the same value and the same no-information flag, so any value index reads
    // back the pattern.
    Values v;
    v.fill(x);
    Flags f;
    f.fill(noInfo);
    h.Add(t, v, f);
}

// "3 5 - 7": samples of value 0 at t = 0, 1000, 2000 ...; "-" is a sample without information.
TrendHistory fromPattern(const QString& pattern) {
    TrendHistory h;
    qint64 t = 0;
    for (const QString& word : pattern.split(u' ', Qt::SkipEmptyParts)) {
        // A dash adds a sample of value 0 flagged as without information.
        if (word == u"-") add(h, t, 0, true);
        else add(h, t, word.toFloat());
        // Samples are 1000 apart, so the k-th word of the pattern sits at time 1000 × k, counting
        // from 0.
        t += 1000;
    }
    return h;
}

// The segments as "3 5 | 7": values of each line, lines divided by "|".
QString shown(const QList<QList<QPointF>>& lines) {
    QStringList texts;
    for (const auto& line : lines) {
        QStringList ys;
        // Only y values are written, one group per segment; x is checked directly where it
        // matters.
        for (const QPointF& p : line) ys << QString::number(p.y());
        texts << ys.join(u' ');
    }
    return texts.join(QStringLiteral(" | "));
}
} // namespace

class TestTrend : public QObject {
    Q_OBJECT
private slots:
    void trimToTheWindow_data() {
        QTest::addColumn<qint64>("from");
        QTest::addColumn<int>("dropped");
        QTest::addColumn<QString>("left");
        // Trim drops only samples strictly before the given time: from 3000 the sample at 3000
        // stays, and from 2500 the same three samples at 0, 1000 and 2000 go.
        QTest::newRow("before all") << qint64(-5000) << 0 << "1 2 3 4 5";
        QTest::newRow("exactly the first") << qint64(0) << 0 << "1 2 3 4 5";
        QTest::newRow("between samples") << qint64(2500) << 3 << "4 5";
        QTest::newRow("on a sample") << qint64(3000) << 3 << "4 5";
        QTest::newRow("after all") << qint64(9000) << 5 << "";
    }
    void trimToTheWindow() {
        QFETCH(qint64, from);
        QFETCH(int, dropped);
        QFETCH(QString, left);
        TrendHistory h = fromPattern(QStringLiteral("1 2 3 4 5"));
        const quint64 revision = h.Revision();
        QCOMPARE(h.Trim(from), dropped);
        QCOMPARE(h.Size(), 5 - dropped);
        // The revision must move exactly when something was dropped.
        QCOMPARE(h.Revision() != revision, dropped > 0);
        QCOMPARE(shown(h.Segments(0, -100000, 100000, 100)), left);
    }

    void boundedInAnyCase() {
        TrendHistory h;
        // Sample i has value i at time i, so once the ten oldest are pushed out the lowest value
        // left is 10.
        for (int i = 0; i < TrendHistory::kMaxSamples + 10; ++i) add(h, i, float(i));
        QCOMPARE(h.Size(), TrendHistory::kMaxSamples);
        // The oldest went first.
        QCOMPARE(h.ValueRange({0}, 0, std::numeric_limits<qint64>::max()).low, 10.0);
    }

    void gapsBreakTheLine_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("lines");
        QTest::newRow("no gap") << "1 2 3" << "1 2 3";
        QTest::newRow("one gap") << "1 2 - 4 5" << "1 2 | 4 5";
        // Gaps at either end leave no empty line, a sample between two gaps makes a one-point
        // line, and a run of gaps breaks the line once.
        QTest::newRow("gaps at the ends") << "- 2 3 -" << "2 3";
        QTest::newRow("a lone point") << "1 - 3 - 5 6" << "1 | 3 | 5 6";
        QTest::newRow("long gap") << "1 - - - 5" << "1 | 5";
        QTest::newRow("nothing but gaps") << "- - -" << "";
        // Values parsed from nan and inf break the line just as flagged samples do.
        QTest::newRow("not a number") << "1 nan 3 inf 5" << "1 | 3 | 5";
    }
    void gapsBreakTheLine() {
        QFETCH(QString, pattern);
        QFETCH(QString, lines);
        QCOMPARE(shown(fromPattern(pattern).Segments(0, 0, 100000, 100)), lines);
    }

    void gapOfTheEmptiedPageAndTimesInOrder() {
        TrendHistory h;
        add(h, 1000, 1);
        // AddGap breaks the line at time 2000 without a value of its own.
        h.AddGap(2000);
        add(h, 1500, 3); // the clock set back: kept after the gap
        const auto lines = h.Segments(7, 0, 5000, 100);
        QCOMPARE(shown(lines), QStringLiteral("1 | 3"));
        // The later sample, stamped 1500, is drawn at the gap's 2000, so x never goes back.
        QCOMPARE(lines[1][0].x(), 2000.0);
    }

    void onlyTheTimeAskedFor() {
        const TrendHistory h = fromPattern(QStringLiteral("1 2 3 4 5"));
        // Both ends of the window count: the samples at 1000 and 3000 are included, and the first
        // and last points sit exactly on them.
        const auto lines = h.Segments(0, 1000, 3000, 100);
        QCOMPARE(shown(lines), QStringLiteral("2 3 4"));
        QCOMPARE(lines[0].first().x(), 1000.0);
        QCOMPARE(lines[0].last().x(), 3000.0);
    }

    void thinnedToTheColumnsKeepingPeaks() {
        // 1000 samples over 10 s, a spike at sample 500 and a dip at 700, a gap at 300.
        TrendHistory h;
        for (int i = 0; i < 1000; ++i) {
            const float x = i == 500 ? 100.f : i == 700 ? -100.f : float(i % 7);
            // Times are 10 × i, so the flagged sample 300 lies at 3000 and splits the data into
            // two lines.
            add(h, 10 * i, x, i == 300);
        }
        const auto lines = h.Segments(0, 0, 10000, 50);
        QCOMPARE(lines.size(), 2);
        int points = 0;
        double low = 0, high = 0, lastX = -1;
        for (const auto& line : lines)
            for (const QPointF& p : line) {
                QVERIFY(p.x() > lastX); // in time order
                lastX = p.x();
                low = std::min(low, p.y());
                high = std::max(high, p.y());
                ++points;
            }
        // The bound allows two points per column plus two, yet the lone spike and dip must both
        // survive the thinning.
        QVERIFY2(points <= 2 * 50 + 2, qPrintable(QString::number(points)));
        QCOMPARE(high, 100.0);
        QCOMPARE(low, -100.0);
        QVERIFY(lines[0].last().x() < 3000 && lines[1].first().x() > 3000);
    }

    void yRangeOfWhatIsSeen_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<bool>("any");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<double>("axisLow");
        QTest::addColumn<double>("axisHigh");
        // The axis adds 5 % of the span on each side, so 10 to 30 widens by 1. With no span it
        // adds 5 % of the value, so 220 gives ±11 and -4 gives ±0.2. Zero gives -1 to 1, and
        // nothing in view gives 0 to 1.
        QTest::newRow("spread") << "10 30 - 20" << qint64(0) << true << 10.0 << 30.0 << 9.0 << 31.0;
        // Starting at 1000 leaves out the -50 at time 0.
        QTest::newRow("older points left out") << "-50 30 20 25" << qint64(1000) << true << 20.0 << 30.0 << 19.5 << 30.5;
        QTest::newRow("all equal") << "220 220 220" << qint64(0) << true << 220.0 << 220.0 << 209.0 << 231.0;
        QTest::newRow("all equal, negative") << "-4 -4" << qint64(0) << true << -4.0 << -4.0 << -4.2 << -3.8;
        QTest::newRow("all zero") << "0 0" << qint64(0) << true << 0.0 << 0.0 << -1.0 << 1.0;
        QTest::newRow("no information only") << "- -" << qint64(0) << false << 0.0 << 0.0 << 0.0 << 1.0;
        QTest::newRow("nothing in view") << "1 2" << qint64(5000) << false << 0.0 << 0.0 << 0.0 << 1.0;
    }
    void yRangeOfWhatIsSeen() {
        QFETCH(QString, pattern);
        QFETCH(qint64, from);
        QFETCH(bool, any);
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(double, axisLow);
        QFETCH(double, axisHigh);
        const TrendHistory h = fromPattern(pattern);
        const TrendHistory::Range r = h.ValueRange({0}, from, 100000);
        QCOMPARE(r.any, any);
        if (any) {
            QCOMPARE(r.low, low);
            QCOMPARE(r.high, high);
        }
        const TrendHistory::Range axis = AxisRange(r);
        // qFuzzyCompare fails against 0, so both sides are shifted by 1000 before comparing.
        QVERIFY(qFuzzyCompare(axis.low + 1000, axisLow + 1000));
        QVERIFY(qFuzzyCompare(axis.high + 1000, axisHigh + 1000));
    }

    void yRangeOfTheChosenValuesOnly() {
        TrendHistory h;
        Values v{};
        // Value n is 10 × n and only value 3 is flagged, so values 1, 3 and 5 give 10, nothing and
        // 50.
        for (int n = 0; n < kMeasuredValueCount; ++n) v[size_t(n)] = float(n * 10);
        Flags f{};
        f[3] = true;
        h.Add(0, v, f);
        const auto r = h.ValueRange({1, 3, 5}, 0, 0);
        QCOMPARE(r.low, 10.0);
        QCOMPARE(r.high, 50.0);
        // A range over only flagged values, or over no values at all, reports none.
        QVERIFY(!h.ValueRange({3}, 0, 0).any);
        QVERIFY(!h.ValueRange({}, 0, 0).any);
    }
};

QTEST_APPLESS_MAIN(TestTrend)
#include "tst_trend.moc"
