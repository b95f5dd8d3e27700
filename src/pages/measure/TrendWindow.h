#pragma once
// The trend of the measured values: a window with the 29 values to choose from (check boxes)
// and a chart of the chosen ones against time over the last "Окно, с" seconds, with one value
// axis per unit among them (left, right, left …), each titled with its quantity and unit. Opened by
// "Тренд…" in the poll group. Every answer the page shows is recorded for all 29 values
// (TrendHistory), shown or not, so a value checked later shows its recent past at once.
// The chart is touched only while the window is shown, and then at most kRedrawsPerSecond
// times a second, not per answer. A value without information, or the page emptied after a
// failed exchange, breaks the line: each run of values is a line series of its own, the first
// named as the value in the legend, the rest in its colour without a legend entry.
#include "device/MeasuredUnits.h"
#include "pages/measure/TrendHistory.h"

#include <QWidget>
#include <array>
#include <vector>

class MeasurePage;
class PollGroup;
class QCategoryAxis;
class QChartView;
class QLineSeries;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTimer;
class PageHost;

class TrendWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRedrawsPerSecond = 8;

    // Creates the window (hidden) and its button "Тренд…" in the poll group.
    TrendWindow(PageHost& host, MeasurePage& page, PollGroup& poll);

    const TrendHistory& History() const { return history; }
    // The values checked in the list, in their order.
    std::vector<int> Checked() const;
    // Drops what left the time window and, when anything changed, redraws the chosen lines
    // and fits the axes; the timer calls it while the window is shown.
    void Redraw(bool force = false);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void BuildChart();
    void Record(const std::array<float, kMeasuredValueCount>& values, const std::array<bool, kMeasuredValueCount>& noInfo);
    // The lines of value n: one series per run given; none when not shown.
    void SetLines(int n, const QList<QList<QPointF>>& runs, bool shown);
    QLineSeries* NewLine(int n);
    // One value axis for each unit among the checked values, titled with it, and every line
    // on the axis of its unit.
    void ArrangeAxes(const std::vector<int>& checked);
    QCategoryAxis* AxisOf(int n) const;
    void AttachValueAxis(QLineSeries* s, int n);
    qint64 WindowMs() const;

    QPushButton* BtnTrend = nullptr; // in the poll group
    QListWidget* ListValues = nullptr;
    QSpinBox* SpinWindow = nullptr;
    QPushButton* BtnTrendClear = nullptr;
    QChartView* ChartTrend = nullptr;
    TrendHistory history;
    std::array<std::vector<QLineSeries*>, kMeasuredValueCount> lines;
    QCategoryAxis* timeAxis = nullptr;
    std::vector<QCategoryAxis*> valueAxes; // by place: left, right, left, …
    std::vector<Quantity> axisUnits;        // the unit of each value axis
    QTimer* redrawTimer = nullptr;
    quint64 drawnRevision = 0;
};
