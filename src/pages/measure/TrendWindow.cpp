/*
 * Builds the trend window and records every decoded answer of the measured-values page in a
 * TrendHistory. The chart is drawn only while the window is shown, driven by a timer. Redraw trims
 * the history and moves the time axis on every tick; only when the history revision changed, or
 * when forced, does it go further. It then arranges one value axis per unit, rebuilds each value's
 * series from the history's segments, and fits each axis to its values. The window's button goes
 * into the poll group's grid, and the page's clear signal records a gap.
 */
#include "pages/measure/TrendWindow.h"

#include "device/MeasuredUnits.h"
#include "pages/PageHost.h"
#include "pages/TimeChart.h"
#include "pages/measure/MeasurePage.h"
#include "pages/measure/PollGroup.h"
#include "widgets/Controls.h"
#include "widgets/Handlers.h"
#include "widgets/Keyboard.h"
#include "widgets/ScreenFit.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLegendMarker>
#include <QLineSeries>
#include <QListWidget>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Checked when the window is first opened: the phase voltages Ua, Ub, Uc.
constexpr int kFirstChecked = 3;
// The spin box's upper limit of 3600 s is the hour that kMaxSamples is sized for.
constexpr int kDefaultWindow = 60; // s
} // namespace

// Parented to the host window but flagged Qt::Window, so it is a top-level window of its own that
// is deleted with the host.
TrendWindow::TrendWindow(PageHost& host, MeasurePage& page, PollGroup& poll) : QWidget(&host.Window(), Qt::Window) {
    Named(this, "TrendWindow", QStringLiteral("Тренд измеряемых величин"));
    SetAccessibleRole(this, QAccessible::Window);
    KeepOnScreen(this);
    setWindowTitle(QStringLiteral("Тренд измеряемых величин"));
    resize(900, 520);

    ListValues = Named(new QListWidget(this), "ListValues", QStringLiteral("Величины"));
    for (int n = 0; n < kMeasuredValueCount; ++n) {
        auto* item = new QListWidgetItem(MeasuredValueName(n), ListValues);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // The check states are set before itemChanged is connected, so building the list triggers
        // no redraw.
        item->setCheckState(n < kFirstChecked ? Qt::Checked : Qt::Unchecked);
    }
    // Wide enough for the longest value name plus the check box.
    ListValues->setFixedWidth(ListValues->sizeHintForColumn(0) + 40);
    SpinWindow = Named(new QSpinBox(this), "SpinWindow", QStringLiteral("Окно, с"));
    SpinWindow->setRange(10, 3600);
    SpinWindow->setValue(kDefaultWindow);
    BtnTrendClear = NewButton(this, "BtnTrendClear", QStringLiteral("Очистить"));
    ChartTrend = Named(new QChartView(this), "ChartTrend", QStringLiteral("График тренда"));
    SetAccessibleRole(ChartTrend, QAccessible::Chart);
    BuildChart();

    auto* left = new QVBoxLayout;
    left->addWidget(ListValues, 1);
    auto* windowRow = new QHBoxLayout;
    windowRow->addWidget(NewCaption(this, QStringLiteral("Окно, с"), SpinWindow));
    windowRow->addWidget(SpinWindow, 1);
    left->addLayout(windowRow);
    left->addWidget(BtnTrendClear);
    auto* row = new QHBoxLayout(this);
    row->addLayout(left);
    row->addWidget(ChartTrend, 1);

    redrawTimer = new QTimer(this);
    // 1000 / 8 gives 125 ms between timer redraws.
    redrawTimer->setInterval(1000 / kRedrawsPerSecond);
    // Unforced: unless new samples arrived, the tick only moves the time axis.
    On(redrawTimer, &QTimer::timeout, this, [this] { Redraw(); });
    // A changed check or window length needs a full redraw even when no sample changed.
    On(ListValues, &QListWidget::itemChanged, this, [this] { Redraw(true); });
    On(SpinWindow, &QSpinBox::valueChanged, this, [this] { Redraw(true); });
    On(BtnTrendClear, &QPushButton::clicked, this, [this] {
        // Empties the history of all 29 values, not only the checked ones.
        history.Clear();
        Redraw(true);
    });
    connect(&page, &MeasurePage::valuesDecoded, this, &TrendWindow::Record);
    // An all-NaN sample breaks every line at the moment the page was emptied; Trim drops it once
    // it leaves the window.
    On(&page, &MeasurePage::valuesCleared, this, [this] { history.AddGap(QDateTime::currentMSecsSinceEpoch()); });

    BtnTrend = NewButton(&poll, "BtnTrend", QStringLiteral("Тренд…"));
    // The static_cast assumes the poll group's layout is a QGridLayout; the button takes a new row
    // across both columns.
    auto* grid = static_cast<QGridLayout*>(poll.layout());
    grid->addWidget(BtnTrend, grid->rowCount(), 0, 1, 2);
    OrderTabsByLayout(this);
    // Raising and activating bring the window to the front even when it is already open.
    On(BtnTrend, &QPushButton::clicked, this, [this] {
        show();
        raise();
        activateWindow();
    });
}

