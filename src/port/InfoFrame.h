#pragma once
// The device's information stream: 134-byte frames it sends unasked, each behind the
// header 55 AA 01 80 86 and closed by the Modbus CRC. Every 4-byte field is two 16-bit
// halves, each high byte first, the low half first on the line.
#include <cstdint>

constexpr int kInfoFrameLength = 134;
constexpr uint8_t kInfoHeader[5] = {0x55, 0xAA, 0x01, 0x80, 0x86};
// The stream is scanned over two frames' worth of bytes: one whole frame is always inside.
constexpr int kInfoScanLength = 268;

// Offsets in the frame.
namespace info {
constexpr int Status = 5;
constexpr int VoltageLimit = 6;
constexpr int CurrentLimit = 10;
constexpr int Scheme = 14;
constexpr int Version = 15;
constexpr int Values = 16; // value n at 16 + 4 n, n = 0..28
} // namespace info

// The marker words among the 29 values.
constexpr uint32_t kInfoNoInformation = 0xFFFFFFFF;
constexpr uint32_t kInfoAboveRange = 0xEFFFFFFF;
constexpr uint32_t kInfoBelowRange = 0xDFFFFFFF;

// The 32-bit word of the field at `b` (b0 b1 b2 b3 on the line: b2 b3 b0 b1).
uint32_t InfoWord(const uint8_t* b);
void PutInfoWord(uint8_t* b, uint32_t word);
float InfoFloat(const uint8_t* b);
void PutInfoFloat(uint8_t* b, float value);

enum class InfoScan {
    NoFrame, // no header with a whole frame behind it
    BadCrc,  // whole frames behind headers, none with a correct CRC
    Good,    // `frame` holds the first frame with a correct CRC
};
// Looks for frames whose header starts within the first kInfoScanLength of the `received`
// bytes at `rx` and whose 134 bytes were all received. The first of them with a correct CRC
// is copied to `frame`; otherwise `frame` is left untouched. Nothing past `received` is read.
InfoScan TakeInfoFrame(const uint8_t* rx, int received, uint8_t* frame);
