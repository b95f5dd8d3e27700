#include "device/RegisterData.h"
#include "platform/FloatBits.h"


uint16_t RegisterWord(const uint8_t* data, int i) {
    return uint16_t(data[2 * i] << 8 | data[2 * i + 1]);
}

float RegisterFloat(const uint8_t* data, int n, bool& noInfo) {
    const uint32_t word = uint32_t(RegisterWord(data, 2 * n)) << 16 | RegisterWord(data, 2 * n + 1);
    noInfo = word == 0xFFFFFFFFu;
    if (noInfo) return 0.0f;
    return BitsFloat(word);
}
