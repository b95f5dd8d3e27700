// scan: the window's device search on the line's port: every address of the range at each
// speed and parity (the line's own first), or with --quick addresses 1 to 10 at the line's
// speed and parity. A row per device found as it is found; how the search ended on
// standard error.
#include "Commands.h"
#include "Console.h"
#include "ExitStatus.h"
#include "Line.h"
#include "MachineFormats.h"
#include "device/DeviceScan.h"
#include "device/LineSettings.h"
#include "platform/FileWriting.h"
#include "platform/SerialDevices.h"
#include "platform/StopSignals.h"
#include "port/ModbusMaster.h"

#include <QEventLoop>

namespace {
// The text columns' widths: the titles', or the widest value (a parity's name).
QString textRow(const QStringList& cells) {
    static const int widths[] = {5, 8, 8, 16};
    QString line;
    for (qsizetype c = 0; c < cells.size(); ++c)
        line += c + 1 < cells.size() ? cells[c].leftJustified(widths[c]) + QStringLiteral("  ")
                                     : cells[c];
    return line + u'\n';
}

QString csvRow(const QStringList& cells) {
    QStringList fields;
    for (const QString& c : cells)
        fields << CsvField(c);
    return fields.join(u',') + u'\n';
}
} // namespace

int RunScan(Line& line, const Options& o) {
    ScanPlan plan;
    if (o.quick) {
        plan = ScanPlan::Quick(line.settings());
    } else {
        QList<int> bauds = o.scanBauds, parities = o.scanParities;
        if (bauds.isEmpty())
            for (const QString& s : kSpeedItems)
                bauds << s.toInt();
        if (parities.isEmpty()) parities = {0, 1, 2};
        plan = ScanPlan::Full(line.settings(), bauds, parities);
        plan.firstAddress = o.firstAddress;
        plan.lastAddress = o.lastAddress;
    }
    // A row of the output: the found device's cells, or the header's (`header`).
    const auto row = [&o](const QStringList& cells, bool header) {
        return o.csv ? CsvInDialect(o, csvRow(cells), header) : textRow(cells);
    };
    DeviceScan scan(line.device());
    QEventLoop loop;
    int result = status::Done;
    bool starting = true;
    // Standard output that takes nothing ends the search: main() says why.
    QObject::connect(&scan, &DeviceScan::deviceFound, &loop, [row, &scan, &o](const FoundDevice& d) {
        if (!(o.json ? OutJson(ScanJson(d)) : Out(row(FoundDeviceCells(d), false)))) scan.cancel();
    });
    QObject::connect(&scan, &DeviceScan::finished, &loop, [&](bool cancelled) {
        Err(ScanEndText(cancelled, int(scan.found().size())));
        result = cancelled                ? line.stopStatus()
                 : scan.found().isEmpty() ? status::NoAnswer
                                          : status::Done;
        loop.quit();
    });
    QObject::connect(&scan, &DeviceScan::failed, &loop, [&](const QString& reason) {
        Err(starting ? PortOpenFailedText(line.portNumber(), scan.Master().Port(), NextRequest::None)
                     : ScanPortFailedText(line.device(), reason));
        result = status::Port;
        loop.quit();
    });
    QObject::connect(&line.stopSignals(), &StopSignals::stopRequested, &scan, &DeviceScan::cancel);
    if (line.stopped()) return line.stopStatus();
    if (!scan.start(plan)) return result;
    starting = false;
    if (!o.noHeader && !o.json && !Out(row(kFoundDeviceColumns, true))) scan.cancel();
    if (scan.running()) loop.exec();
    return result;
}
