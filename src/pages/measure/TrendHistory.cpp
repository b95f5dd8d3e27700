/*
 * Keeps the samples in a deque sorted by time, so First and End find a time range by binary
 * search, and Add, Trim and Clear each bump the revision that the window compares. Segments walks
 * such a range for one value and cuts it at NaNs; with many points it keeps only each column's
 * extreme samples, in time order. ValueRange and AxisRange then give the Y axis for what is drawn.
 */
#include "pages/measure/TrendHistory.h"

#include <algorithm>
#include <cmath>
#include <limits>

void TrendHistory::Add(qint64 t, const std::array<float, kMeasuredValueCount>& values,
                       const std::array<bool, kMeasuredValueCount>& noInfo) {
    // Clamping to the last time keeps the deque sorted, which the lower_bound and upper_bound in
    // First and End rely on.
    Sample s{samples.empty() ? t : std::max(t, samples.back().t), values};
    for (size_t n = 0; n < s.v.size(); ++n)
        if (noInfo[n] || !std::isfinite(s.v[n])) s.v[n] = std::numeric_limits<float>::quiet_NaN();
    samples.push_back(s);
    // Each Add appends one sample, so popping one keeps the size at kMaxSamples at most.
    if (samples.size() > size_t(kMaxSamples)) samples.pop_front();
    ++revision;
}

void TrendHistory::AddGap(qint64 t) {
    std::array<bool, kMeasuredValueCount> none;
    none.fill(true);
    // Every flag is set, so all values of this sample become NaN and every line breaks here.
    Add(t, {}, none);
}

int TrendHistory::Trim(qint64 from) {
    const auto end = First(from);
    // First(from) is the first sample at or after from, so everything before it is older; the
    // revision changes only when something was dropped.
    const int dropped = int(end - samples.cbegin());
    if (dropped == 0) return 0;
    samples.erase(samples.cbegin(), end);
    ++revision;
    return dropped;
}

void TrendHistory::Clear() {
    samples.clear();
    ++revision;
}

std::deque<TrendHistory::Sample>::const_iterator TrendHistory::First(qint64 from) const {
    // The first sample with t >= from, so a sample exactly at from stays in range.
    return std::lower_bound(samples.cbegin(), samples.cend(), from, [](const Sample& s, qint64 t) { return s.t < t; });
}

std::deque<TrendHistory::Sample>::const_iterator TrendHistory::End(qint64 to) const {
    // Just past the last sample with t <= to, so the range includes both ends.
    return std::upper_bound(samples.cbegin(), samples.cend(), to, [](qint64 t, const Sample& s) { return t < s.t; });
}

QList<QList<QPointF>> TrendHistory::Segments(int n, qint64 from, qint64 to, int columns) const {
    const auto begin = First(from);
    const auto end = End(to);
    columns = std::max(columns, 1);
    // Columns are found by dividing by to - from, so thinning needs a positive span; with 100
    // columns, 500 samples in view are thinned and 150 are not.
    const bool thin = end - begin > 2 * qint64(columns) && to > from;
    QList<QList<QPointF>> lines;
    QList<QPointF> line;
    // The column being gathered when thinning: its lowest and highest sample.
    qint64 column = -1;
    const Sample* low = nullptr;
    const Sample* high = nullptr;
    auto point = [n](const Sample* s) { return QPointF(double(s->t), double(s->v[size_t(n)])); };
    auto flushColumn = [&] {
        if (!low) return;
        // The two extremes go out in time order so the line never runs backwards; when one sample
        // is both low and high, one point is added.
        const Sample* a = low->t <= high->t ? low : high;
        const Sample* b = a == low ? high : low;
        line << point(a);
        if (b != a) line << point(b);
        low = high = nullptr;
    };
    auto endLine = [&] {
        flushColumn();
        if (!line.isEmpty()) lines << line;
        line.clear();
    };
    for (auto it = begin; it != end; ++it) {
        const Sample* s = &*it;
        const float v = s->v[size_t(n)];
        // A NaN ends the current run and its pending column, so the next finite sample starts a
        // new list.
        if (std::isnan(v)) {
            endLine();
            continue;
        }
        if (!thin) {
            line << point(s);
            continue;
        }
        // For example, from 0, to 60000, 100 columns and t 30000 give column 50; a sample exactly
        // at `to` lands in an extra column 100.
        const qint64 c = (s->t - from) * columns / (to - from);
        if (c != column) {
            flushColumn();
            column = c;
        }
        // Only a strictly lower or higher value replaces the current extreme, so on ties the
        // earliest sample is kept.
        if (!low || v < low->v[size_t(n)]) low = s;
        if (!high || v > high->v[size_t(n)]) high = s;
    }
    endLine();
    return lines;
}

TrendHistory::Range TrendHistory::ValueRange(const std::vector<int>& values, qint64 from, qint64 to) const {
    Range r;
    for (auto it = First(from), end = End(to); it != end; ++it)
        for (int n : values) {
            const float v = it->v[size_t(n)];
            if (std::isnan(v)) continue;
            // The first non-NaN value sets both ends; later ones only widen them.
            r.low = r.any ? std::min(r.low, double(v)) : double(v);
            r.high = r.any ? std::max(r.high, double(v)) : double(v);
            r.any = true;
        }
    return r;
}

TrendHistory::Range AxisRange(const TrendHistory::Range& r) {
    if (!r.any) return {0, 1, false};
    const double span = r.high - r.low;
    // For example, 10 … 20 pads by 0.5 to 9.5 … 20.5; a single 200 gives 190 … 210; a single 0
    // gives -1 … 1.
    const double pad = span > 0 ? span * 0.05 : (r.low != 0 ? std::abs(r.low) * 0.05 : 1.0);
    return {r.low - pad, r.high + pad, true};
}
