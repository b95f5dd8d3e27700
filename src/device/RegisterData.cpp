/*
 * Reads big-endian registers and floats from answer data, checking the length before every read so
 * that short data throws EError.
 */
#include "device/RegisterData.h"
#include "platform/Conversions.h"
#include "platform/FloatBits.h"

void RequireBytes(RegisterBytes data, int bytes) {
    // A negative count also throws, as does data shorter than the count.
    if (bytes < 0 || data.size() < size_t(bytes))
        throw EError(QStringLiteral("Ответ короче ожидаемого: %1 байт вместо %2").arg(data.size()).arg(bytes));
}

uint16_t RegisterWord(RegisterBytes data, int i) {
    RequireBytes(data, 2 * i + 2);
    // Bytes 0x12 then 0x34 give 0x1234.
    return uint16_t(data[size_t(2 * i)] << 8 | data[size_t(2 * i + 1)]);
}

float RegisterFloat(RegisterBytes data, int n, bool& noInfo) {
    RequireBytes(data, 4 * n + 4);
    // Register 2n forms the upper 16 bits and register 2n+1 the lower 16 bits.
    const uint32_t word = uint32_t(RegisterWord(data, 2 * n)) << 16 | RegisterWord(data, 2 * n + 1);
    noInfo = word == 0xFFFFFFFFu;
    if (noInfo) return 0.0f;
    return BitsFloat(word);
}
