#pragma once
// The one conversion between an IEEE single and its 32 bits. How the bits are laid out on
// the line (register halves, byte order) is each frame's own business.
#include <bit>
#include <cstdint>

static_assert(sizeof(float) == sizeof(uint32_t), "the device's floats are IEEE singles");

constexpr uint32_t FloatBits(float value) {
    return std::bit_cast<uint32_t>(value);
}
constexpr float BitsFloat(uint32_t bits) {
    return std::bit_cast<float>(bits);
}
