// The line poll of several transducers against the simulator (a process of its own) standing
// for three devices at addresses 1, 2 and 5 and pacing its answers like the line: rounds per
// second at the period of 1 ms against the line limit for three exchanges, then with the
// device at 2 silent (its rounds cost its one time-out: the round's time against that of the
// two answering devices alone plus the time-out), and with the silent device left out for 3
// rounds. Then it4416-cli's `--address 1,2,5 values --count 0 --interval 0 --csv`, the same
// rows from the command line.
//   bench_line [seconds per case]
#include "PollTiming.h"
#include "SimProcess.h"
#include "device/LinePoll.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <algorithm>
#include <csignal>
#include <cstdio>

namespace {
struct Figures {
    double rounds = 0;         // rounds per second
    QMap<int, double> answers; // answers per second by address
};

Figures pollLine(const QStringList& simArgs, int baud, const QList<int>& addresses, int skip,
                 int seconds) {
    SimProcess sim(QStringList{"--wire-timing"} + simArgs);
    LinePoll poll(sim.tty);
    LinePoll::Plan plan;
    plan.addresses = addresses;
    plan.baud = baud;
    plan.periodMs = 1;
    plan.skipRounds = skip;
    // Counted between the ends of whole rounds, so that no part of a round is counted.
    QElapsedTimer clock;
    clock.start();
    QMap<int, int> answered;
    QObject::connect(&poll, &LinePoll::deviceRead, [&](int i) {
        const LineDevice& d = poll.devices()[i];
        if (d.last == LineExchange::Answered) ++answered[d.address];
    });
    qint64 firstNs = -1, lastNs = -1;
    int firstRound = 0, lastRound = 0;
    QMap<int, int> answeredFirst, answeredLast;
    bool measuring = false;
    QObject::connect(&poll, &LinePoll::roundEnded, [&](int rounds) {
        if (!measuring) return;
        if (firstNs < 0) {
            firstNs = clock.nsecsElapsed();
            firstRound = rounds;
            answeredFirst = answered;
            return;
        }
        lastNs = clock.nsecsElapsed();
        lastRound = rounds;
        answeredLast = answered;
    });
    if (!poll.start(plan)) return {};
    bench::WaitBlocking(1000); // the identity reads and settling
    measuring = true;
    bench::WaitBlocking(seconds * 1000);
    Figures f;
    if (lastNs <= firstNs) return f;
    const double wall = (lastNs - firstNs) / 1e9;
    f.rounds = (lastRound - firstRound) / wall;
    for (int a : addresses)
        f.answers[a] = (answeredLast.value(a) - answeredFirst.value(a)) / wall;
    poll.stop();
    return f;
}

// Rows per second of it4416-cli polling the three devices.
double cliRows(const QStringList& simArgs, int baud, const QString& timeout, int seconds) {
    SimProcess sim(QStringList{"--wire-timing"} + simArgs);
    QProcess p;
    p.start(QStringLiteral(CLI_PATH),
            {"-p", sim.tty, "-b", QString::number(baud), "-P", "none", "-t", timeout, "--address",
             "1,2,5", "values", "--count", "0", "--interval", "0", "--csv"});
    if (!p.waitForStarted(3000)) return -1;
    const auto [out, wall] = bench::ReadFor(p, seconds);
    if (p.processId() > 0) ::kill(pid_t(p.processId()), SIGINT);
    if (!p.waitForFinished(3000)) p.kill();
    return out.count('\n') / wall;
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    std::printf("line poll of 3 devices (1, 2, 5), period 1 ms, margin 50 ms, %d s per case;\n"
                "limit = 1 / (3 x wire time of one exchange: 8 + 121 bytes, 8N1, two silences)\n\n",
                seconds);
    std::printf("%6s %10s %10s %7s\n", "baud", "rounds/s", "limit/s", "ratio");
    for (int baud : {9600, 19200, 38400}) {
        const Figures f = pollLine({"--addresses", "1,2,5"}, baud, {1, 2, 5}, 0, seconds);
        const double limit = 1000.0 / (3 * bench::WireMs(baud));
        std::printf("%6d %10.2f %10.2f %7.3f\n", baud, f.rounds, limit, f.rounds / limit);
        std::fflush(stdout);
    }

    const int baud = 38400;
    const int timeoutIdentity = LinePoll::AnswerTimeoutMs(baud, 0, 25, 50);
    std::printf("\nat %d baud, the device at 2 silent (its identity read's time-out %d ms):\n",
                baud, timeoutIdentity);
    const Figures two = pollLine({"--addresses", "1,5"}, baud, {1, 5}, 0, seconds);
    const Figures silent =
        pollLine({"--addresses", "1,2,5", "--fault-at", "2:drop"}, baud, {1, 2, 5}, 0, seconds);
    const Figures skipped =
        pollLine({"--addresses", "1,2,5", "--fault-at", "2:drop"}, baud, {1, 2, 5}, 3, seconds);
    const double twoMs = 1000.0 / two.rounds;
    std::printf("%-34s %9s %9s %12s %12s\n", "case", "rounds/s", "round ms", "answers/s 1",
                "answers/s 5");
    const auto row = [](const char* name, const Figures& f) {
        std::printf("%-34s %9.2f %9.2f %12.2f %12.2f\n", name, f.rounds, 1000.0 / f.rounds,
                    f.answers.value(1), f.answers.value(5));
    };
    row("1, 5 answering (no device at 2)", two);
    row("1, 2, 5; 2 silent", silent);
    row("1, 2, 5; 2 silent, left out 3 rounds", skipped);
    std::printf("silent round - two-device round = %.2f ms (its time-out %d ms, and the line's "
                "silence before its request %.2f ms)\n",
                1000.0 / silent.rounds - twoMs, timeoutIdentity, SilenceMs(baud, false));

    std::printf("\nit4416-cli --address 1,2,5 values --count 0 --interval 0 --csv at %d baud:\n",
                baud);
    const double all = cliRows({"--addresses", "1,2,5"}, baud, QStringLiteral("100"), seconds);
    const double limit = 1000.0 / (3 * bench::WireMs(baud));
    std::printf("all answering: %.2f rows/s = %.2f rounds/s, ratio to the limit %.3f\n", all,
                all / 3, all / 3 / limit);
    const double cliSilent = cliRows({"--addresses", "1,2,5", "--fault-at", "2:drop"}, baud,
                                     QStringLiteral("100"), seconds);
    std::printf("2 silent (-t 100): %.2f rows/s = %.2f rounds/s\n", cliSilent, cliSilent / 2);
    return 0;
}
