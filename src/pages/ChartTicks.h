#pragma once
// Where the ticks of a chart's axes go and what they say, so that a reader takes the scale in
// at a glance: values on steps of 1, 2 or 5 times a power of ten, times on round steps of the
// clock and the calendar (seconds, minutes, hours, days, months) in local time. No widgets.
#include <QList>
#include <QLocale>
#include <QString>
#include <QtGlobal>

struct AxisTick {
    double value = 0; // a value of the axis; for time, ms since the epoch
    QString label;
};

struct ValueScale {
    double low = 0; // the axis' range, both ends multiples of `step`
    double high = 1;
    double step = 1;  // 1, 2 or 5 times a power of ten
    int decimals = 0; // what the labels show of each step
};

// The smallest 1-2-5 step that puts [low, high], widened to multiples of it, into at most
// `maxSteps` steps (2 at least). A single value gets a range around it (0 gets 0 … 1), and a range
// that is no range of numbers (an infinity or NaN) gives 0 … 1.
ValueScale NiceScale(double low, double high, int maxSteps);
// A tick at every step of the scale, labelled with the locale's decimal and grouping
// characters and the scale's decimals.
QList<AxisTick> ValueTicks(const ValueScale& scale, const QLocale& locale = QLocale());

// Ticks within [fromMs, toMs] on the shortest round step (1, 2, 5, 10, 15, 30 s or min; 1, 2,
// 3, 6, 12 h; 1 or 2 days; the weeks' Mondays; 1, 2, 3, 6 months; whole years) that gives at
// most `maxSteps` steps, each on a multiple of that step in local time. Labels: "HH:mm:ss"
// for steps under a minute; "HH:mm" for steps under a day ("dd.MM HH:mm" when the range
// spans a day or more, so no label repeats); "dd.MM" for days and weeks ("dd.MM.yy" when the
// range spans most of a year); "MM.yyyy" for months and years.
QList<AxisTick> TimeTicks(qint64 fromMs, qint64 toMs, int maxSteps);