void TrendWindow::BuildChart() {
    // A new theme colours every series by its place: the further runs of a value take their
    // first run's colour again.
    const TimeChart t = NewTimeChart(ChartTrend, QString(), [this] {
        for (const std::vector<QLineSeries*>& mine : lines)
            for (size_t k = 1; k < mine.size(); ++k) mine[k]->setPen(mine.front()->pen());
    });
    timeAxis = t.time;
    // The chart's first value axis becomes valueAxes[0], the left one; ArrangeAxes adds or removes
    // the others.
    valueAxes.push_back(t.values);
}

void TrendWindow::Record(const std::array<float, kMeasuredValueCount>& values,
                         const std::array<bool, kMeasuredValueCount>& noInfo) {
    // Only plain arrays here: the chart is redrawn by the timer while the window is shown.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    history.Add(now, values, noInfo);
    // Trimming here too keeps the history within the window while it is hidden and the timer is
    // stopped.
    history.Trim(now - WindowMs());
}

// Seconds to ms: 60 gives 60000.
qint64 TrendWindow::WindowMs() const { return qint64(SpinWindow->value()) * 1000; }

std::vector<int> TrendWindow::Checked() const {
    std::vector<int> checked;
    for (int n = 0; n < kMeasuredValueCount; ++n)
        if (ListValues->item(n)->checkState() == Qt::Checked) checked.push_back(n);
    return checked;
}

void TrendWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A forced redraw on show draws everything recorded while hidden; after that, the timer takes
    // over.
    Redraw(true);
    redrawTimer->start();
}

void TrendWindow::hideEvent(QHideEvent* event) {
    redrawTimer->stop();
    QWidget::hideEvent(event);
}

void TrendWindow::Redraw(bool force) {
    if (!isVisible()) return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 from = now - WindowMs();
    // Drops samples that aged out even when no new answer came in.
    history.Trim(from);
    // The time axis moves on every tick, so the lines scroll even without new samples.
    SetTimeRange(ChartTrend->chart(), timeAxis, from, now);
    if (!force && history.Revision() == drawnRevision) return;
    drawnRevision = history.Revision();
    const std::vector<int> checked = Checked();
    ArrangeAxes(checked);
    // One thinning column per pixel of the plot area, with at least 100.
    const int columns = std::max(100, int(ChartTrend->chart()->plotArea().width()));
    for (int n = 0; n < kMeasuredValueCount; ++n) {
        const bool shown = std::find(checked.begin(), checked.end(), n) != checked.end();
        // An unchecked value gets no runs and shown false, which removes all its series.
        SetLines(n, shown ? history.Segments(n, from, now, columns) : QList<QList<QPointF>>(), shown);
    }
    // Each axis fitted to the values of its unit.
    for (QCategoryAxis* axis : valueAxes) {
        std::vector<int> values;
        for (int n : checked)
            if (AxisOf(n) == axis) values.push_back(n);
        const TrendHistory::Range y = AxisRange(history.ValueRange(values, from, now));
        FitValueAxis(axis, y.low, y.high);
    }
}

