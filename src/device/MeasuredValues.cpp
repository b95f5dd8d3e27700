/*
 * Describes the 29 measured values and the page's group boxes in tables, and derives each value's
 * printed text, caption parts, unit and group caption from those tables. DecodeMeasured turns one
 * answer's data into a MeasuredReading. Table positions are the value indices used by the groups,
 * by MeasuredQuantity and by the answer's byte order.
 */
#include "device/MeasuredValues.h"

#include "device/MeasuredUnits.h"

#include "device/RegisterData.h"

#include "platform/FormatFloat.h"

const char* const kNoInfoText = "нет информ.";

// Entry n is value n, and value n sits at bytes 4n to 4n+3 of the answer data.
const std::array<MeasuredValueDef, kMeasuredValueCount> MeasuredValueIndex = {{
    {"EditUa", "Ua, B = ", 3},     {"EditUb", "Ub, B = ", 3},     {"EditUc", "Uc, B = ", 3},
    {"EditIa", "Ia, A = ", 4},     {"EditIb", "Ib, A = ", 4},     {"EditIc", "Ic, A = ", 4},
    {"EditUab", "Uab, B = ", 3},   {"EditUbc", "Ubc, B = ", 3},   {"EditUca", "Uca, B = ", 3},
    {"EditPa", "Pa, Bт = ", 3},    {"EditPb", "Pb, Bт = ", 3},    {"EditPc", "Pc, Bт = ", 3},
    {"EditQa", "Qa, вар = ", 3},   {"EditQb", "Qb, вар = ", 3},   {"EditQc", "Qc, вар = ", 3},
    {"EditSa", "Sa, BА = ", 3},    {"EditSb", "Sb, BА = ", 3},    {"EditSc", "Sc, BА = ", 3},
    {"EditCosFa", "Kpa =", 3},     {"EditCosFb", "Kpb =", 3},     {"EditCosFc", "Kpc =", 3},
    {"EditP", "P,  Bт =", 3},      {"EditQ", "Q, вар = ", 3},     {"EditS", "S,  BА =", 3},
    {"EditCosF", "Kp   =", 3},     {"EditFrec", "F, Гц =", 3},    {"EditU", "Uфср, B = ", 3},
    {"EditI", "Iср, A = ", 4},     {"EditUL", "Uлср, B = ", 3},
}};

// The groups' indices cover each value 0 to 28 exactly once, so every value has a group caption.
const std::array<MeasuredGroupDef, kMeasuredGroupCount> MeasuredGroups = {{
    {"GroupBoxU", "Напряжение", {0, 1, 2, 26}, true},
    {"GroupBoxUL", "Напряжение линейное", {6, 7, 8, 28}, true},
    {"GroupBoxI", "Ток", {3, 4, 5, 27}, true},
    {"GroupBoxP", "Мощность активная", {9, 10, 11, 21}, true},
    {"GroupBoxQ", "Мощность реактивная", {12, 13, 14, 22}, true},
    {"GroupBoxS", "Мощность полная", {15, 16, 17, 23}, true},
    {"GroupBoxKp", "Коэффициент мощности", {18, 19, 20, 24}, true},
    {"GroupBoxF", "Частота", {25, -1, -1, -1}, false},
    {"GroupBoxEmpty", "", {-1, -1, -1, -1}, false},
}};

// Style 4 gives four decimals; any other style, 3 included, gives three.
QString FormatMeasured(int style, double x, bool noInfo) {
    if (noInfo) return QString::fromUtf8(kNoInfoText);
    return FormatFloat(style == 4 ? QStringLiteral("#,##0.0000") : QStringLiteral("#,##0.000"), x);
}

// For "P,  Bт =", simplified gives "P, Bт =", chop drops the "=", and trimmed removes the space
// left before it, giving "P, Bт"; "Kp   =" becomes "Kp".
QString MeasuredValueName(int n) {
    QString name = QString::fromUtf8(MeasuredValueIndex[size_t(n)].label).simplified();
    if (name.endsWith(u'=')) name.chop(1);
    return name.trimmed();
}

// The text before the first comma: "P, Bт" gives "P"; "Kp", having no comma, stays "Kp".
QString MeasuredValueSymbol(int n) {
    return MeasuredValueName(n).section(u',', 0, 0).trimmed();
}

QString MeasuredValueUnit(int n) { return QuantityUnit(MeasuredQuantity(n)); }

// Gives the caption of the first group listing n, and the empty text when no group lists it.
QString MeasuredValueQuantity(int n) {
    for (const MeasuredGroupDef& g : MeasuredGroups)
        for (int v : g.values)
            if (v == n) return QString::fromUtf8(g.caption);
    return {};
}

std::optional<MeasuredReading> DecodeMeasured(RegisterBytes data) {
    // Checked once here for all 116 bytes, so the loop's reads never throw.
    if (data.size() < size_t(4 * kMeasuredValueCount)) return std::nullopt;
    MeasuredReading r;
    for (int n = 0; n < kMeasuredValueCount; ++n) {
        bool noInfo = false;
        r.values[size_t(n)] = RegisterFloat(data, n, noInfo);
        r.noInfo[size_t(n)] = noInfo;
    }
    return r;
}
