#pragma once
// The timing of an RTU line: a character is a start bit, 8 data bits, the parity bit if
// any and one stop bit; frames are separated by at least 3.5 characters of silence, which
// above 19200 baud is fixed at 1.75 ms.
inline int CharBits(bool parity) { return 10 + (parity ? 1 : 0); }
inline double CharMs(int baud, bool parity) { return baud > 0 ? 1000.0 * CharBits(parity) / baud : 0.0; }
inline double SilenceMs(int baud, bool parity) { return baud > 19200 ? 1.75 : 3.5 * CharMs(baud, parity); }
