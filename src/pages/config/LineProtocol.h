#pragma once
// The protocol of a line: one PDF (A4 landscape) with the date and time, the tool's
// version, the object, the engineer and the line, then a table with a row per device
// (address, number, year, scheme, transformer ratios, the three display rows, Ua, Ia and F
// at that moment, the last configuration write of this session, and whether it answered),
// and lines for the signatures. A device without an answer keeps its row, saying so. Every
// page names the line and the date and counts "стр. N из M". The other form is the
// commissioning protocol of each device, one PDF per device in a folder.
#include "device/LineReport.h"

#include <QString>
#include <QStringList>

class PrintedDocument;

PrintedDocument LineProtocolDocument(const LineReport& report);
// Writes the line's PDF at `path`; the reason when it could not be written, else an empty
// text.
QString WriteLineProtocolPdf(const LineReport& report, const QString& path);

// The file of a device's protocol in the folder: "protocol-a003-n1234.pdf" for the device
// number 1234 at address 3.
QString DeviceProtocolFileName(const LineReportDevice& device);
// Writes the commissioning protocol of each device whose data are complete into `folder`
// (made when missing); the paths written go to `written`. The reason when the folder or a
// file could not be written (the files before it stay), else an empty text.
QString WriteDeviceProtocols(const LineReport& report, const QString& folder, QStringList* written);

// Writes the line's protocol as one document at `path`, or, with `perDevice`, one PDF per
// device into the folder `path`: the shape of the writer the line overview is given.
QString WriteLineProtocol(const LineReport& report, const QString& path, bool perDevice,
                          QStringList* written);
