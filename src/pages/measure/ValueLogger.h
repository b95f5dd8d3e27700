#pragma once
// Logging the measured values to a CSV file the user picks: a header row, then one line per
// answer shown, with its time (ISO 8601 with milliseconds and offset) and the 29 values as
// plain numbers with the decimals shown on the page (empty without information). Started and
// stopped by the checkable button "Запись в CSV…" of the poll group. A file that cannot be
// written stops the logging with a message; each line is flushed, so what was written stays.
#include "pages/measure/MeasuredValues.h"

#include <QFile>
#include <QObject>
#include <array>

class MeasurePage;
class PollGroup;
class QPushButton;

class ValueLogger : public QObject {
    Q_OBJECT
public:
    ValueLogger(MeasurePage& page, PollGroup& poll);

    QPushButton* BtnLogCsv = nullptr;
    bool Logging() const { return file.isOpen(); }
    int LinesWritten() const { return lines; }

    bool Start(const QString& path);
    void Stop();

private:
    void Write(const std::array<float, kMeasuredValueCount>& values, const std::array<bool, kMeasuredValueCount>& noInfo);
    void Fail();

    QFile file;
    int lines = 0;
};
