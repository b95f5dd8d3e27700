// The information stream's frame scan: a frame taken starts with its header and passes its
// CRC, nothing is read past the received bytes, and without a good frame the previous one
// stays untouched.
#include "port/Crc16.h"
#include "port/InfoFrame.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exactly the received bytes on the heap: ASan sees any read beyond them.
    std::vector<uint8_t> rx(data, data + std::min<size_t>(size, 4096));
    uint8_t frame[300];
    std::memset(frame, 0xA5, sizeof frame);
    const InfoScan scan = TakeInfoFrame(rx.data(), int(rx.size()), frame);
    if (scan == InfoScan::Good &&
        (std::memcmp(frame, kInfoHeader, 5) != 0 || Crc16(frame, kInfoFrameLength) != 0))
        std::abort();
    for (int i = scan == InfoScan::Good ? kInfoFrameLength : 0; i < int(sizeof frame); ++i)
        if (frame[i] != 0xA5) std::abort();
    return 0;
}
