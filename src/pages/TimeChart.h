#pragma once
// A chart of values against time, as the profile and trend views draw them: the legend below,
// the time axis "Время" at the bottom, value axes titled with their quantity and unit at the
// left and right. The axes carry their own ticks (ChartTicks): values on 1-2-5 steps, times
// on round steps of the clock and the calendar. The time axis counts ms since the epoch.
#include "pages/ChartTicks.h"

#include <QString>
#include <functional>

class QCategoryAxis;
class QChart;
class QChartView;

struct TimeChart {
    QChart* chart = nullptr;
    QCategoryAxis* time = nullptr;
    QCategoryAxis* values = nullptr; // at the left, titled `valueTitle`
};

// At most this many steps between the ticks of an axis, so that their labels never crowd.
constexpr int kMaxTimeSteps = 6;
constexpr int kMaxValueSteps = 6;

// Puts a new time chart into `view`. Its tick labels follow the user's regional settings (the
// default QLocale), and its theme, background and texts follow the view's palette, so a skin
// change recolours it at once and its texts stay readable. The time axis starts with the
// minute up to now. `themed` runs after each theme the skin gives the chart (a theme
// recolours every series by its place in the chart).
TimeChart NewTimeChart(QChartView* view, const QString& valueTitle,
                       std::function<void()> themed = {});
// A further value axis of the chart in `view`, at `side` (Qt::AlignLeft or Qt::AlignRight),
// titled `title`, in the chart's text colours; the grid stays the first value axis'.
QCategoryAxis* AddValueAxis(QChartView* view, Qt::Alignment side, const QString& title);

// The axis shows [low, high] with a labelled tick at each of `ticks`; a tick outside the
// range, or with a label shown already, is left out.
void SetAxisTicks(QCategoryAxis* axis, double low, double high, const QList<AxisTick>& ticks);
// The value axis shows [low, high] widened to round steps (NiceScale), a tick on each.
void FitValueAxis(QCategoryAxis* axis, double low, double high);
// The time axis of `chart` shows [fromMs, toMs], its ticks on round steps (TimeTicks), at
// most kMaxTimeSteps and no more than the plot's width has room for with their labels.
void SetTimeRange(QChart* chart, QCategoryAxis* axis, qint64 fromMs, qint64 toMs);
// The ticks an axis shows, in order.
QList<AxisTick> AxisTicks(QCategoryAxis* axis);
