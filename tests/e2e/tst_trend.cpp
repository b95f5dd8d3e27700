// The trend window against the simulator: the values are recorded while it is hidden and
// drawn at once when it opens, the points are the values the page shows, unchecking and
// checking change the lines at once, each unit gets an axis of its own titled with it, the
// ticks are round, and a value without information breaks its line.
#include "ChartTestKit.h"
#include "SimFixture.h"
#include "main/Skins.h"
#include "pages/measure/TrendWindow.h"

#include <QChart>
#include <QCheckBox>
#include <QChartView>
#include <QLegendMarker>
#include <QLineSeries>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QValueAxis>
#include <algorithm>

namespace {
QChart* chartOf(const SimFixture& f) { return Find<QChartView>(*f.w, "ChartTrend")->chart(); }

// The series of the value named `name`, oldest run first.
QList<QLineSeries*> linesOf(const SimFixture& f, const QString& name) {
    QList<QLineSeries*> found;
    for (QAbstractSeries* s : chartOf(f)->series())
        if (s->name() == name) found << static_cast<QLineSeries*>(s);
    std::sort(found.begin(), found.end(), [](QLineSeries* a, QLineSeries* b) {
        const qreal ax = a->count() ? a->at(0).x() : 0, bx = b->count() ? b->at(0).x() : 0;
        return ax < bx;
    });
    return found;
}

// The legend entries of the value named `name` that are shown.
int shownMarkers(const SimFixture& f, const QString& name) {
    int shown = 0;
    for (QLegendMarker* m : chartOf(f)->legend()->markers())
        if (m->label() == name && m->isVisible()) ++shown;
    return shown;
}

int pointsOf(const QList<QLineSeries*>& lines) {
    int n = 0;
    for (QLineSeries* s : lines) n += s->count();
    return n;
}

void startPoll(SimFixture& f) {
    Find<QLineEdit>(*f.poll, "EditAuto")->setText("20");
    Find<QCheckBox>(*f.poll, "CheckBoxAuto")->setChecked(true);
    Find<QPushButton>(*f.poll, "BitBtnStart")->click();
}

void stopPoll(SimFixture& f) {
    Find<QPushButton>(*f.poll, "BitBtnStart")->click();
    QTRY_VERIFY(!f.m->AwaitingAnswer());
}

// The page's field n as the chart's last point of value n would show it.
void lastPointIsShown(const SimFixture& f, int n) {
    const QList<QLineSeries*> lines = linesOf(f, MeasuredValueName(n));
    QVERIFY(!lines.isEmpty() && lines.last()->count() > 0);
    const double y = lines.last()->at(lines.last()->count() - 1).y();
    QCOMPARE(QString::number(y, 'f', MeasuredValueIndex[size_t(n)].style), f.field(n).remove(u','));
}

void waitForSamples(const TrendWindow* trend, int more) {
    const int target = trend->History().Size() + more;
    QTRY_VERIFY_WITH_TIMEOUT(trend->History().Size() >= target, 5000);
}
} // namespace

class TestTrend : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void recordsHiddenDrawsTheChosenValuesShown() {
        SimFixture f;
        const float sent[4] = {231.25f, 229.5f, 230.125f, 4.9876f};
        for (int n = 0; n < 4; ++n) f.sim.device().setMeasured(n, sent[n]);
        TrendWindow* trend = f.measure->Trend();
        QVERIFY(trend->isWindow());
        QVERIFY(!trend->isVisible());
        const qint64 started = QDateTime::currentMSecsSinceEpoch();
        startPoll(f);
        waitForSamples(trend, 5);
        // Hidden, it records but leaves the chart alone.
        QVERIFY(chartOf(f)->series().isEmpty());

