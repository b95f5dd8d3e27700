#pragma once
// What one frame of the information stream says: the identity bytes, the two limits, the
// 29 words and the scale factors that turn the words (fractions of the limits) back into
// physical values, and the texts of the values.
#include <QString>
#include <array>
#include <cstdint>
#include <span>

struct InfoChannelData {
    uint8_t Status = 0; // 0 normal, else an error code
    float VoltageLimit = 0;
    float CurrentLimit = 0;
    uint8_t Scheme = 0; // 0 four-wire, else three-wire
    uint8_t Version = 0;
    std::array<uint32_t, 29> Words{};
    float PhasePowerScale = 0;
    float TotalPowerScale = 0;
    float LineVoltageScale = 0;
};

// `frame`: a frame of the stream from its header on (the offsets of InfoFrame.h).
InfoChannelData ReadInfoChannelData(std::span<const uint8_t> frame);
// The text of value n: its scaled number, or the text of its marker.
QString FormatInfoValue(const InfoChannelData& d, int n);
// The limit of value n that an above-range (or below-range) marker stands for.
QString FormatInfoOverRange(const InfoChannelData& d, int n, bool below);
// "  норма", or "ошибка: " and the code as a signed byte.
QString InfoStatusText(uint8_t status);

extern const char* const kNoInfoStreamText; // "информация отсутствует"
