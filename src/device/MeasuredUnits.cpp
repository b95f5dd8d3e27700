#include "device/MeasuredUnits.h"

#include "device/MeasuredValues.h"

#include <array>

namespace {
struct QuantityDef {
    const char* name;
    const char* unit;
};
const std::array<QuantityDef, kQuantityCount> kQuantities = {{
    {"Напряжение", "В"},
    {"Ток", "А"},
    {"Активная мощность", "Вт"},
    {"Реактивная мощность", "вар"},
    {"Полная мощность", "ВА"},
    {"Коэффициент мощности", ""},
    {"Частота", "Гц"},
}};

using Q = Quantity;
// By measured value, in the order of MeasuredValueIndex.
const std::array<Quantity, kMeasuredValueCount> kValueQuantities = {{
    Q::Voltage,       Q::Voltage,       Q::Voltage,                               // Ua Ub Uc
    Q::Current,       Q::Current,       Q::Current,                               // Ia Ib Ic
    Q::Voltage,       Q::Voltage,       Q::Voltage,                               // Uab Ubc Uca
    Q::ActivePower,   Q::ActivePower,   Q::ActivePower,                           // Pa Pb Pc
    Q::ReactivePower, Q::ReactivePower, Q::ReactivePower,                         // Qa Qb Qc
    Q::ApparentPower, Q::ApparentPower, Q::ApparentPower,                         // Sa Sb Sc
    Q::PowerFactor,   Q::PowerFactor,   Q::PowerFactor,                           // Kpa Kpb Kpc
    Q::ActivePower,   Q::ReactivePower, Q::ApparentPower, Q::PowerFactor,         // P Q S Kp
    Q::Frequency,     Q::Voltage,       Q::Current,       Q::Voltage,             // F Uфср Iср Uлср
}};
} // namespace

QString QuantityName(Quantity q) {
    return QString::fromUtf8(kQuantities[size_t(q)].name);
}

QString QuantityUnit(Quantity q) {
    return QString::fromUtf8(kQuantities[size_t(q)].unit);
}

QString QuantityTitle(Quantity q) {
    const QString unit = QuantityUnit(q);
    return unit.isEmpty() ? QuantityName(q) : QuantityName(q) + QStringLiteral(", ") + unit;
}

Quantity MeasuredQuantity(int n) {
    return kValueQuantities[size_t(n)];
}
