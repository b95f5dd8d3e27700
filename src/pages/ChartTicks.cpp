#include "pages/ChartTicks.h"

#include "platform/FormatFloat.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// Quotients that miss a whole number only by the rounding of doubles count as whole.
constexpr double kSlack = 1e-9;
// Never more ticks than this, whatever a caller asks for.
constexpr int kMaxTicks = 1000;

constexpr qint64 kSecond = 1000;
constexpr qint64 kMinute = 60 * kSecond;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;

// A round step of time: of the clock (ms), of the calendar in days (7: from Monday to
// Monday), or in months.
struct TimeStep {
    qint64 ms;
    int days;
    int months;
    qint64 length() const { return ms ? ms : days ? days * kDay : months * kDay * 30; }
};
// clang-format off
const TimeStep kTimeSteps[] = {
    {kSecond, 0, 0},      {2 * kSecond, 0, 0},  {5 * kSecond, 0, 0},  {10 * kSecond, 0, 0},
    {15 * kSecond, 0, 0}, {30 * kSecond, 0, 0}, {kMinute, 0, 0},      {2 * kMinute, 0, 0},
    {5 * kMinute, 0, 0},  {10 * kMinute, 0, 0}, {15 * kMinute, 0, 0}, {30 * kMinute, 0, 0},
    {kHour, 0, 0},        {2 * kHour, 0, 0},    {3 * kHour, 0, 0},    {6 * kHour, 0, 0},
    {12 * kHour, 0, 0},   {0, 1, 0},            {0, 2, 0},            {0, 7, 0},
    {0, 0, 1},            {0, 0, 2},            {0, 0, 3},            {0, 0, 6},
    {0, 0, 12},           {0, 0, 24},           {0, 0, 60},           {0, 0, 120},
    {0, 0, 240},          {0, 0, 600},          {0, 0, 1200},
};
// clang-format on

qint64 ceilDiv(qint64 a, qint64 b) {
    const qint64 q = a / b;
    return q * b < a ? q + 1 : q;
}

qint64 offsetMs(qint64 t) {
    return qint64(QDateTime::fromMSecsSinceEpoch(t).offsetFromUtc()) * 1000;
}

// The first moment at or after t whose local time of day is a multiple of `step`.
qint64 clockTickAtOrAfter(qint64 t, qint64 step) {
    const qint64 offset = offsetMs(t);
    return ceilDiv(t + offset, step) * step - offset;
}

QList<qint64> clockTicks(qint64 from, qint64 to, qint64 step) {
    QList<qint64> ticks;
    for (qint64 t = clockTickAtOrAfter(from, step); t <= to && ticks.size() < kMaxTicks;
         t = clockTickAtOrAfter(t + step, step))
        ticks << t;
    return ticks;
}

// Local midnights: every day, every other day (even Julian days), or Mondays.
QList<qint64> dayTicks(qint64 from, qint64 to, int days) {
    QDate d = QDateTime::fromMSecsSinceEpoch(from).date();
    if (d.startOfDay().toMSecsSinceEpoch() < from) d = d.addDays(1);
    while (days == 2 ? d.toJulianDay() % 2 != 0 : days == 7 && d.dayOfWeek() != Qt::Monday)
        d = d.addDays(1);
    QList<qint64> ticks;
    for (qint64 t = d.startOfDay().toMSecsSinceEpoch(); t <= to && ticks.size() < kMaxTicks;
         d = d.addDays(days), t = d.startOfDay().toMSecsSinceEpoch())
        ticks << t;
    return ticks;
}

// The first of the months whose number since the year 0 is a multiple of `months`.
QList<qint64> monthTicks(qint64 from, qint64 to, int months) {
    const QDate start = QDateTime::fromMSecsSinceEpoch(from).date();
    QDate d(start.year(), start.month(), 1);
    if (d.startOfDay().toMSecsSinceEpoch() < from) d = d.addMonths(1);
    while ((d.year() * 12 + d.month() - 1) % months != 0)
        d = d.addMonths(1);
    QList<qint64> ticks;
    for (qint64 t = d.startOfDay().toMSecsSinceEpoch(); t <= to && ticks.size() < kMaxTicks;
         d = d.addMonths(months), t = d.startOfDay().toMSecsSinceEpoch())
        ticks << t;
    return ticks;
}

QString timeFormat(const TimeStep& step, qint64 span) {
    if (step.ms && step.ms < kMinute) return QStringLiteral("HH:mm:ss");
    if (step.ms) return span >= kDay ? QStringLiteral("dd.MM HH:mm") : QStringLiteral("HH:mm");
    if (step.days) return span >= 300 * kDay ? QStringLiteral("dd.MM.yy") : QStringLiteral("dd.MM");
    return QStringLiteral("MM.yyyy");
}
} // namespace

ValueScale NiceScale(double low, double high, int maxSteps) {
    if (!std::isfinite(low) || !std::isfinite(high)) return {};
    if (low > high) std::swap(low, high);
    maxSteps = std::max(2, maxSteps);
    if (low == high) {
        if (low == 0) return NiceScale(0, 1, maxSteps);
        const double half = std::abs(low) * 0.05;
        return NiceScale(low - half, high + half, maxSteps);
    }
    // Up the 1-2-5 steps from the power of ten below the even division; a step as large as
    // the range takes two steps at most, so the walk ends.
    const double exponent = std::floor(std::log10((high - low) / maxSteps));
    constexpr double kFactors[3] = {1, 2, 5};
    ValueScale s;
    for (int i = 0; i < 3 * 40; ++i) {
        s.step = kFactors[i % 3] * std::pow(10.0, exponent + i / 3);
        const double first = std::floor(low / s.step + kSlack);
        const double last = std::ceil(high / s.step - kSlack);
        s.low = first * s.step;
        s.high = last * s.step;
        if (last - first <= maxSteps) break;
    }
    s.decimals = std::max(0, int(-std::floor(std::log10(s.step) + kSlack)));
    return s;
}

QList<AxisTick> ValueTicks(const ValueScale& scale, const QLocale& locale) {
    QString pattern = QStringLiteral("#,##0");
    if (scale.decimals > 0) pattern += u'.' + QString(scale.decimals, u'0');
    QList<AxisTick> ticks;
    if (!(scale.step > 0)) return ticks;
    const auto first = qint64(std::llround(scale.low / scale.step));
    const auto last = qint64(std::llround(scale.high / scale.step));
    for (qint64 k = first; k <= last && ticks.size() < kMaxTicks; ++k) {
        const double v = double(k) * scale.step;
        ticks << AxisTick{v, FormatFloat(pattern, v, locale)};
    }
    return ticks;
}

QList<AxisTick> TimeTicks(qint64 fromMs, qint64 toMs, int maxSteps) {
    QList<AxisTick> ticks;
    if (toMs <= fromMs) return ticks;
    const qint64 span = toMs - fromMs;
    maxSteps = std::max(1, maxSteps);
    const TimeStep* step = std::end(kTimeSteps) - 1;
    for (const TimeStep& s : kTimeSteps)
        if (span / s.length() <= maxSteps) {
            step = &s;
            break;
        }
    const QList<qint64> times = step->ms     ? clockTicks(fromMs, toMs, step->ms)
                                : step->days ? dayTicks(fromMs, toMs, step->days)
                                             : monthTicks(fromMs, toMs, step->months);
    const QString format = timeFormat(*step, span);
    for (qint64 t : times)
        ticks << AxisTick{double(t), QDateTime::fromMSecsSinceEpoch(t).toString(format)};
    return ticks;
}
