// The device scan against the simulator at address 17 and 19200 baud, pacing like the line:
// the time of the quick scan and of the full scan (247 addresses x 6 speeds x 3 parities)
// next to what its probes must take at least: the sum of their time-outs where nothing
// answers (the scan's own limit) and the bare time of their frames on the wire.
//   bench_scan [margin ms, default 50] [--quick]
#include "Simulator.h"
#include "device/LineSettings.h"
#include "device/DeviceScan.h"
#include "port/LineTiming.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <cstdio>
#include <cstring>

namespace {
// The probes' frames alone: request, answer and the silence after each.
double wireMs(const ScanPlan& p) {
    double ms = 0;
    for (const ScanLine& l : p.lines)
        ms += (p.lastAddress - p.firstAddress + 1) * (15 * CharMs(l.baud, l.parity != 0) + 2 * SilenceMs(l.baud, l.parity != 0));
    return ms;
}

void run(sim::Simulator& s, const char* name, ScanPlan plan) {
    DeviceScan scan(s.devicePath());
    QEventLoop loop;
    QObject::connect(&scan, &DeviceScan::finished, &loop, &QEventLoop::quit);
    QElapsedTimer t;
    t.start();
    if (!scan.start(plan)) qFatal("the scan did not start");
    loop.exec();
    const qint64 ms = t.elapsed();
    std::printf("%-6s %5d probes: %8.1f s; time-outs alone %8.1f s (ratio %.3f); frames on the wire %6.1f s\n", name,
                plan.probes(), ms / 1000.0, plan.silentLineMs() / 1000.0, double(ms) / double(plan.silentLineMs()),
                wireMs(plan) / 1000.0);
    for (const FoundDevice& d : scan.found())
        std::printf("       found: address %d, %d baud, parity %d, version %d, type %d\n", d.address, d.line.baud,
                    d.line.parity, d.version, d.type);
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int margin = argc > 1 && argv[1][0] != '-' ? std::max(0, atoi(argv[1])) : 50;
    bool quickOnly = false;
    for (int i = 1; i < argc; ++i) quickOnly |= std::strcmp(argv[i], "--quick") == 0;
    sim::Simulator s;
    QString error;
    if (!s.start(&error)) qFatal("%s", qPrintable(error));
    s.setWireTiming(true);
    s.device().setAddress(17);
    s.setRequiredSpeed(19200);
    s.setRequiredParity(0);
    std::printf("simulator at address 17, 19200 baud, no parity; margin %d ms per probe\n", margin);

    ScanPlan quick = ScanPlan::Quick({9600, 0});
    quick.marginMs = margin;
    run(s, "quick", quick);
    if (quickOnly) return 0;
    QList<int> bauds, parities = {0, 1, 2};
    for (const QString& b : kSpeedItems) bauds << b.toInt();
    ScanPlan full = ScanPlan::Full({9600, 0}, bauds, parities);
    full.marginMs = margin;
    run(s, "full", full);
    return 0;
}
