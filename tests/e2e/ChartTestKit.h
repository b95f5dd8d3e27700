#pragma once
// A chart's axes as its reader sees them: the ticks (value and label) of an axis, the value
// axis a line is drawn against, and the checks that value ticks lie on 1-2-5 steps and say
// their value in the user's format, and that time ticks lie on a round step of the local
// clock and say its time.
#include "platform/Conversions.h"

#include <QAbstractSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QDateTime>
#include <QtTest>
#include <cmath>

struct ShownTick {
    double value;
    QString label;
};

inline QList<ShownTick> ticksOf(QAbstractAxis* axis) {
    auto* a = qobject_cast<QCategoryAxis*>(axis);
    QList<ShownTick> ticks;
    if (!a) return ticks;
    for (const QString& label : a->categoriesLabels())
        ticks << ShownTick{a->endValue(label), label};
    return ticks;
}

inline QStringList tickLabels(QAbstractAxis* axis) {
    QStringList labels;
    for (const ShownTick& t : ticksOf(axis))
        labels << t.label;
    return labels;
}

// The vertical axis the series is drawn against.
inline QAbstractAxis* valueAxisOf(QAbstractSeries* s) {
    for (QAbstractAxis* a : s->attachedAxes())
        if (a->orientation() == Qt::Vertical) return a;
    return nullptr;
}

inline QList<QAbstractAxis*> valueAxes(QChart* chart) {
    return chart->axes(Qt::Vertical);
}

// From the axis' lower to its upper end, a tick every step of 1, 2 or 5 times a power of
// ten, each labelled with its value.
inline void checkValueTicks(QAbstractAxis* axis) {
    auto* a = qobject_cast<QValueAxis*>(axis);
    QVERIFY(a);
    const QList<ShownTick> ticks = ticksOf(axis);
    QVERIFY2(ticks.size() >= 2, qPrintable(axis->titleText()));
    const double step = ticks[1].value - ticks[0].value;
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    QVERIFY2(std::abs(mantissa - 1) < 1e-6 || std::abs(mantissa - 2) < 1e-6 ||
                 std::abs(mantissa - 5) < 1e-6,
             qPrintable(QString::number(step)));
    QCOMPARE(ticks.first().value, a->min());
    QVERIFY(std::abs(ticks.last().value - a->max()) <= step * 1e-6);
    for (qsizetype i = 0; i < ticks.size(); ++i) {
        QVERIFY(std::abs(ticks[i].value - (ticks[0].value + double(i) * step)) <= step * 1e-6);
        double said = 0;
        QVERIFY2(TryStrToFloat(ticks[i].label, said), qPrintable(ticks[i].label));
        QVERIFY2(std::abs(said - ticks[i].value) <= step * 1e-6, qPrintable(ticks[i].label));
    }
}

// Within the axis' range, a tick every `stepMs` of the local clock, labelled in `format`.
inline void checkTimeTicks(QAbstractAxis* axis, qint64 stepMs, const QString& format) {
    auto* a = qobject_cast<QValueAxis*>(axis);
    QVERIFY(a);
    const QList<ShownTick> ticks = ticksOf(axis);
    QVERIFY2(ticks.size() >= 2, qPrintable(tickLabels(axis).join(u' ')));
    for (qsizetype i = 0; i < ticks.size(); ++i) {
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(qint64(ticks[i].value));
        QVERIFY(ticks[i].value >= a->min() && ticks[i].value <= a->max());
        QCOMPARE((t.toMSecsSinceEpoch() + t.offsetFromUtc() * 1000LL) % stepMs, 0LL);
        QCOMPARE(ticks[i].label, t.toString(format));
        if (i > 0) QCOMPARE(qint64(ticks[i].value - ticks[i - 1].value), stepMs);
    }
    // No further tick would fit in the range.
    QVERIFY(ticks.first().value - double(stepMs) < a->min());
    QVERIFY(ticks.last().value + double(stepMs) > a->max());
}
