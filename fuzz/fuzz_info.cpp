// The information stream's frame scan: a frame taken starts with its header, nothing is
// read past the scanned bytes, and without a header the previous frame stays.
#include "port/ModbusMaster.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> rx(data, data + std::min<size_t>(size, kInfoScanLength));
    rx.resize(kInfoScanLength, 0); // exactly the scanned bytes: ASan sees any read beyond
    uint8_t frame[300];
    std::memset(frame, 0xA5, sizeof frame);
    const bool found = TakeInfoFrame(rx.data(), frame);
    const uint8_t header[5] = {0x55, 0xAA, 0x01, 0x80, 0x86};
    if (found && std::memcmp(frame, header, 5) != 0) std::abort();
    if (!found)
        for (uint8_t b : frame)
            if (b != 0xA5) std::abort();
    return 0;
}
