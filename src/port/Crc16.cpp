#include "port/Crc16.h"

#include <array>

namespace {
// The two 256-entry tables of the Modbus over Serial Line guide, one for each half of
// the CRC register, derived here from the reflected polynomial 0xA001.
struct CrcTables {
    std::array<uint8_t, 256> hi{}, lo{};
    constexpr CrcTables() {
        for (int i = 0; i < 256; ++i) {
            uint16_t crc = uint16_t(i);
            for (int b = 0; b < 8; ++b) crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
            hi[size_t(i)] = uint8_t(crc & 0xFF); // XORed into the first-sent half
            lo[size_t(i)] = uint8_t(crc >> 8);
        }
    }
};
constexpr CrcTables kTables;
} // namespace

uint16_t Crc16(const uint8_t* data, int length) {
    uint8_t first = 0xFF, second = 0xFF;
    for (int i = 0; i < length; ++i) {
        const uint8_t index = data[i] ^ first;
        first = second ^ kTables.hi[index];
        second = kTables.lo[index];
    }
    return uint16_t(first << 8 | second);
}

int AppendCrc(uint8_t* frame, int length) {
    const uint16_t crc = Crc16(frame, length);
    frame[length] = uint8_t(crc >> 8);
    frame[length + 1] = uint8_t(crc & 0xFF);
    return length + 2;
}
