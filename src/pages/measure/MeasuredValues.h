#pragma once
// The 29 measured values: their order (the same in the information stream), fields, labels
// and display styles, the page's group boxes, and the pure decoding helpers.
#include <QString>
#include <array>
#include <cstdint>

struct MeasuredValueDef {
    const char* field; // objectName of the read-only field
    const char* label; // caption left of the field
    int style;         // 3: "#,##0.000", 4: "#,##0.0000"
};

constexpr int kMeasuredValueCount = 29;
extern const std::array<MeasuredValueDef, kMeasuredValueCount> MeasuredValueIndex;

struct MeasuredGroupDef {
    const char* name;
    const char* caption;
    std::array<int, 4> values; // value indices top to bottom; -1 ends the list
    bool lineBeforeLast;       // a horizontal line before the last value (the mean)
};
constexpr int kMeasuredGroupCount = 9;
extern const std::array<MeasuredGroupDef, kMeasuredGroupCount> MeasuredGroups;

// Register i of function-3 answer data (high byte first) as a host value.
uint16_t RegisterWord(const uint8_t* data, int i);
// Value n of function-3 answer data: registers 2n (high half) and 2n+1 as an IEEE single.
// The no-information pattern (all 32 bits 1) sets `noInfo` and gives 0.
float RegisterFloat(const uint8_t* data, int n, bool& noInfo);
// "нет информ." when `noInfo`, else x in the pattern of `style` (3 or 4).
QString FormatMeasured(int style, double x, bool noInfo);

extern const char* const kNoInfoText;
