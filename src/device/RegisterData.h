#pragma once
// Reading registers and floats out of the data part of a function-3 answer (the bytes after
// address, function code and byte count). Registers come high byte first; a float is two
// registers, the high one first.
#include <cstdint>

// Register i of the answer data as a host value.
uint16_t RegisterWord(const uint8_t* data, int i);
// Value n: registers 2n (high half) and 2n+1 as an IEEE single. The no-information
// pattern (all 32 bits 1) sets `noInfo` and gives 0.
float RegisterFloat(const uint8_t* data, int n, bool& noInfo);
