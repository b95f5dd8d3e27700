/*
 * Converts the information stream's word-swapped 4-byte fields to and from integers and floats,
 * and scans received bytes for a frame whose CRC checks.
 */
#include "port/InfoFrame.h"
#include "platform/FloatBits.h"

#include "port/Crc16.h"

#include <algorithm>

// Line bytes 00 01 02 03 give the word 0x02030001: the second pair is the high half.
uint32_t InfoWord(const uint8_t* b) {
    return uint32_t(b[2]) << 24 | uint32_t(b[3]) << 16 | uint32_t(b[0]) << 8 | b[1];
}

void PutInfoWord(uint8_t* b, uint32_t word) {
    b[0] = uint8_t(word >> 8);
    b[1] = uint8_t(word);
    b[2] = uint8_t(word >> 24);
    b[3] = uint8_t(word >> 16);
}

float InfoFloat(const uint8_t* b) {
    return BitsFloat(InfoWord(b));
}

void PutInfoFloat(uint8_t* b, float value) {
    PutInfoWord(b, FloatBits(value));
}

InfoScan TakeInfoFrame(const uint8_t* rx, int received, uint8_t* frame) {
    InfoScan result = InfoScan::NoFrame;
    // A start is tried only where a whole frame remains and within the scan window: with 200 bytes
    // received, starts 0 to 66.
    const int lastStart = std::min(kInfoScanLength, received - kInfoFrameLength + 1);
    for (int at = 0; at < lastStart; ++at) {
        if (!std::equal(std::begin(kInfoHeader), std::end(kInfoHeader), rx + at)) continue;
        // A bad CRC is remembered but the scan goes on, since a later header may carry a good
        // frame.
        if (Crc16(rx + at, kInfoFrameLength) != 0) {
            result = InfoScan::BadCrc;
            continue;
        }
        std::copy_n(rx + at, kInfoFrameLength, frame);
        return InfoScan::Good;
    }
    return result;
}