void TrendWindow::ArrangeAxes(const std::vector<int>& checked) {
    std::vector<Quantity> units;
    for (int n : checked)
        if (std::find(units.begin(), units.end(), MeasuredQuantity(n)) == units.end()) units.push_back(MeasuredQuantity(n));
    // With the same units as before, the axes and attachments stay as they are.
    if (units == axisUnits) return;
    axisUnits = units;
    // One axis per unit, the first at the left, the next at the right, and so on; with nothing
    // chosen one untitled axis stays.
    QChart* chart = ChartTrend->chart();
    const size_t wanted = std::max<size_t>(1, units.size());
    // Removing from the back keeps the order of the remaining axes; the loop at the end moves
    // series onto the axes that remain.
    while (valueAxes.size() > wanted) {
        chart->removeAxis(valueAxes.back());
        delete valueAxes.back();
        valueAxes.pop_back();
    }
    while (valueAxes.size() < wanted)
        valueAxes.push_back(AddValueAxis(ChartTrend, valueAxes.size() % 2 ? Qt::AlignRight : Qt::AlignLeft, {}));
    for (size_t i = 0; i < wanted; ++i)
        valueAxes[i]->setTitleText(i < units.size() ? QuantityTitle(units[i]) : QString());
    // Every existing series, checked or not, is moved onto the axis of its unit.
    for (int n = 0; n < kMeasuredValueCount; ++n)
        for (QLineSeries* s : lines[size_t(n)]) AttachValueAxis(s, n);
}

QCategoryAxis* TrendWindow::AxisOf(int n) const {
    const auto unit = std::find(axisUnits.begin(), axisUnits.end(), MeasuredQuantity(n));
    // A value whose unit has no axis, such as an unchecked one, falls back to the first axis,
    // which BuildChart creates and ArrangeAxes never removes.
    return unit == axisUnits.end() ? valueAxes.front() : valueAxes[size_t(unit - axisUnits.begin())];
}

void TrendWindow::AttachValueAxis(QLineSeries* s, int n) {
    QCategoryAxis* axis = AxisOf(n);
    for (QAbstractAxis* a : s->attachedAxes())
        if (a != axis && a->orientation() == Qt::Vertical) s->detachAxis(a);
    if (!s->attachedAxes().contains(axis)) s->attachAxis(axis);
}

void TrendWindow::SetLines(int n, const QList<QList<QPointF>>& runs, bool shown) {
    std::vector<QLineSeries*>& mine = lines[size_t(n)];
    QChart* chart = ChartTrend->chart();
    // A checked value keeps its first series, and so its legend entry, with nothing to draw.
    const size_t wanted = shown ? std::max<size_t>(1, size_t(runs.size())) : 0;
    while (mine.size() > wanted) {
        chart->removeSeries(mine.back());
        delete mine.back();
        mine.pop_back();
    }
    for (size_t k = 0; k < wanted; ++k) {
        // Series are made only as runs grow: k reaches mine.size() once per missing series.
        if (k == mine.size()) mine.push_back(NewLine(n));
        const QList<QPointF> run = k < size_t(runs.size()) ? runs[qsizetype(k)] : QList<QPointF>();
        // replace swaps in the whole run at once.
        mine[k]->replace(run);
        // A lone value between gaps has no line to draw: it is shown as a dot.
        mine[k]->setPointsVisible(run.size() == 1);
    }
}

QLineSeries* TrendWindow::NewLine(int n) {
    std::vector<QLineSeries*>& mine = lines[size_t(n)];
    QChart* chart = ChartTrend->chart();
    auto* s = new QLineSeries;
    s->setName(MeasuredValueName(n));
    chart->addSeries(s);
    // The series is added to the chart first, because attachAxis needs it to be on the chart.
    s->attachAxis(timeAxis);
    AttachValueAxis(s, n);
    if (!mine.empty()) {
        // A further run of the same value: its colour, no legend entry of its own.
        s->setPen(mine.front()->pen());
        // Hides the further run's legend marker so each value appears once in the legend.
        for (QLegendMarker* marker : chart->legend()->markers(s)) marker->setVisible(false);
    }
    // The marker size matters only for the dot of a one-point run.
    s->setMarkerSize(5);
    return s;
}
