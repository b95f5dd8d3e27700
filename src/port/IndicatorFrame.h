#pragma once
// The external indicator's own frames on the device's line: not Modbus, but closed by the
// same CRC. Its whole setup is written and read back as one 65-byte frame:
//   03 00 cmd | row 0 | row 1 | row 2 | float 1.0 | float 1.0 | scheme | CRC
// with each row  code | float 1.0 | float -1.0 | upper | lower  (17 bytes); floats are IEEE
// singles, least significant byte first; setpoints are fractions (percent x 0.01).
#include <array>
#include <cstdint>
#include <span>

constexpr int kIndicatorFrameLength = 65;
constexpr int kIndicatorReadLength = 5;        // 03 00 F0 and the CRC
constexpr int kIndicatorWriteAnswerLength = 6; // its content beyond 03 00 is not looked at
constexpr uint8_t kIndicatorWriteCommand = 0xE0;
constexpr uint8_t kIndicatorReadCommand = 0xF0;
constexpr int kIndicatorRows = 3;

struct IndicatorRow {
    uint8_t code = 0;  // the parameter shown
    float upper = 0;   // setpoints as fractions
    float lower = 0;
};

struct IndicatorSetup {
    std::array<IndicatorRow, kIndicatorRows> rows{};
    uint8_t scheme = 1; // 0 three-wire, 1 four-wire
};

// Both return the frame's length, CRC included.
int BuildIndicatorRead(uint8_t* frame);
int BuildIndicatorWrite(uint8_t* frame, const IndicatorSetup& setup);
// The setup in a 65-byte frame (its header, constants and CRC are not looked at); a shorter
// frame throws EError.
IndicatorSetup ParseIndicatorFrame(std::span<const uint8_t> frame);

// Whether the number is a finite single: the indicator's floats hold no other.
bool FitsIndicatorFloat(double value);
// Little-endian single, as the indicator's floats go on the line.
float IndicatorFloat(const uint8_t* b);
void PutIndicatorFloat(uint8_t* b, float value);
