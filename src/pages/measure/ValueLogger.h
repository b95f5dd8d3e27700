#pragma once
// Logging the measured values to a CSV file the user picks: a header row, then one line per
// answer shown, with its time (ISO 8601 with milliseconds and offset) and the 29 values as
// plain numbers with the decimals shown on the page (empty without information). Started and
// stopped by the checkable button "Запись в CSV…" of the poll group. Each line goes to the
// file whole or not at all, so what was written stays readable. A line that cannot be
// written, or a file that is no longer at its path (looked at before each line and once a
// second), stops the logging with a message naming the file and the reason.
#include "device/MeasuredValues.h"
#include "platform/TextFiles.h"

#include <QObject>
#include <array>

class MeasurePage;
class PollGroup;
class QPushButton;
class QTimer;

class ValueLogger : public QObject {
    Q_OBJECT
public:
    ValueLogger(MeasurePage& page, PollGroup& poll);

    bool Logging() const { return file.isOpen(); }
    int LinesWritten() const { return lines; }

    bool Start(const QString& path);
    void Stop();

private:
    void Write(const std::array<float, kMeasuredValueCount>& values, const std::array<bool, kMeasuredValueCount>& noInfo);
    void Fail();

    QPushButton* BtnLogCsv = nullptr;
    QTimer* fileWatch = nullptr; // looks once a second whether the file is still there
    RowFile file;
    int lines = 0;
};
