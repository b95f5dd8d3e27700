#pragma once
// The transducer's energy information: the moment it was last cleared and the four energy
// counters since then. The counters are the energy of a steady load, computed when read:
// the total active and reactive power times the hours since the clearing, shared between
// the forward and reverse direction by the reverse share.
#include <QDateTime>
#include <array>
#include <cstdint>
#include <optional>

namespace sim {

// Powers or energies of both directions, in the order of the device's blocks: A+, A-, R+, R-.
using Directed = std::array<double, 4>;

class EnergyStore {
  public:
    // The information was cleared 2 days and 3 hours before `now`.
    explicit EnergyStore(const QDateTime& now);

    // The moment of the last clearing, local time, whole seconds.
    QDateTime clearingDate() const { return cleared; }
    void setClearingDate(const QDateTime& local);
    // The seven words a read of the clearing date gives: second, minute, hour, day, month,
    // year with its century, and an unused 0; or the raw words of setClearingWords.
    std::array<uint16_t, 7> clearingWords() const;
    // Reads give exactly `words`, whatever they denote (all 0, month 13), until the next
    // clearing or setClearingDate. The counters and profiles go on from clearingDate().
    void setClearingWords(const std::array<uint16_t, 7>& words) { rawWords = words; }

    // The clearing command: the information starts again at `now`.
    void clear(const QDateTime& now);
    int clearings() const { return count; }

    // The share 0..1 of the load that flows in reverse direction; 0 at start.
    void setReverseShare(double share);
    // Total active power (W) and reactive power (var) split into the four directions.
    Directed directed(double activeW, double reactiveVar) const;
    // A+ Wh, A- Wh, R+ varh, R- varh at `now`; 0 while `now` is before the clearing.
    std::array<float, 4> counters(double activeW, double reactiveVar, const QDateTime& now) const;

  private:
    QDateTime cleared;
    std::optional<std::array<uint16_t, 7>> rawWords;
    double reverseShare = 0;
    int count = 0;
};

} // namespace sim
