/*
 * Builds each profile record from time alone: record() rounds the present down to the file's
 * interval, steps k intervals back, and derives the status word (tariff zone, summer flag,
 * completeness) and the four values (the mean scaled by loadFactor) from the interval's local
 * start. Outages and all-ones marks, stored by setOutage and setNoInfo, are looked up on every
 * call; bytes() lays a record out for an answer.
 */
#include "PowerProfiles.h"
#include "platform/FloatBits.h"

#include "device/Registers.h"

#include <cmath>
#include <numbers>

namespace sim {

namespace {
uint32_t bitsOf(float v) { return FloatBits(v); }
void put16(QByteArray& b, uint16_t v) {
    b.append(char(v >> 8));
    b.append(char(v & 0xFF));
}
} // namespace

float ProfileRecordWords::value(int i) const {
    return BitsFloat(values[size_t(i)]);
}

// Four values of 4 bytes plus the 2-byte status give the 18 bytes of kRecordSize.
QByteArray ProfileRecordWords::bytes() const {
    QByteArray b;
    for (uint32_t w : values) {
        put16(b, uint16_t(w >> 16));
        put16(b, uint16_t(w & 0xFFFF));
    }
    put16(b, status);
    return b;
}

int PowerProfiles::intervalSecs(int file) {
    if (file == reg::Profile3min) return 180;
    if (file == reg::Profile30min) return 1800;
    return 0;
}

double PowerProfiles::loadFactor(const QTime& localTime) {
    // A night low at 04:00 and two humps: g runs from -1 (04:00) to 0.5125 (cos x = -0.375),
    // mapped onto 0.6..1.2.
    const double hours = localTime.msecsSinceStartOfDay() / 3.6e6;
    const double x = 2 * std::numbers::pi * (hours - 4) / 24;
    const double g = -0.6 * std::cos(x) - 0.4 * std::cos(2 * x);
    // At 04:00 x is 0 and g is -0.6 - 0.4 = -1, giving 0.6; at g's peak of 0.5125 the result is
    // 0.6 + 0.6 * 1.5125 / 1.5125 = 1.2.
    return 0.6 + 0.6 * (g + 1) / 1.5125;
}

int PowerProfiles::tariffZone(const QTime& localTime) {
    const int h = localTime.hour();
    if (h < 7 || h >= 23) return 1;
    if (h < 10) return 2;
    if (h < 17) return 3;
    return 4;
}

void PowerProfiles::setOutage(int file, int firstK, int lastK) {
    outages << Span{file, firstK, lastK};
}

void PowerProfiles::setNoInfo(int file, int k) {
    noInfo.insert({file, k});
}

bool PowerProfiles::inOutage(int file, int k) const {
    for (const Span& s : outages)
        if (s.file == file && k >= s.first && k <= s.last) return true;
    return false;
}

ProfileRecordWords PowerProfiles::record(int file, int k, const QDateTime& now,
                                         const QDateTime& cleared, const Directed& mean) const {
    const qint64 step = intervalSecs(file);
    Q_ASSERT(step > 0 && k >= 0);
    // With step 180 and now at 1000 s, the running interval starts at 900; k = 2 gives 540.
    const qint64 start = now.toSecsSinceEpoch() / step * step - k * step;
    const qint64 clearedAt = cleared.toSecsSinceEpoch();
    const QDateTime begin = QDateTime::fromSecsSinceEpoch(start);
    const bool clearedInside = start <= clearedAt && clearedAt < start + step;
    const bool beforeClearing = start + step <= clearedAt;

    ProfileRecordWords r;
    r.status = begin.isDaylightTime() ? kSummer : 0;
    // Record 0 is the running interval, so it never gets the complete bit.
    if (k > 0 && !clearedInside) r.status |= kComplete;
    if (beforeClearing || inOutage(file, k)) {
        r.status |= kNoInformation;
    } else {
        r.status |= uint16_t(tariffZone(begin.time()));
        const double f = loadFactor(begin.time());
        for (size_t i = 0; i < 4; ++i)
            r.values[i] = bitsOf(float(mean[i] * f));
    }
    // Checked last, so a no-info mark overrides computed values and the zero values alike.
    if (noInfo.contains({file, k})) r.values.fill(0xFFFFFFFFu);
    return r;
}

} // namespace sim