        Find<QPushButton>(*f.w, "BtnTrend")->click();
        QVERIFY(trend->isVisible());
        QCOMPARE(trend->windowTitle(), QStringLiteral("Тренд измеряемых величин"));
        QCOMPARE(trend->Checked(), (std::vector<int>{0, 1, 2}));
        QCOMPARE(Find<QSpinBox>(*trend, "SpinWindow")->value(), 60);
        // Drawn at once, the recorded past included, one line for each value checked.
        QStringList names;
        for (QAbstractSeries* s : chartOf(f)->series()) names << s->name();
        QCOMPARE(names, (QStringList{"Ua, B", "Ub, B", "Uc, B"}));
        for (int n = 0; n < 3; ++n) {
            QVERIFY(pointsOf(linesOf(f, MeasuredValueName(n))) >= 5);
            lastPointIsShown(f, n);
            QCOMPARE(linesOf(f, MeasuredValueName(n)).last()->points().last().y(), double(sent[n]));
        }
        const auto* timeAxis = qobject_cast<QValueAxis*>(chartOf(f)->axes(Qt::Horizontal).value(0));
        QVERIFY(timeAxis);
        QCOMPARE(timeAxis->titleText(), QStringLiteral("Время"));
        QCOMPARE(qint64(timeAxis->max() - timeAxis->min()), 60000);
        QVERIFY(timeAxis->max() >= double(started));
        checkTimeTicks(chartOf(f)->axes(Qt::Horizontal).value(0), 10000, QStringLiteral("HH:mm:ss"));
        // The voltages against one axis at the left, titled with their unit, on round ticks.
        QCOMPARE(valueAxes(chartOf(f)).size(), 1);
        auto* volts = qobject_cast<QValueAxis*>(valueAxes(chartOf(f)).value(0));
        QVERIFY(volts);
        QCOMPARE(volts->titleText(), QStringLiteral("Напряжение, В"));
        QCOMPARE(volts->alignment(), Qt::AlignLeft);
        QVERIFY(volts->min() < 229.5 && volts->max() > 231.25 && volts->max() < 240);
        checkValueTicks(volts);
        for (QAbstractSeries* s : chartOf(f)->series()) QCOMPARE(valueAxisOf(s), volts);

        // Unchecked: its line goes at once; checked: the recorded past of the value at once.
        auto* list = Find<QListWidget>(*trend, "ListValues");
        list->item(1)->setCheckState(Qt::Unchecked);
        QVERIFY(linesOf(f, "Ub, B").isEmpty());
        const qint64 checkedAt = QDateTime::currentMSecsSinceEpoch();
        list->item(3)->setCheckState(Qt::Checked);
        const QList<QLineSeries*> ia = linesOf(f, "Ia, A");
        QCOMPARE(ia.size(), 1);
        QVERIFY(ia[0]->count() >= 5);
        QVERIFY(ia[0]->at(0).x() < double(checkedAt));
        lastPointIsShown(f, 3);

        // A current: an axis of its own at the right, titled with its unit; the voltages keep
        // theirs.
        QCOMPARE(valueAxes(chartOf(f)).size(), 2);
        auto* amps = qobject_cast<QValueAxis*>(valueAxisOf(ia[0]));
        QVERIFY(amps && amps != volts);
        QCOMPARE(amps->titleText(), QStringLiteral("Ток, А"));
        QCOMPARE(amps->alignment(), Qt::AlignRight);
        QVERIFY(amps->min() <= 4.9876 && amps->max() >= 4.9876 && amps->max() < 6);
        checkValueTicks(amps);
        QCOMPARE(valueAxisOf(linesOf(f, "Ua, B").value(0)), volts);
        // A third unit at the left again; a value of a unit shown already takes its axis.
        list->item(25)->setCheckState(Qt::Checked); // F
        list->item(27)->setCheckState(Qt::Checked); // Iср
        QCOMPARE(valueAxes(chartOf(f)).size(), 3);
        QAbstractAxis* hertz = valueAxisOf(linesOf(f, MeasuredValueName(25)).value(0));
        QVERIFY(hertz);
        QCOMPARE(hertz->titleText(), QStringLiteral("Частота, Гц"));
        QCOMPARE(hertz->alignment(), Qt::AlignLeft);
        QCOMPARE(valueAxisOf(linesOf(f, MeasuredValueName(27)).value(0)), amps);
        checkValueTicks(hertz);
        // Without the currents their axis goes, and the frequency's takes the right.
        list->item(3)->setCheckState(Qt::Unchecked);
        list->item(27)->setCheckState(Qt::Unchecked);
        list->item(25)->setCheckState(Qt::Unchecked);
        list->item(25)->setCheckState(Qt::Checked);
        QCOMPARE(valueAxes(chartOf(f)).size(), 2);
        hertz = valueAxisOf(linesOf(f, MeasuredValueName(25)).value(0));
        QCOMPARE(hertz->titleText(), QStringLiteral("Частота, Гц"));
        QCOMPARE(hertz->alignment(), Qt::AlignRight);
        QCOMPARE(valueAxisOf(linesOf(f, "Ua, B").value(0))->titleText(), QStringLiteral("Напряжение, В"));
        list->item(25)->setCheckState(Qt::Unchecked);
        list->item(3)->setCheckState(Qt::Checked);
        const QList<QLineSeries*> ia2 = linesOf(f, "Ia, A");
        QCOMPARE(ia2.size(), 1);

