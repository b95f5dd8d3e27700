#pragma once
// The transducer's two power profiles as function 20 reads them: file 0 with 3-minute and
// file 10 with 30-minute intervals. Record k is the interval k steps back from the running
// one (k = 0), which began at the present time rounded down to the interval length in
// seconds since the epoch. A record is computed from its interval's start, so the profiles
// need no memory: the average powers follow a daily load curve of the device's power.
//
// Values: the average powers of the interval, A+ and A- in W, R+ and R- in var.
// Status word:
//   low byte  the tariff zone of the interval's start in local time: 1 night (23:00-07:00),
//             2 morning peak (07:00-10:00), 3 day (10:00-17:00), 4 evening peak
//             (17:00-23:00); 0xFF for an interval without information, which is one that
//             ended before the clearing date or lies in an outage; its values are 0.
//   bit 8     summer time in force at the interval's start (local time).
//   bit 9     a complete interval; clear for the running one and for the one in which the
//             information was cleared.
#include "EnergyStore.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <array>
#include <cstdint>

namespace sim {

struct ProfileRecordWords {
    // A+, A-, R+, R- as the bits of IEEE singles; all ones when there is no information.
    std::array<uint32_t, 4> values{};
    uint16_t status = 0;

    float value(int i) const;
    // The 18 bytes of the record in an answer: each value high register first, each
    // register high byte first, then the status word high byte first.
    QByteArray bytes() const;
};

class PowerProfiles {
  public:
    static constexpr int kRecordSize = 18;
    static constexpr uint16_t kNoInformation = 0xFF; // low byte of the status word
    static constexpr uint16_t kSummer = 0x100;
    static constexpr uint16_t kComplete = 0x200;

    // Interval length of a file in seconds: 180 for file 0, 1800 for file 10, 0 for others.
    static int intervalSecs(int file);
    // The load at a local time of day relative to the mean: 0.6 at 04:00, peaks of 1.2 near
    // 11:30 and 20:30, smooth in between.
    static double loadFactor(const QTime& localTime);
    static int tariffZone(const QTime& localTime);

    // Records firstK..lastK of `file` read as an outage (low byte 0xFF, values 0).
    void setOutage(int file, int firstK, int lastK);
    // Record k of `file` has its four values FF FF FF FF.
    void setNoInfo(int file, int k);

    // Record k (0 or more) of a known file at `now`, for information cleared at `cleared`
    // and a mean load of `mean` (W, var; A+, A-, R+, R-).
    ProfileRecordWords record(int file, int k, const QDateTime& now, const QDateTime& cleared,
                              const Directed& mean) const;

  private:
    struct Span {
        int file, first, last;
    };
    bool inOutage(int file, int k) const;

    QList<Span> outages;
    QSet<QPair<int, int>> noInfo; // (file, k)
};

} // namespace sim
