/*
 * Describes the metrology tab's calibrated readings in one fixed table and derives what they show.
 * Each row ties a channel number to its position in the readings block, its kind of nominal, its
 * reference register counted from reg::References and its controls. Rows are found by channel and
 * named from their caption. The free functions around the table turn nominal bases and raw
 * readings into the nominal, the zero band, the reference threshold and the shown text, each
 * without state between calls.
 */
#include "device/CalibValues.h"

#include "platform/FormatFloat.h"
#include "device/Registers.h"

#include <cmath>

namespace {
constexpr long double kInverse13 = 0.7692307692307692L;  // 1 / 1.3
constexpr long double kInverseRoot3 = 0.5773672055427251L; // 1 / 1.732
constexpr int R = reg::References;
using N = Nominal;
} // namespace

// Rows 29 to 31 reuse the positions and reference registers of rows 3 to 5 on the three-wire
// sub-tab. Rows 8 and 30 and the four power rows have no button and no dialog; the power rows also
// have no deviation label and reference 0.
const std::array<CalibChannelDef, kCalibChannelCount> CalibChannels = {{
    {0, "StaticTextUan", "StaticText3Ua", "Button3Uan", 0, N::PhaseVoltage, R, true, 70, 220, true, "Ua ="},
    {1, "StaticTextUbn", "StaticText3Ub", "Button3Ubn", 1, N::PhaseVoltage, R + 4, true, 70, 280, true, "Ub ="},
    {2, "StaticTextUcn", "StaticText3Uc", "Button3Ucn", 2, N::PhaseVoltage, R + 8, true, 70, 340, true, "Uc ="},
    {3, "StaticTextIa3", "StaticText3Ia", "Button3Ian", 3, N::Current, R + 24, true, 340, 220, true, "Ia ="},
    {4, "StaticTextIb3", "StaticText3Ib", "Button3Ibn", 4, N::Current, R + 28, true, 340, 280, true, "Ib ="},
    {5, "StaticTextIc3", "StaticText3Ic", "Button3Icn", 5, N::Current, R + 32, true, 340, 340, true, "Ic ="},
    {6, "StaticTextUab", "StaticText2Ua", "Button2Uan", 6, N::LineVoltage, R + 12, true, 70, 220, false, "Uab ="},
    {7, "StaticTextUbc", "StaticText2Uc", "Button2Ubn", 7, N::LineVoltage, R + 16, true, 70, 280, false, "Ubc ="},
    {8, "StaticTextUca", "StaticText2Ub", nullptr, 8, N::LineVoltage, R + 20, false, 0, 0, false, "Uca ="},
    {29, "StaticTextIa2", "StaticText2Ia", "Button2Ian", 3, N::Current, R + 24, true, 340, 220, false, "Ia ="},
    {30, "StaticTextIb2", "StaticText2Ib", nullptr, 4, N::Current, R + 28, false, 0, 0, false, ""},
    {31, "StaticTextIc2", "StaticText2Ic", "Button2Icn", 5, N::Current, R + 32, true, 340, 340, false, "Ic ="},
    {9, "StaticTextPa", nullptr, nullptr, 9, N::Power, 0, false, 0, 0, true, "Pa ="},
    {10, "StaticTextPb", nullptr, nullptr, 10, N::Power, 0, false, 0, 0, true, "Pb ="},
    {11, "StaticTextPc", nullptr, nullptr, 11, N::Power, 0, false, 0, 0, true, "Pc ="},
    {21, "StaticTextP", nullptr, nullptr, 21, N::PowerSum, 0, false, 0, 0, true, "P ="},
}};

const CalibChannelDef* CalibChannelOf(int channel) {
    // Linear search; the first row with the channel wins, and channel numbers in the table are
    // distinct.
    for (const CalibChannelDef& c : CalibChannels)
        if (c.channel == channel) return &c;
    return nullptr;
}

QString ReadingCaption(const CalibChannelDef& c) {
    QString name = QString::fromLatin1(c.caption);
    // "Uab =" gives "Uab", then "Uab, В". Row 30's empty caption has no '=', left(-1) keeps it
    // whole, and only ", А" remains.
    name = name.left(name.indexOf(u'=')).trimmed();
    switch (c.nominal) {
    case Nominal::PhaseVoltage:
    case Nominal::LineVoltage: return name + QStringLiteral(", В");
    case Nominal::Current: return name + QStringLiteral(", А");
    case Nominal::Power:
    case Nominal::PowerSum: return name + QStringLiteral(", Вт");
    }
    return name;
}

float NominalValue(Nominal n, const NominalBases& b) {
    switch (n) {
    case Nominal::PhaseVoltage:
        // With maxValU 100: three-wire 100 × 0.76923 ≈ 76.92, four-wire a further × 0.57737 ≈
        // 44.41, rounded to single only once.
        return b.threeWire ? float(b.maxValU * kInverse13) : float(b.maxValU * kInverse13 * kInverseRoot3);
    case Nominal::LineVoltage: return float(b.maxValU * kInverse13);
    case Nominal::Current: return float(b.maxValI * kInverse13);
    case Nominal::Power: return float(b.maxValP * kInverse13);
    case Nominal::PowerSum: return float(b.maxValPSum * kInverse13);
    }
    return 0;
}

float ZeroBand(float x) { return double(x) > -0.01 && double(x) < 0.01 ? 0.0f : x; }

bool ReferenceAllowed(float x, float nominal) { return !((long double)x <= 0.6L * (long double)nominal); }

QString FormatReading(float x) {
    if (x == 0.0f) return FormatFloat(QStringLiteral("0.0"), 0.0);
    QString sign;
    if (x < 0) {
        sign = QStringLiteral("-");
        x = -x;
    }
    int n = int(std::log10((long double)x)); // in extended precision, truncated toward zero
    float scale = 1;
    // Three decades at a time: 250000 has log10 ≈ 5.4, so n = 5, and one step gives scale 1000 and
    // 250, shown "250.00". Values below 1000 keep scale 1.
    while (n >= 3) {
        scale *= 1000;
        n -= 3;
    }
    const QString t = FormatFloat(QStringLiteral("0.0000"), double(float(x / scale)));
    // Only the digits are cut to six characters; the minus sign comes on top, so a negative
    // reading takes seven.
    return sign + t.left(6);
}

QString PowerUnit(float x) {
    const float a = std::fabs(x);
    if (a < 1000) return QStringLiteral(" W");
    if (a < 1000000) return QStringLiteral("kW");
    if (a < 1000000000) return QStringLiteral("MW");
    // Magnitudes of 10^9 and above get no unit.
    return QString();
}
