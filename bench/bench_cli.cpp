// it4416-cli against the simulator pacing its answers like the line: the rate of
// `values --count 0 --interval 0 --csv` (rows on standard output) against the line limit and
// next to mbpoll's rate on the same simulator (its shortest poll delay, 10 ms), the program's share
// of one core, and the time from the program's start to its first request on the line.
//   bench_cli [seconds per case]
#include "PollTiming.h"
#include "SimProcess.h"
#include "Simulator.h"
#include "port/LineTiming.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>

namespace {


// CPU seconds of the children that have ended and been waited for.
double childCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Figures {
    double rate = 0; // polls per second
    double cpu = 0;  // share of one core over the program's life
};

// Runs `program` against a fresh simulator process for `seconds` after a settling half
// second and counts the lines of its output that match `onePoll`.
Figures measure(const QString& program, QStringList args, const QByteArray& onePoll, int seconds) {
    SimProcess sim;
    args.replaceInStrings(QStringLiteral("%TTY%"), sim.tty);
    QProcess p;
    QElapsedTimer life;
    life.start();
    const double cpu0 = childCpuSeconds();
    p.start(program, args);
    if (!p.waitForStarted(3000)) return {-1, 0};
    const auto [out, wall] = bench::ReadFor(p, seconds);
    // Never pid 0: that would be this whole process group.
    if (p.processId() > 0) ::kill(pid_t(p.processId()), SIGINT);
    if (!p.waitForFinished(3000)) p.kill();
    p.waitForFinished(1000);
    return {out.count(onePoll) / wall, (childCpuSeconds() - cpu0) / (life.elapsed() / 1000.0)};
}

// Milliseconds from starting the program to its first request reaching the simulator,
// the best of `runs`.
double startToFirstRequestMs(int runs) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        sim::Simulator sim;
        if (!sim.start()) return -1;
        QElapsedTimer t;
        double ms = -1;
        QObject::connect(&sim, &sim::Simulator::requestReceived, [&] {
            if (ms < 0) ms = t.nsecsElapsed() / 1e6;
        });
        QProcess p;
        t.start();
        p.start(QStringLiteral(CLI_PATH), {"-p", sim.devicePath(), "values"});
        QElapsedTimer limit;
        limit.start();
        while (ms < 0 && limit.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        p.waitForFinished(3000);
        if (ms >= 0) best = std::min(best, ms);
    }
    return best;
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    std::printf("it4416-cli values --count 0 --interval 0 --csv, %d s per case; simulator with "
                "wire timing;\n"
                "limit = 1 / wire time of one exchange (8 + 121 bytes, 8N1, two silences)\n",
                seconds);
    std::printf("%6s %9s %9s %6s %6s | %9s %6s\n", "baud", "cli /s", "limit /s", "ratio", "CPU",
                "mbpoll/s", "cli/mb");
    for (int baud : {9600, 19200, 38400}) {
        const Figures cli = measure(QStringLiteral(CLI_PATH),
                                    {"-p", "%TTY%", "-b", QString::number(baud), "-P", "none",
                                     "values", "--count", "0", "--interval", "0", "--csv"},
                                    "\n", seconds);
        const Figures mb = measure(QStringLiteral("mbpoll"),
                                   {"-m", "rtu",  "-a", "1",  "-b", QString::number(baud),
                                    "-P", "none", "-t", "4",  "-0", "-r",
                                    "0",  "-c",   "58", "-l", "10", "-o",
                                    "1",  "%TTY%"},
                                   "-- Polling slave", seconds);
        const double limit = 1000.0 / bench::WireMs(baud);
        std::printf("%6d %9.2f %9.2f %6.3f %5.1f%% | %9.2f %6.3f\n", baud, cli.rate, limit,
                    cli.rate / limit, 100 * cli.cpu, mb.rate,
                    mb.rate > 0 ? cli.rate / mb.rate : 0.0);
        std::fflush(stdout);
    }
    std::printf("start to first request: %.1f ms (best of 10)\n", startToFirstRequestMs(10));
    return 0;
}
