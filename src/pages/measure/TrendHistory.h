#pragma once
// The recent past of the 29 measured values for the trend window: one sample per answer
// shown (its time in ms since the epoch and the 29 values; a value without information, or
// one that is not a finite number, is stored as a NaN and breaks its line there). Samples
// older than the time window are dropped, and never more than kMaxSamples are kept, so a
// long fast poll stays bounded. No widgets: the window asks it for the lines to draw, cut
// at the gaps and thinned to the chart's width, and for the Y range of the visible points.
#include "device/MeasuredValues.h"

#include <QList>
#include <QPointF>
#include <QtGlobal>
#include <array>
#include <deque>
#include <vector>

class TrendHistory {
public:
    // 3600 s at about 36 answers a second; 128 bytes a sample: at most 16 MB.
    static constexpr int kMaxSamples = 131072;

    struct Range {
        double low = 0;
        double high = 0;
        bool any = false; // false: no point to fit
    };

    // Appends a sample at time t; a time earlier than the last one (the clock set back) is
    // taken as the last one, so the samples stay in order.
    void Add(qint64 t, const std::array<float, kMeasuredValueCount>& values,
             const std::array<bool, kMeasuredValueCount>& noInfo);
    // A sample without information for every value: the page was emptied.
    void AddGap(qint64 t);
    // Drops the samples older than `from`; returns how many.
    int Trim(qint64 from);
    void Clear();

    int Size() const { return int(samples.size()); }
    // Changes with every change of the samples: the window redraws only after one.
    quint64 Revision() const { return revision; }

    // The lines of value n within [from, to]: one list of points (x: ms, y: value) per run
    // of samples with information. With more than 2 * columns points in view, each run keeps
    // only the lowest and the highest point of every column of the time range, so the line
    // keeps its peaks with at most about 2 * columns points.
    QList<QList<QPointF>> Segments(int n, qint64 from, qint64 to, int columns) const;
    // The lowest and highest value among `values` within [from, to].
    Range ValueRange(const std::vector<int>& values, qint64 from, qint64 to) const;

private:
    struct Sample {
        qint64 t;
        std::array<float, kMeasuredValueCount> v;
    };
    std::deque<Sample>::const_iterator First(qint64 from) const;
    std::deque<Sample>::const_iterator End(qint64 to) const;

    std::deque<Sample> samples;
    quint64 revision = 0;
};

// The Y axis for a range: 5 % of the span added at each end; a single value gets 5 % of its
// size (or 1 at zero) either side, and no points at all give 0 … 1.
TrendHistory::Range AxisRange(const TrendHistory::Range& r);
