#pragma once
// Logging the measured values to a CSV file the user picks: a header row, then one line per
// answer shown, with its time (ISO 8601 with milliseconds and offset) and the 29 values as
// plain numbers with the decimals shown on the page (empty without information). Started and
// stopped by the checkable button "Запись в CSV…" of the poll group, as a RowLog (each line
// whole or not at all; a failure stops the logging with a message).
#include "device/MeasuredValues.h"

#include <QObject>
#include <array>

class MeasurePage;
class PollGroup;
class RowLog;

class ValueLogger : public QObject {
    Q_OBJECT
  public:
    ValueLogger(MeasurePage& page, PollGroup& poll);

    bool Logging() const;
    int LinesWritten() const;

    bool Start(const QString& path);
    void Stop();

  private:
    void Write(const std::array<float, kMeasuredValueCount>& values,
               const std::array<bool, kMeasuredValueCount>& noInfo);

    RowLog* log = nullptr;
};
