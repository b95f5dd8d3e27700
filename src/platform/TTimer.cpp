/*
 * Keeps the enabled flag and interval itself; a setter that changes either restarts the precise
 * QTimer.
 */
#include "platform/TTimer.h"

TTimer::TTimer(QObject* parent, int interval) : QObject(parent), ms(interval) {
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &TTimer::timeout);
}

void TTimer::setEnabled(bool on) {
    if (on == isEnabled) return;
    isEnabled = on;
    restart();
}

void TTimer::setInterval(int interval) {
    if (interval == ms) return;
    ms = interval;
    restart();
}

void TTimer::restart() {
    timer.stop();
    // Every change restarts a full interval.
    if (isEnabled && ms > 0) timer.start(ms);
}
