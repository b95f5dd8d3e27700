#pragma once
// What the poll benchmarks share: the wire time of one measured-values exchange, a wait that
// keeps the event loop running, and the output a program writes over a measured time.
#include "port/LineTiming.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace bench {
constexpr int kRequestBytes = 8, kAnswerBytes = 121;

// One request and its answer on the line, with the silence after each.
inline double WireMs(int baud) {
    return (kRequestBytes + kAnswerBytes) * CharMs(baud, false) + 2 * SilenceMs(baud, false);
}

inline void WaitBlocking(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

struct TimedOutput {
    QByteArray out;  // what the program wrote in the measured time
    double wall = 0; // seconds
};
// After half a second to settle, what the started program `p` writes in `seconds`.
inline TimedOutput ReadFor(QProcess& p, int seconds) {
    WaitBlocking(500);
    p.readAllStandardOutput();
    QElapsedTimer t;
    t.start();
    WaitBlocking(seconds * 1000);
    TimedOutput r;
    r.out = p.readAllStandardOutput();
    r.wall = t.elapsed() / 1000.0;
    return r;
}
} // namespace bench
