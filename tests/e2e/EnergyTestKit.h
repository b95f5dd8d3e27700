#pragma once
// What the energy page's tests share: opening the page, waiting for a profile reading to
// end, the clearing date a 30-minute reading ends at, and a profile's table, chart and CSV
// button with the texts they show.
#include "ChartTestKit.h"
#include "SimFixture.h"
#include "device/ProfileValues.h"
#include "pages/energy/ProfileView.h"
#include "platform/FormatFloat.h"

#include <QChartView>
#include <QLineSeries>
#include <QPushButton>
#include <QTableView>
#include <QTime>

inline void openEnergy(SimFixture& f) {
    f.w->ShowAllPages();
    f.w->pageTabs->setCurrentIndex(4);
}
// The clearing date with which a 30-minute reading started at `started` shows `records`
// records where summer time is not in force (the energy tests run in Moscow time): the
// reading ends at the first interval that starts earlier than the clearing plus an hour.
inline QDateTime ClearingForRecords(const QDateTime& started, int records) {
    return IntervalStart(started, k30minStep, records - 1).addSecs(60 - 3600);
}
// Waits until a reading of about `readingMs` started now neither begins within the guard
// after an interval boundary nor crosses the next boundary, so the records it asks for and
// its rows' times follow from the moment it starts (a boundary on the way shifts them by
// one, as it should).
inline void awayFromBoundary(int stepSecs, int readingMs = 5000) {
    const int stepMs = stepSecs * 1000;
    for (;;) {
        const int into = QTime::currentTime().msecsSinceStartOfDay() % stepMs;
        if (into >= kBoundaryGuardMs && stepMs - into > readingMs + kBoundaryGuardMs) return;
        QTest::qWait(200);
    }
}
inline void waitReadingEnd(SimFixture& f, int ms = 15000) {
    QTRY_VERIFY_WITH_TIMEOUT(!f.energy->ReadingRunning(), ms);
}
// The profile of tab 0 (3-minute) or 1 (30-minute), and its table, chart and CSV button.
inline ProfileView* profileView(SimFixture& f, int tab) {
    return Find<ProfileView>(*f.energy, tab == 0 ? "sPageControl3min" : "sPageControl30min");
}
inline bool threeMinute(ProfileView* v) {
    return v->objectName() == QLatin1String("sPageControl3min");
}
inline QTableView* table(ProfileView* v) {
    return Find<QTableView>(*v, threeMinute(v) ? "StringGrid3min" : "StringGrid30min");
}
inline QChartView* chart(ProfileView* v) {
    return Find<QChartView>(*v, threeMinute(v) ? "Chart3min" : "Chart2");
}
inline QPushButton* saveButton(ProfileView* v) {
    return Find<QPushButton>(*v, threeMinute(v) ? "BtnSave3minCsv" : "BtnSave30minCsv");
}
// The text of a table cell as the table shows it.
inline QString text(ProfileView* v, int row, int column) {
    return table(v)->model()->index(row, column).data().toString();
}
inline QString cell(ProfileView* v, int row, int column) {
    return text(v, row, column).trimmed();
}
inline int tableRows(ProfileView* v) {
    return table(v)->model()->rowCount();
}
inline int points(ProfileView* v) {
    return int(static_cast<QLineSeries*>(chart(v)->chart()->series().value(0))->count());
}
// The profile's chart: the active powers against an axis at the left, the reactive ones
// against one at the right, each titled with its unit, from zero and on round ticks, every
// point within its axis; the time on round steps of `stepMs`, labelled in `format`. The
// table's value columns and the legend name the unit.
inline void checkProfileChart(ProfileView* v, qint64 stepMs, const QString& format) {
    QChart* c = chart(v)->chart();
    const QList<QAbstractSeries*> lines = c->series();
    QCOMPARE(lines.size(), 4);
    const QStringList titles = {"А +, Вт", "А -, Вт", "Р +, вар", "Р -, вар"};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(table(v)->model()->headerData(2 + i, Qt::Horizontal).toString(), titles[i]);
        QCOMPARE(lines[i]->name(), titles[i]);
        auto* axis = qobject_cast<QValueAxis*>(valueAxisOf(lines[i]));
        QVERIFY(axis);
        QCOMPARE(axis->titleText(), i < 2 ? QStringLiteral("Активная мощность, Вт") : QStringLiteral("Реактивная мощность, вар"));
        QCOMPARE(axis->alignment(), i < 2 ? Qt::AlignLeft : Qt::AlignRight);
        QVERIFY(axis->min() <= 0);
        for (const QPointF& p : static_cast<QLineSeries*>(lines[i])->points())
            QVERIFY2(p.y() >= axis->min() && p.y() <= axis->max(), qPrintable(QString::number(p.y())));
    }
    QVERIFY(valueAxisOf(lines[0]) == valueAxisOf(lines[1]) && valueAxisOf(lines[2]) == valueAxisOf(lines[3]));
    QCOMPARE(valueAxes(c).size(), 2);
    for (QAbstractAxis* a : valueAxes(c)) {
        checkValueTicks(a);
        if (QTest::currentTestFailed()) return;
    }
    QCOMPARE(c->axes(Qt::Horizontal).value(0)->titleText(), QStringLiteral("Время"));
    checkTimeTicks(c->axes(Qt::Horizontal).value(0), stepMs, format);
}
inline QString number(float v) {
    return FormatFloat(QStringLiteral("#,##0.000"), double(v));
}
