/*
 * Holds the indicator's parameter names and the converter's selections, where a list position is
 * the code sent. It also maps each parameter code to its setpoint group. SetpointGroupOf goes
 * through kGroupOf, which maps a code to a group letter, into kGroups, which holds that group's
 * defaults and limits. FitsThreeWire is a fixed range test on the code.
 */
#include "device/IndicatorParams.h"

#include <array>

// 29 entries, codes 0 to 28, in the same order as kGroupOf, so a new row needs a matching group
// entry there.
const QStringList IndicatorParamItems = {
    QStringLiteral("Напряжение  Ua"),
    QStringLiteral("Напряжение  Ub"),
    QStringLiteral("Напряжение  Uc"),
    QStringLiteral("Ток  Ia"),
    QStringLiteral("Ток  Ib"),
    QStringLiteral("Ток  Ic"),
    QStringLiteral("Напряжение линейное  Uab"),
    QStringLiteral("Напряжение линейное  Ubc"),
    QStringLiteral("Напряжение линейное  Uca"),
    QStringLiteral("Мощность активная  Pa"),
    QStringLiteral("Мощность активная  Pb"),
    QStringLiteral("Мощность активная  Pc"),
    QStringLiteral("Мощность реактивная  Qa"),
    QStringLiteral("Мощность реактивная  Qb"),
    QStringLiteral("Мощность реактивная  Qc"),
    QStringLiteral("Мощность полная  Sa"),
    QStringLiteral("Мощность полная  Sb"),
    QStringLiteral("Мощность полная  Sc"),
    // Кр in Cyrillic; the phase letters a (Cyrillic), b and c (Latin) as the indicator shows them.
    QStringLiteral("Коэффициент мощности  Кра"),
    QStringLiteral("Коэффициент мощности  Крb"),
    QStringLiteral("Коэффициент мощности  Крc"),
    QStringLiteral("Мощность активная суммарная  P"),
    QStringLiteral("Мощность реактивная суммарная  Q"),
    QStringLiteral("Мощность полная суммарная  S"),
    QStringLiteral("Коэффициент мощности сумм. Кр"),
    QStringLiteral("Частота  F"),
    QStringLiteral("Напряжение среднее  Uф ср"),
    QStringLiteral("Ток средний  I ср"),
    QStringLiteral("Напряжение линейное среднее Uл ср"),
};

// The order differs from IndicatorParamItems: total powers come before the three phase power
// factors, and there is no total power factor and no averages.
const QStringList CurrentConverterItems = {
    QStringLiteral("Напряжение  Ua"),
    QStringLiteral("Напряжение  Ub"),
    QStringLiteral("Напряжение  Uc"),
    QStringLiteral("Ток  Ia"),
    QStringLiteral("Ток  Ib"),
    QStringLiteral("Ток  Ic"),
    QStringLiteral("Напряжение линейное  Ua-b"),
    QStringLiteral("Напряжение линейное  Ub-c"),
    QStringLiteral("Напряжение линейное  Uc-a"),
    QStringLiteral("Мощность активная  Pa"),
    QStringLiteral("Мощность активная  Pb"),
    QStringLiteral("Мощность активная  Pc"),
    QStringLiteral("Мощность реактивная  Qa"),
    QStringLiteral("Мощность реактивная  Qb"),
    QStringLiteral("Мощность реактивная  Qc"),
    QStringLiteral("Мощность полная  Sa"),
    QStringLiteral("Мощность полная  Sb"),
    QStringLiteral("Мощность полная  Sc"),
    QStringLiteral("Мощность активная суммарная  P"),
    QStringLiteral("Мощность реактивная суммарная  Q"),
    QStringLiteral("Мощность полная суммарная  S"),
    QStringLiteral("Коеффициент мощности  Cos Fa"),
    QStringLiteral("Коеффициент мощности  Cos Fb"),
    QStringLiteral("Коеффициент мощности  Cos Fc"),
    QStringLiteral("Частота  F"),
};

namespace {
// Phase voltages, currents, line voltages, phase powers, phase power factors, total active
// and reactive power, total apparent power, total power factor, frequency.
enum Group { A, B, C, D, E, F, G, H, I };
// Each row holds the upper default, lower default, upper limit, lower limit and three-wire
// blanking flag. The rows must stay in the order of the Group enum, because kGroupOf's letters
// index them. For example, D (phase powers) has defaults 120/-120 and limits 130/-130.
constexpr SetpointGroup kGroups[] = {
    {130, 0, 150, 0, true},      // A
    {120, 0, 130, 0, false},     // B
    {130, 0, 150, 0, false},     // C
    {120, -120, 130, -130, true}, // D
    {100, -100, 100, -100, false}, // E
    {120, -120, 130, -130, false}, // F
    {120, 0, 130, 0, false},     // G
    {100, -100, 100, -100, false}, // H
    {100, 0, 100, 0, false},     // I
};
// Codes 0-2 map to A, 3-5 to B, 6-8 to C, 9-17 to D, 18-20 to E, 21-22 to F, 23 to G, 24 to H and
// 25 to I. The averages 26, 27 and 28 reuse A, B and C, as their phase counterparts do.
constexpr std::array<Group, kIndicatorParamCount> kGroupOf = {
    A, A, A, B, B, B, C, C, C, D, D, D, D, D, D, D, D, D, E, E, E, F, F, G, H, I, A, B, C};
} // namespace

// There is no range check: code must be 0 to 28, and a negative one wraps to a huge index.
const SetpointGroup& SetpointGroupOf(int code) { return kGroups[kGroupOf[size_t(code)]]; }

// Phase voltages (0-2), phase powers (9-17) and phase power factors (18-20) are excluded. For
// example, 6 (Uab) fits and 10 (Pb) does not.
bool FitsThreeWire(int code) { return !((code >= 0 && code <= 2) || (code >= 9 && code <= 20)); }
