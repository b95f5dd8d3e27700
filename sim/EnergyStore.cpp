/*
 * Keeps the moment of the last clearing in local whole seconds and derives the four energy
 * counters from it only when they are read, as directed power times the hours since then. Clearing
 * just moves that moment and counts the command. Raw clearing words, once set, replace the words
 * derived from the moment until setClearingDate or clear resets them.
 */
#include "EnergyStore.h"

#include <algorithm>

namespace sim {

namespace {
// The device keeps whole seconds.
QDateTime wholeSeconds(const QDateTime& t) {
    // Dropping the milliseconds keeps the counters in step with a date the device can show:
    // 12:00:00.750 becomes 12:00:00.
    return QDateTime::fromSecsSinceEpoch(t.toSecsSinceEpoch());
}
} // namespace

EnergyStore::EnergyStore(const QDateTime& now)
    : cleared(wholeSeconds(now.toLocalTime().addDays(-2).addSecs(-3 * 3600))) {}

void EnergyStore::setClearingDate(const QDateTime& local) {
    cleared = wholeSeconds(local);
    rawWords.reset();
}

std::array<uint16_t, 7> EnergyStore::clearingWords() const {
    if (rawWords) return *rawWords;
    const QDate d = cleared.date();
    const QTime t = cleared.time();
    return {uint16_t(t.second()),
            uint16_t(t.minute()),
            uint16_t(t.hour()),
            uint16_t(d.day()),
            uint16_t(d.month()),
            uint16_t(d.year()),
            0};
}

void EnergyStore::clear(const QDateTime& now) {
    setClearingDate(now);
    ++count;
}

void EnergyStore::setReverseShare(double share) {
    // Clamping keeps both directed shares non-negative: 1.5 becomes 1, the whole load in reverse.
    reverseShare = std::clamp(share, 0.0, 1.0);
}

Directed EnergyStore::directed(double activeW, double reactiveVar) const {
    const double forward = 1 - reverseShare;
    return {activeW * forward, activeW * reverseShare, reactiveVar * forward,
            reactiveVar * reverseShare};
}

std::array<float, 4> EnergyStore::counters(double activeW, double reactiveVar,
                                           const QDateTime& now) const {
    // Milliseconds to hours: 9,000,000 ms is 2.5 h, so 1000 W with share 0.25 gives A+ 1875 Wh and
    // A- 625 Wh; a clearing after `now` gives 0.
    const double hours = std::max<qint64>(0, cleared.msecsTo(now)) / 3.6e6;
    const Directed p = directed(activeW, reactiveVar);
    return {float(p[0] * hours), float(p[1] * hours), float(p[2] * hours), float(p[3] * hours)};
}

} // namespace sim
