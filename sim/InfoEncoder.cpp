/*
 * Builds one information frame: the fixed header, status, limits, scheme and version, then 29
 * four-byte slots, and a CRC over all but the last two bytes. Each slot holds either a marker word
 * or the value scaled by InfoFraction, which picks the nominal quantity from the value's index
 * range.
 */
#include "InfoEncoder.h"

#include "port/Crc16.h"
#include "port/InfoFrame.h"

#include <algorithm>

namespace sim {

float InfoFraction(int n, float value, float voltageLimit, float currentLimit, uint8_t scheme) {
    const float phasePower = voltageLimit * currentLimit;
    const bool fourWire = scheme == 0;
    // 220 V and 5 A give a total of 3300 W four-wire and about 1905 W three-wire.
    const float totalPower = fourWire ? 3.0f * phasePower : 1.7321f * phasePower;
    const float lineVoltage = fourWire ? 1.7321f * voltageLimit : voltageLimit;
    // Phase and line voltages are fractions of 1.25 times their nominal value.
    if (n <= 2 || n == 26) return value / (voltageLimit * 1.25f);
    // Currents 3..5 and 27 are fractions of the nominal current: 2.5 A of 5 A gives 0.5.
    if (n <= 5 || n == 27) return value / currentLimit;
    if (n <= 8 || n == 28) return value / (lineVoltage * 1.25f);
    if (n <= 17) return value / phasePower;
    if (n <= 20 || n == 24) return value; // power factors as they are
    if (n <= 23) return value / totalPower;
    return (value - 45.0f) / 10.0f;       // frequency: 45 Hz is 0, 55 Hz is 1
}

QByteArray BuildInfoFrame(const InfoContent& c) {
    uint8_t f[kInfoFrameLength] = {};
    std::copy(std::begin(kInfoHeader), std::end(kInfoHeader), f);
    f[info::Status] = c.status;
    PutInfoFloat(f + info::VoltageLimit, c.voltageLimit);
    PutInfoFloat(f + info::CurrentLimit, c.currentLimit);
    f[info::Scheme] = c.scheme;
    f[info::Version] = c.version;
    for (int n = 0; n < 29; ++n) {
        uint8_t* at = f + info::Values + 4 * n;
        // A non-zero marker replaces the value; zero sends the scaled value.
        if (const uint32_t marker = c.markers[size_t(n)]) PutInfoWord(at, marker);
        else PutInfoFloat(at, InfoFraction(n, c.values[size_t(n)], c.voltageLimit, c.currentLimit, c.scheme));
    }
    AppendCrc(f, kInfoFrameLength - 2);
    return QByteArray(reinterpret_cast<const char*>(f), kInfoFrameLength);
}

} // namespace sim
