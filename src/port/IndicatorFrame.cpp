/*
 * Builds and parses the indicator's setup frames at fixed offsets: rows from 3, the constant
 * floats at 54, the scheme byte at 62 and the CRC behind it. Floats pass through FloatBits and
 * BitsFloat, and each is laid out least significant byte first.
 */
#include "port/IndicatorFrame.h"
#include "platform/Conversions.h"
#include "platform/FloatBits.h"

#include "port/Crc16.h"

#include <cmath>
#include <limits>

namespace {
constexpr int kHeaderLength = 3;
// A code byte and four 4-byte floats.
constexpr int kRowLength = 17;
constexpr int kTrailer = kHeaderLength + kIndicatorRows * kRowLength; // 54: the two constant floats
constexpr int kScheme = kTrailer + 8;                                 // 62

// Writes 03 00 and the command; returns 3, where the rows start.
int header(uint8_t* frame, uint8_t command) {
    frame[0] = 0x03;
    frame[1] = 0x00;
    frame[2] = command;
    return kHeaderLength;
}
} // namespace

// Checks the double before it is narrowed to float: NaN, infinities and magnitudes above the float
// maximum, such as 1e39, are refused.
bool FitsIndicatorFloat(double value) {
    return std::isfinite(value) && std::abs(value) <= double(std::numeric_limits<float>::max());
}

// b[0] is the lowest byte: 00 00 80 3F gives 0x3F800000, which is 1.0f.
float IndicatorFloat(const uint8_t* b) {
    const uint32_t w = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return BitsFloat(w);
}

void PutIndicatorFloat(uint8_t* b, float value) {
    const uint32_t w = FloatBits(value);
    // Byte i takes bits 8i to 8i+7, the inverse of IndicatorFloat.
    for (int i = 0; i < 4; ++i) b[i] = uint8_t(w >> (8 * i));
}

int BuildIndicatorRead(uint8_t* frame) {
    // Header only: 3 bytes plus the CRC gives 5, kIndicatorReadLength.
    return AppendCrc(frame, header(frame, kIndicatorReadCommand));
}

int BuildIndicatorWrite(uint8_t* frame, const IndicatorSetup& setup) {
    header(frame, kIndicatorWriteCommand);
    // Row r starts at 3 + 17 r: 3, 20 and 37; each row's two constants come before its setpoints.
    for (int r = 0; r < kIndicatorRows; ++r) {
        uint8_t* row = frame + kHeaderLength + r * kRowLength;
        row[0] = setup.rows[size_t(r)].code;
        PutIndicatorFloat(row + 1, 1.0f);
        PutIndicatorFloat(row + 5, -1.0f);
        PutIndicatorFloat(row + 9, setup.rows[size_t(r)].upper);
        PutIndicatorFloat(row + 13, setup.rows[size_t(r)].lower);
    }
    PutIndicatorFloat(frame + kTrailer, 1.0f);
    PutIndicatorFloat(frame + kTrailer + 4, 1.0f);
    frame[kScheme] = setup.scheme;
    // The CRC covers bytes 0 to 62, so 63 + 2 = 65, kIndicatorFrameLength.
    return AppendCrc(frame, kScheme + 1);
}

IndicatorSetup ParseIndicatorFrame(std::span<const uint8_t> frame) {
    // The length check keeps every offset read below, up to 62, inside the frame.
    if (frame.size() < size_t(kIndicatorFrameLength))
        throw EError(QStringLiteral("Ответ короче ожидаемого: %1 байт вместо %2").arg(frame.size()).arg(kIndicatorFrameLength));
    IndicatorSetup s;
    for (int r = 0; r < kIndicatorRows; ++r) {
        const uint8_t* row = frame.data() + kHeaderLength + r * kRowLength;
        // Setpoints are read at row offsets 9 and 13; the constants at 1 and 5 are skipped.
        s.rows[size_t(r)] = {row[0], IndicatorFloat(row + 9), IndicatorFloat(row + 13)};
    }
    s.scheme = frame[kScheme];
    return s;
}
