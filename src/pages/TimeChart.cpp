#include "pages/TimeChart.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QEvent>
#include <QFontMetricsF>
#include <QLegend>
#include <QLocale>
#include <algorithm>
#include <utility>

namespace {
// The chart's texts (tick labels, axis titles, legend) in the skin's text colour: the chart
// is drawn on the skin's field colour, and that pair is readable in every skin.
void followTextColour(QChart* chart, const QPalette& p) {
    const QColor text = p.color(QPalette::Text);
    chart->legend()->setLabelColor(text);
    for (QAbstractAxis* axis : chart->axes()) {
        axis->setLabelsColor(text);
        axis->setTitleBrush(text);
    }
}

// Keeps a chart in the look of the skin: a dark theme under a dark palette, a light one
// otherwise, redone whenever the view's palette changes (a skin applies the application's).
class ChartSkin : public QObject {
  public:
    ChartSkin(QChartView* view, QChart* chart, std::function<void()> themed)
        : QObject(view), view(view), chart(chart), themed(std::move(themed)) {
        view->installEventFilter(this);
        follow();
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == view && e->type() == QEvent::PaletteChange) follow();
        return false;
    }

  private:
    void follow() {
        const QPalette& p = view->palette();
        const bool dark = p.color(QPalette::Window).lightness() < 128;
        const QChart::ChartTheme theme = dark ? QChart::ChartThemeDark : QChart::ChartThemeLight;
        if (chart->theme() != theme) {
            chart->setTheme(theme);
            if (themed) themed();
        }
        chart->setBackgroundBrush(p.brush(QPalette::Base));
        view->setBackgroundBrush(p.brush(QPalette::Window));
        followTextColour(chart, p);
    }
    QChartView* view;
    QChart* chart;
    std::function<void()> themed;
};

QCategoryAxis* newAxis(const QString& title) {
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setTitleText(title);
    return axis;
}

bool sameTicks(const QList<AxisTick>& a, const QList<AxisTick>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].value != b[i].value || a[i].label != b[i].label) return false;
    return true;
}
} // namespace

TimeChart NewTimeChart(QChartView* view, const QString& valueTitle, std::function<void()> themed) {
    TimeChart t;
    t.chart = new QChart;
    t.chart->legend()->setAlignment(Qt::AlignBottom);
    t.time = newAxis(QStringLiteral("Время"));
    t.values = newAxis(valueTitle);
    t.chart->addAxis(t.time, Qt::AlignBottom);
    t.chart->addAxis(t.values, Qt::AlignLeft);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    SetTimeRange(t.chart, t.time, now - 60000, now);
    FitValueAxis(t.values, 0, 1);
    // A plot made wider or narrower gets as many time ticks as fit it, once the layout that
    // changed it is done.
    QObject::connect(
        t.chart, &QChart::plotAreaChanged, t.time,
        [chart = t.chart, axis = t.time] {
            SetTimeRange(chart, axis, qint64(axis->min()), qint64(axis->max()));
        },
        Qt::QueuedConnection);
    view->setChart(t.chart);
    view->setRenderHint(QPainter::Antialiasing);
    new ChartSkin(view, t.chart, std::move(themed));
    return t;
}

QCategoryAxis* AddValueAxis(QChartView* view, Qt::Alignment side, const QString& title) {
    QCategoryAxis* axis = newAxis(title);
    // The grid follows the first value axis only: lines of two scales would cross the plot
    // at places that mean nothing on either.
    axis->setGridLineVisible(false);
    view->chart()->addAxis(axis, side);
    FitValueAxis(axis, 0, 1);
    followTextColour(view->chart(), view->palette());
    return axis;
}

QList<AxisTick> AxisTicks(QCategoryAxis* axis) {
    QList<AxisTick> ticks;
    for (const QString& label : axis->categoriesLabels())
        ticks << AxisTick{axis->endValue(label), label};
    return ticks;
}

void SetAxisTicks(QCategoryAxis* axis, double low, double high, const QList<AxisTick>& ticks) {
    QList<AxisTick> shown;
    QStringList labels;
    for (const AxisTick& t : ticks)
        if (t.value >= low && t.value <= high && !labels.contains(t.label)) {
            shown << t;
            labels << t.label;
        }
    if (axis->min() != low || axis->max() != high) axis->setRange(low, high);
    // Redrawn several times a second (the trend), the ticks are laid out anew only when
    // they change.
    if (sameTicks(AxisTicks(axis), shown)) return;
    for (const QString& label : axis->categoriesLabels())
        axis->remove(label);
    axis->setStartValue(low);
    for (const AxisTick& t : shown)
        axis->append(t.label, t.value);
}

void FitValueAxis(QCategoryAxis* axis, double low, double high) {
    const ValueScale s = NiceScale(low, high, kMaxValueSteps);
    SetAxisTicks(axis, s.low, s.high, ValueTicks(s));
}

void SetTimeRange(QChart* chart, QCategoryAxis* axis, qint64 fromMs, qint64 toMs) {
    // As many steps as there is room for their labels side by side, a few characters apart;
    // before the chart is laid out, kMaxTimeSteps.
    const qreal length = chart->plotArea().width();
    const QFontMetricsF metrics(axis->labelsFont());
    QList<AxisTick> ticks;
    for (int steps = kMaxTimeSteps; steps >= 1; --steps) {
        ticks = TimeTicks(fromMs, toMs, steps);
        if (length <= 0 || ticks.size() < 2 || toMs <= fromMs) break;
        qreal widest = 0;
        for (const AxisTick& t : ticks)
            widest = std::max(widest, metrics.horizontalAdvance(t.label));
        const qreal spacing = length * (ticks[1].value - ticks[0].value) / double(toMs - fromMs);
        if (spacing >= widest + 3 * metrics.averageCharWidth()) break;
    }
    SetAxisTicks(axis, double(fromMs), double(toMs), ticks);
}
