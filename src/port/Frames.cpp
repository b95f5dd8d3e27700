/*
 * Fills a transmit buffer with Modbus request frames. header writes the address, the function and
 * two big-endian words. Each builder appends its payload, and AppendCrc closes the frame and
 * yields its length. A builder that rejects its inquiry returns 0 before writing anything.
 */
#include "port/Frames.h"

#include "port/Crc16.h"

namespace {
// Writes v high byte first at `at` and returns the next free offset, so calls chain.
int putWord(uint8_t* tx, int at, uint16_t v) {
    tx[at] = uint8_t(v >> 8);
    tx[at + 1] = uint8_t(v & 0xFF);
    return at + 2;
}

// Address and function, then a and b as words; returns 6, where whatever follows begins.
int header(uint8_t* tx, uint8_t address, uint8_t function, uint16_t a, uint16_t b) {
    tx[0] = address;
    tx[1] = function;
    return putWord(tx, putWord(tx, 2, a), b);
}
} // namespace

int BuildRead03(uint8_t* tx, uint8_t address, const TInquiry& q) {
    if (q.RegisterCount == 0 || q.RegisterCount > kMaxRead03Registers) return 0;
    return AppendCrc(tx, header(tx, address, 0x03, q.StartRegister, q.RegisterCount));
}

int BuildWrite06(uint8_t* tx, uint8_t address, const TInquiry& q) {
    return AppendCrc(tx, header(tx, address, 0x06, q.StartRegister, q.WordValue));
}

int BuildWrite16Long(uint8_t* tx, uint8_t address, const TInquiry& q) {
    int n = header(tx, address, 0x10, q.StartRegister, q.RegisterCount);
    tx[n++] = uint8_t(2 * q.RegisterCount);
    // LongValue goes high register first: 0x12345678 goes out as 12 34 56 78.
    n = putWord(tx, n, uint16_t(q.LongValue >> 16));
    n = putWord(tx, n, uint16_t(q.LongValue & 0xFFFF));
    return AppendCrc(tx, n);
}

int BuildWrite16(uint8_t* tx, uint8_t address, const TInquiry& q) {
    // A non-zero count needs Values; at the limit the byte count is 2 * 127 = 254.
    if (q.RegisterCount > kMaxWrite16Registers || (q.RegisterCount > 0 && !q.Values)) return 0;
    int n = header(tx, address, 0x10, q.StartRegister, q.RegisterCount);
    tx[n++] = uint8_t(2 * q.RegisterCount);
    // The frame is 7 + 2 * RegisterCount bytes plus the CRC: 3 registers give 15.
    for (int i = 0; i < q.RegisterCount; ++i) n = putWord(tx, n, q.Values[i]);
    return AppendCrc(tx, n);
}

// Always 9 bytes before the CRC, 11 in all.
int BuildRead20(uint8_t* tx, uint8_t address, const TInquiry& q) {
    tx[0] = address;
    tx[1] = 0x14;
    tx[2] = 0x0C;
    int n = putWord(tx, 3, q.FileNumber);
    n = putWord(tx, n, q.RecordNumber);
    // For example, RecordLength 4 sends 00 20.
    n = putWord(tx, n, uint16_t(q.RecordLength * 8));
    return AppendCrc(tx, n);
}