        // A shorter window: older points leave the chart and the axis; the ticks every 2 s.
        waitForSamples(trend, 2);
        Find<QSpinBox>(*trend, "SpinWindow")->setValue(10);
        QCOMPARE(qint64(timeAxis->max() - timeAxis->min()), 10000);
        QVERIFY(ia2[0]->at(0).x() >= timeAxis->min());
        checkTimeTicks(chartOf(f)->axes(Qt::Horizontal).value(0), 2000, QStringLiteral("HH:mm:ss"));

        stopPoll(f);
        Find<QPushButton>(*trend, "BtnTrendClear")->click();
        QCOMPARE(trend->History().Size(), 0);
        QCOMPARE(pointsOf(linesOf(f, "Ua, B")), 0);
        trend->close();
        QVERIFY(!trend->isVisible());
    }

    void noInformationBreaksTheLine() {
        SimFixture f;
        TrendWindow* trend = f.measure->Trend();
        Find<QPushButton>(*f.w, "BtnTrend")->click();
        startPoll(f);
        waitForSamples(trend, 3);
        f.sim.device().setNoInfo(0, true);
        QTRY_COMPARE_WITH_TIMEOUT(f.field(0), QStringLiteral("нет информ."), 5000);
        const qint64 gapAt = QDateTime::currentMSecsSinceEpoch();
        waitForSamples(trend, 3);
        f.sim.device().setNoInfo(0, false);
        QTRY_VERIFY_WITH_TIMEOUT(f.field(0) != QStringLiteral("нет информ."), 5000);
        waitForSamples(trend, 3);
        stopPoll(f);
        trend->Redraw(true);

        // Ua: two runs, one before and one after the gap, no line across it.
        const QList<QLineSeries*> ua = linesOf(f, "Ua, B");
        QCOMPARE(ua.size(), 2);
        for (QLineSeries* s : ua)
            for (const QPointF& p : s->points()) QCOMPARE(p.x() < double(gapAt), s == ua[0]);
        lastPointIsShown(f, 0);
        // One legend entry for Ua, and Ub, never without information, one unbroken line. (A
        // series just added hides the legend's entries until the chart has laid them out.)
        QTRY_COMPARE(shownMarkers(f, "Ua, B"), 1);
        QCOMPARE(ua[1]->pen().color(), ua[0]->pen().color());
        // A skin change gives the chart a new theme; both runs keep one colour and one entry.
        for (const char* skin : {"WMP11 (internal)", "Neutral (internal)"}) {
            QVERIFY(ApplySkin(QString::fromLatin1(skin)));
            QCOMPARE(ua[1]->pen().color(), ua[0]->pen().color());
        }
        QTRY_COMPARE(shownMarkers(f, "Ua, B"), 1);
        const QList<QLineSeries*> ub = linesOf(f, "Ub, B");
        QCOMPARE(ub.size(), 1);
        QVERIFY(ub[0]->at(0).x() < double(gapAt) && ub[0]->points().last().x() > double(gapAt));
    }
};

QTEST_MAIN(TestTrend)
#include "tst_trend.moc"
