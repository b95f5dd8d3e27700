#pragma once
// The quantities the transducer measures, each with its unit, and the quantity of each of
// the 29 measured values: what a chart's value axis is titled with. The units are written in
// Cyrillic letters ("В", "Вт"), as a reader (and a screen reader) takes them.
#include <QString>

enum class Quantity {
    Voltage,
    Current,
    ActivePower,
    ReactivePower,
    ApparentPower,
    PowerFactor,
    Frequency
};
constexpr int kQuantityCount = 7;

// "Напряжение", "Активная мощность", "Коэффициент мощности".
QString QuantityName(Quantity q);
// "В", "Вт", "вар"; the empty text for a quantity without a unit (the power factor).
QString QuantityUnit(Quantity q);
// The title of the quantity's axis: "Напряжение, В"; the name alone without a unit.
QString QuantityTitle(Quantity q);
// The quantity of measured value n (0 to 28, in the order of MeasuredValueIndex).
Quantity MeasuredQuantity(int n);
