#pragma once
// The request frames of the six senders, built into a transmit buffer with their CRC.
// Every 16-bit field goes high byte first; the CRC low byte first. Each builder returns
// the frame length.
#include "port/Inquiry.h"

// Returns 0 (nothing built) for no registers or more than kMaxRead03Registers: a device
// refuses such a read, and a request of zero registers is always a fault of its sender.
int BuildRead03(uint8_t* tx, uint8_t address, const TInquiry& q);
int BuildWrite06(uint8_t* tx, uint8_t address, const TInquiry& q);
// Two registers' worth of data (LongValue), whatever RegisterCount says; the byte count
// is the low byte of 2 * RegisterCount.
int BuildWrite16Long(uint8_t* tx, uint8_t address, const TInquiry& q);
// RegisterCount words from Values. Returns 0 (nothing built) above kMaxWrite16Registers:
// the one-byte byte count cannot carry more.
int BuildWrite16(uint8_t* tx, uint8_t address, const TInquiry& q);
// The device's own function 20: 0x0C, FileNumber, RecordNumber, RecordLength * 8.
int BuildRead20(uint8_t* tx, uint8_t address, const TInquiry& q);

constexpr int kMaxWrite16Registers = 127;
constexpr int kMaxRead03Registers = 125;
