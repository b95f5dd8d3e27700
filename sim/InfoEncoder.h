#pragma once
// The device's side of the information stream: one 134-byte frame from the measured values.
// Each value goes out as a fraction of a nominal quantity that the frame itself carries
// (the voltage and current limits and the scheme), so that the receiver scales it back.
#include <QByteArray>
#include <array>
#include <cstdint>

namespace sim {

struct InfoContent {
    uint8_t status = 0;          // 0 normal, else an error code
    float voltageLimit = 220.0f; // nominal phase voltage
    float currentLimit = 5.0f;   // nominal current
    uint8_t scheme = 0;          // 0 four-wire, else three-wire
    uint8_t version = 0;
    std::array<float, 29> values{};
    // A non-zero word is sent instead of the value (no information, above or below range).
    std::array<uint32_t, 29> markers{};
};

// Value n (0..28, in the order of the measured block) as the fraction the frame carries.
float InfoFraction(int n, float value, float voltageLimit, float currentLimit, uint8_t scheme);

// The whole frame, header to CRC.
QByteArray BuildInfoFrame(const InfoContent& content);

} // namespace sim
