/*
 * Decodes one information-stream frame into its status, limits, scheme, 29 value words and derived
 * scales, then formats each value. ReadInfoChannelData must fill the data first, since both
 * formatters read the scales it computes. FormatInfoValue handles marker words before anything
 * else and otherwise scales the word's float by the value's quantity. FormatInfoOverRange formats
 * the limit that an above-range or below-range marker stands for.
 */
#include "device/InfoValues.h"
#include "device/RegisterData.h"
#include "platform/FloatBits.h"

#include "platform/FormatFloat.h"
#include "port/InfoFrame.h"


const char* const kNoInfoStreamText = "информация отсутствует";

namespace {
// The quantity a value index belongs to: it fixes both the scale and the range limits.
enum class Quantity { PhaseVoltage, Current, LineVoltage, PhasePower, PowerFactor, TotalPower, Frequency };

Quantity quantityOf(int n) {
    // The order of the tests matters. The averages 26, 27 and 28 must be caught here before the
    // threshold tests, or they would fall through to Frequency. Code 24 becomes a power factor and
    // 25 is the only code left for Frequency.
    if (n <= 2 || n == 26) return Quantity::PhaseVoltage;
    if (n <= 5 || n == 27) return Quantity::Current;
    if (n <= 8 || n == 28) return Quantity::LineVoltage;
    if (n <= 17) return Quantity::PhasePower;
    if (n <= 20 || n == 24) return Quantity::PowerFactor;
    if (n <= 23) return Quantity::TotalPower;
    return Quantity::Frequency;
}

float asFloat(uint32_t w) { return BitsFloat(w); }
} // namespace

InfoChannelData ReadInfoChannelData(std::span<const uint8_t> frame) {
    RequireBytes(frame, info::Values + 4 * 29);
    const uint8_t* data = frame.data();
    InfoChannelData d;
    d.Status = data[info::Status];
    d.VoltageLimit = InfoFloat(data + info::VoltageLimit);
    d.CurrentLimit = InfoFloat(data + info::CurrentLimit);
    d.Scheme = data[info::Scheme];
    d.Version = data[info::Version];
    for (int n = 0; n < 29; ++n) d.Words[size_t(n)] = InfoWord(data + info::Values + 4 * n);
    // Example: limits 100 V and 5 A give a phase scale of 500. In four-wire (Scheme 0) the total
    // scale is 1500 and the line voltage scale is 173.21; in three-wire the voltage limit is
    // already a line voltage.
    d.PhasePowerScale = d.VoltageLimit * d.CurrentLimit;
    if (d.Scheme == 0) {
        d.TotalPowerScale = 3.0f * d.PhasePowerScale;
        d.LineVoltageScale = 1.7321f * d.VoltageLimit;
    } else {
        d.TotalPowerScale = 1.7321f * d.PhasePowerScale;
        d.LineVoltageScale = d.VoltageLimit;
    }
    return d;
}

QString FormatInfoValue(const InfoChannelData& d, int n) {
    const uint32_t w = d.Words[size_t(n)];
    // Markers are compared as raw words before any float conversion, because their bit patterns
    // are not values.
    if (w == kInfoNoInformation) return QStringLiteral(" ------------------------");
    if (w == kInfoAboveRange) return FormatInfoOverRange(d, n, false);
    if (w == kInfoBelowRange) return FormatInfoOverRange(d, n, true);
    const double x = asFloat(w);
    double shown = x;
    switch (quantityOf(n)) {
    // Example: word 0.8 with a 100 V limit shows 100.000. For Frequency, 0 to 1 spans 45 to 55, so
    // 0.5 gives 50.000.
    case Quantity::PhaseVoltage: shown = x * d.VoltageLimit * 1.25; break;
    case Quantity::Current: shown = x * d.CurrentLimit; break;
    case Quantity::LineVoltage: shown = x * d.LineVoltageScale * 1.25; break;
    case Quantity::PhasePower: shown = x * d.PhasePowerScale; break;
    case Quantity::PowerFactor: shown = x; break;
    case Quantity::TotalPower: shown = x * d.TotalPowerScale; break;
    case Quantity::Frequency: shown = x * 10 + 45; break;
    }
    return FormatFloat(QStringLiteral("#,##0.000"), shown);
}

QString FormatInfoOverRange(const InfoChannelData& d, int n, bool below) {
    double limit = 0;
    switch (quantityOf(n)) {
    case Quantity::PhaseVoltage: limit = 1.3 * d.VoltageLimit; break;
    case Quantity::Current: limit = 1.3 * d.CurrentLimit; break;
    case Quantity::LineVoltage: limit = 1.3 * d.LineVoltageScale; break;
    // Reactive and apparent powers are limited as the active ones.
    case Quantity::PhasePower: limit = 1.3 * 1.3 * d.PhasePowerScale; break;
    case Quantity::TotalPower: limit = 1.3 * 1.3 * d.TotalPowerScale; break;
    case Quantity::PowerFactor: limit = 1.0; break;
    // Frequency bounds are fixed and do not depend on the frame's limits.
    case Quantity::Frequency: return below ? QStringLiteral("45.000") : QStringLiteral("55.000");
    }
    // A below-range marker shows the negated limit. For example, a 5 A current limit gives
    // "-6.500".
    return FormatFloat(QStringLiteral("0.000"), below ? -limit : limit);
}

QString InfoStatusText(uint8_t status) {
    if (status == 0) return QStringLiteral("  норма");
    // The status is shown as a signed byte, so 255 reads "ошибка: -1".
    return QStringLiteral("ошибка: ") + QString::number(int(int8_t(status)));
}
