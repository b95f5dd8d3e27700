/*
 * Holds the scheme and primary-voltage item lists and the ratio arithmetic. It decodes the four
 * ratio floats, turns the primaries stored at 1.3 times their value back into shown values, snaps
 * a typed voltage to a standard one and computes nominal powers.
 */
#include "device/SchemeValues.h"

#include "device/RegisterData.h"
#include "platform/FormatFloat.h"

const QStringList kSchemeItems = {"трехпроводная", "четырехпроводная"};

const QStringList kPrimaryVoltages = {"100",   "400",   "6000",   "10000",  "10500",
                                      "15750", "35000", "110000", "220000", "500000"};

namespace {
struct Interval {
    double lower, upper;
    const char* text;
};
// The standard value +-0.2 %; none for 400.
const Interval kIntervals[] = {
    {99.8, 100.2, "100"},           {5988, 6012, "6000"},       {9980, 10020, "10000"},
    {10479, 10521, "10500"},        {15718.6, 15781.4, "15750"}, {34930, 35070, "35000"},
    {109780, 110220, "110000"},     {219560, 220440, "220000"}, {499000, 501000, "500000"},
};
constexpr long double kInverse13 = 0.7692307692307692L; // 1 / 1.3
// The same in double precision, as the ratio fields have always been computed.
constexpr double kInverse13Shown = 0.7692307692307692;
} // namespace

// Example: a maxValU of 130 gives a shown primary of about 100.
double TransformerRatios::primaryU() const { return maxValU * kInverse13Shown; }
double TransformerRatios::primaryI() const { return maxValI * kInverse13Shown; }

TransformerRatios DecodeRatios(RegisterBytes data) {
    bool noInfo = false;
    return {RegisterFloat(data, 0, noInfo), RegisterFloat(data, 1, noInfo), RegisterFloat(data, 2, noInfo),
            RegisterFloat(data, 3, noInfo)};
}

QString RatioText(double v) { return FormatFloat(QStringLiteral("0"), v, QLocale::c()); }

QString SnapNominal(float v) {
    // Bounds are exclusive, so exactly 100.2 misses the 100 interval and is printed by FormatFloat
    // instead.
    for (const Interval& i : kIntervals)
        if (v > i.lower && v < i.upper) return QString::fromLatin1(i.text);
    return FormatFloat(QStringLiteral("0"), v, QLocale::c());
}

MaxPower ComputeMaxPowerValues(float maxValU, float maxValI, bool threeWire) {
    MaxPower p;
    // perPhase = U·I/1.3. For example, U 130 and I 6.5 give 845/1.3 = 650.
    p.perPhase = float(static_cast<long double>(maxValU) * maxValI * kInverse13);
    if (!threeWire) {
        p.sum = float(static_cast<long double>(p.perPhase) * 3);
    } else {
        // Three-wire sum is perPhase/1.3·1.7321·1.3, about perPhase·1.7321: 650 gives about
        // 1125.9, against 1950 for four-wire.
        const float t = float(static_cast<long double>(p.perPhase) * kInverse13);
        p.sum = float(static_cast<long double>(t) * 1.7321L * 1.3L);
    }
    return p;
}
