#pragma once
// The commissioning protocol: one PDF (Qt's own writer) with the date and time, the tool's
// version, the object and the engineer, the device's identity and line settings, its
// configuration, the 29 measured values at that moment with their units, and lines for the
// signatures.
#include "device/ConfigSettings.h"
#include "device/MeasuredValues.h"

#include <QDateTime>
#include <QString>
#include <optional>

struct ReportData {
    QDateTime at;
    QString toolVersion;
    QString object;
    QString engineer;
    QString port; // the port's device
    int baud = 0;
    int parity = 0; // item of the parity list
    DeviceConfig config;
    std::optional<MeasuredReading> values;
};

// The protocol as the rich text it is printed from.
QString ReportHtml(const ReportData& data);
// Writes the PDF at `path` (written aside and moved into place); the reason when it could
// not be written, else an empty text.
QString WriteReportPdf(const ReportData& data, const QString& path);
