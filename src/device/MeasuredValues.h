#pragma once
// The 29 measured values: their order (the same in the information stream), fields, labels
// and display styles, the page's group boxes, and their number format.
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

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

// "нет информ." when `noInfo`, else x in the pattern of `style` (3 or 4).
QString FormatMeasured(int style, double x, bool noInfo);

extern const char* const kNoInfoText;

// The 29 values of one measured-values answer, each with its no-information mark.
struct MeasuredReading {
    std::array<float, kMeasuredValueCount> values{};
    std::array<bool, kMeasuredValueCount> noInfo{};
};
// Decodes the data part of a measured-values answer (`length` bytes behind the byte
// count); nothing when it holds fewer than the 29 values.
std::optional<MeasuredReading> DecodeMeasured(std::span<const uint8_t> data);

// The value's caption as the page shows it, without the "=" and doubled spaces: "Ua, B",
// "P, Bт", "Kp"; the name of its line in the trend window.
QString MeasuredValueName(int n);
// The name's two parts: the symbol ("Ua", "P", "Kp") and the unit in Cyrillic letters ("В",
// "Вт", "ВА"; empty for the power factors), as a printed table has them in two columns.
QString MeasuredValueSymbol(int n);
QString MeasuredValueUnit(int n);
// The caption of the page's group that shows the value ("Напряжение", "Ток", "Частота").
QString MeasuredValueQuantity(int n);
