#pragma once
// The commissioning protocol: a PDF (Qt's own writer) with the date and time, the tool's
// version, the object and the engineer, the device's identity and line settings, what a
// configuration write of this session changed, the rest of its configuration, the 29
// measured values at that moment with their units, and lines for the signatures. Every
// page names the device and the date and counts "стр. N из M".
#include "device/ConfigCompare.h"
#include "device/MeasuredValues.h"

#include <QDateTime>
#include <QString>
#include <optional>

class PrintedDocument;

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
    // After a configuration write: what changed on the device since before it (empty when
    // nothing did); nothing when the protocol follows no write.
    std::optional<QList<ConfigChange>> changes;
};

// The protocol as the document it is printed from.
PrintedDocument ReportDocument(const ReportData& data);
// Writes the PDF at `path` (written aside and moved into place); the reason when it could
// not be written, else an empty text.
QString WriteReportPdf(const ReportData& data, const QString& path);
