#pragma once
// CRC-16/MODBUS and the small byte helpers shared by the frame builders and decoders.
#include <QString>
#include <cstdint>

// The CRC of the bytes, with the byte that goes on the line first in the high half:
// Crc16("123456789") == 0x374B (the line carries 37, then 4B). Over a whole frame with
// its CRC the result is 0.
uint16_t Crc16(const uint8_t* data, int length);
// Writes the CRC behind `length` bytes; returns the new length.
int AppendCrc(uint8_t* frame, int length);

inline uint16_t SwapBytes(uint16_t v) { return uint16_t((v << 8) | (v >> 8)); }

// The text unchanged if longer than one character, else "0" followed by it.
inline QString LeadingZero(const QString& text) {
    return text.size() > 1 ? text : QStringLiteral("0") + text;
}
