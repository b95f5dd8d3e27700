#pragma once
// The page "Измеряемая информация" (TS_4416): the connection and poll groups on the left,
// the 29 measured values in 3 x 3 group boxes, their decoder (kind 0) and the emptying of
// the page after any failed exchange.
#include "device/MeasuredValues.h"

#include "pages/Page.h"

#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>

class PollGroup;
class TrendWindow;
class ValueLogger;
class QLineEdit;
class PageHost;

class MeasurePage : public QWidget, public Page {
    Q_OBJECT
public:
    explicit MeasurePage(PageHost& host);

    // A running or armed auto poll stops with any page change.
    void entered() override { StopPollOnPageChange(); }
    void left() override { StopPollOnPageChange(); }
    QString lineUse() const override;
    void lockForLink(bool locked) override { setEnabled(!locked); }

    std::array<QLineEdit*, kMeasuredValueCount> MeasuredFields{};
    PollGroup* Poll = nullptr;
    ValueLogger* Logger = nullptr; // the values to a CSV file
    TrendWindow* Trend = nullptr;  // the values plotted against time
    // Shows the values of a measured-values answer.
    void ShowMeasuredValues(const MeasuredReading& reading);
    void ClearMeasuredValues();

signals:
    // The 29 values of an answer just shown; `noInfo` marks those without information.
    void valuesDecoded(const std::array<float, kMeasuredValueCount>& values,
                       const std::array<bool, kMeasuredValueCount>& noInfo);
    // The page was emptied after a failed exchange: no values until the next answer.
    void valuesCleared();

private:
    QLayout* BuildValueGrid();
    void StopPollOnPageChange();

    PageHost& host;
};
