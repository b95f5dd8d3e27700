#pragma once
// A chart of values against time, as the profile and trend views draw them: the legend below,
// the time axis "Время" at the bottom in the given format, the value axis at the left.
#include <QString>
#include <functional>

class QChart;
class QChartView;
class QDateTimeAxis;
class QValueAxis;

struct TimeChart {
    QChart* chart = nullptr;
    QDateTimeAxis* time = nullptr;
    QValueAxis* values = nullptr;
};

// Puts a new time chart into `view`. Its numbers follow the user's regional settings (the
// default QLocale), and its theme and background follow the view's palette, so a skin
// change recolours it at once. The time axis starts with the minute up to now: an axis
// first laid out with Qt's default range draws no labels. `themed` runs after each theme the
// skin gives the chart (a theme recolours every series by its place in the chart).
TimeChart NewTimeChart(QChartView* view, const QString& timeFormat,
                       std::function<void()> themed = {});
