#pragma once
// Reading registers and floats out of the data part of a function-3 answer (the bytes after
// address, function code and byte count). Registers come high byte first; a float is two
// registers, the high one first. The data always travel with their length: a read beyond
// it throws EError (the default error report) instead of reading what lies after.
#include <cstdint>
#include <span>

using RegisterBytes = std::span<const uint8_t>;

// Register i of the answer data as a host value.
uint16_t RegisterWord(RegisterBytes data, int i);
// Value n: registers 2n (high half) and 2n+1 as an IEEE single. The no-information
// pattern (all 32 bits 1) sets `noInfo` and gives 0.
float RegisterFloat(RegisterBytes data, int n, bool& noInfo);
// Throws EError unless `data` holds at least `bytes` bytes.
void RequireBytes(RegisterBytes data, int bytes);
