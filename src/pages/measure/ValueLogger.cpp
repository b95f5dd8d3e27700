/*
 * Adds a CSV recording button to the poll group's grid and writes one row per decoded answer of
 * the measured-values page through a RowLog. The remaining methods pass straight through to that
 * log.
 */
#include "pages/measure/ValueLogger.h"

#include "device/CsvFormats.h"
#include "pages/RowLog.h"
#include "pages/measure/MeasurePage.h"
#include "pages/measure/PollGroup.h"
#include "widgets/Controls.h"

#include <QDateTime>
#include <QGridLayout>
#include <QPushButton>

// Parented to the poll group, so it is deleted with it.
ValueLogger::ValueLogger(MeasurePage& page, PollGroup& poll) : QObject(&poll) {
    QPushButton* button = NewButton(&poll, "BtnLogCsv", QStringLiteral("Запись в CSV…"));
    auto* grid = static_cast<QGridLayout*>(poll.layout());
    grid->addWidget(button, grid->rowCount(), 0, 1, 2);
    log = new RowLog(button, QStringLiteral("Запись измеряемых величин"),
                     QStringLiteral("values.csv"), MeasuredCsvHeader());
    connect(&page, &MeasurePage::valuesDecoded, this, &ValueLogger::Write);
}

bool ValueLogger::Logging() const {
    return log->Logging();
}

int ValueLogger::LinesWritten() const {
    return log->LinesWritten();
}

bool ValueLogger::Start(const QString& path) {
    return log->Start(path);
}

void ValueLogger::Stop() {
    log->Stop();
}

void ValueLogger::Write(const std::array<float, kMeasuredValueCount>& values,
                        const std::array<bool, kMeasuredValueCount>& noInfo) {
    // Nothing is written while not logging; each row carries the local time at which its answer
    // was decoded.
    if (log->Logging()) log->Write(MeasuredCsvRow(QDateTime::currentDateTime(), values, noInfo));
}
