#include "device/ProfileValues.h"

#include "port/Crc16.h"
#include "device/RegisterData.h"

#include <algorithm>

ProfileRecord ReadProfileRecord(RegisterBytes p) {
    ProfileRecord r;
    for (int i = 0; i < 4; ++i) {
        bool noInfo = false;
        r.values[size_t(i)] = RegisterFloat(p, i, noInfo);
        r.noInfo[size_t(i)] = noInfo;
    }
    r.status = RegisterWord(p, 8);
    return r;
}

QString ProfileNote(uint16_t status, bool withId) {
    if ((status & 0xFF) == 0xFF) return QStringLiteral("отключен");
    const QString season = status & 0x100 ? QStringLiteral("лето") : QStringLiteral("зима");
    const QString note = withId ? QStringLiteral("id:%1 сезон:%2").arg(status & 0xFF, 2, 10, QLatin1Char('0')).arg(season)
                                : QStringLiteral(" сезон:") + season;
    return status & 0x200 ? note : QStringLiteral("*") + note;
}

QDateTime IntervalStart(const QDateTime& now, int stepSecs, int k) {
    // Counted in seconds since the epoch: a local date and time is ambiguous in the hour
    // the clock repeats when summer time ends, and stepping from it can skip an hour.
    const qint64 secsOfDay = now.time().msecsSinceStartOfDay() / 1000;
    const qint64 start = now.toSecsSinceEpoch() - secsOfDay % stepSecs;
    return QDateTime::fromSecsSinceEpoch(start - qint64(k) * stepSecs);
}

int IntervalsPassed(const QDateTime& start, const QDateTime& now, int stepSecs) {
    const qint64 secs = IntervalStart(start, stepSecs, 0).secsTo(IntervalStart(now, stepSecs, 0));
    return int(secs / stepSecs);
}

int BoundaryWaitMs(const QDateTime& now, int stepSecs) {
    // The same local time of day IntervalStart rounds.
    const int stepMs = stepSecs * 1000;
    const int into = now.time().msecsSinceStartOfDay() % stepMs;
    if (into < kBoundaryGuardMs) return kBoundaryGuardMs - into;
    if (into > stepMs - kBoundaryGuardMs) return stepMs - into + kBoundaryGuardMs;
    return 0;
}

std::array<uint16_t, 7> ClearingWords(RegisterBytes data) {
    std::array<uint16_t, 7> w{};
    for (int i = 0; i < 7; ++i) w[size_t(i)] = RegisterWord(data, i);
    return w;
}

QString ClearingDateText(const std::array<uint16_t, 7>& w) {
    auto two = [](uint16_t v) { return LeadingZero(QString::number(v)); };
    return two(w[3]) + u'.' + two(w[4]) + u'.' + two(w[5]) + QStringLiteral("  ") + two(w[2]) + u':' + two(w[1]) +
           u':' + two(w[0]);
}

QDateTime ClearingDateTime(const std::array<uint16_t, 7>& w) {
    const QDate date(w[5], w[4], w[3]);
    const QTime time(w[2], w[1], w[0]);
    if (!date.isValid() || !time.isValid()) return {};
    return QDateTime(date, time);
}

bool ReadingGoesOn(const QDateTime& t, const QDateTime& clearing) {
    if (!clearing.isValid()) return false;
    // Where summer time is not in force at t the reading stops an hour sooner.
    return t >= (t.isDaylightTime() ? clearing : clearing.addSecs(3600));
}

int ExpectedRecords(const QDateTime& now, const QDateTime& clearing) {
    if (!clearing.isValid()) return 1;
    // Every interval that starts no earlier than the clearing plus an hour goes on whatever
    // the season; the reading ends at the next interval or within the two after it, where
    // summer time decides.
    const qint64 span = clearing.addSecs(3600).secsTo(IntervalStart(now, k30minStep, 0));
    constexpr qint64 kMostRecords = 32768; // record numbers 0 to 32767
    qint64 k = span < 0 ? 0 : span / k30minStep + 1;
    while (k < kMostRecords && ReadingGoesOn(IntervalStart(now, k30minStep, int(k)), clearing)) ++k;
    return int(std::min(k + 1, kMostRecords));
}

QList<QPointF> LinePoints(const QList<QPointF>& points, double from, double to, int columns) {
    if (points.size() <= 2 * qsizetype(columns) || !(to > from) || columns < 1) return points;
    QList<QPointF> line;
    line.reserve(2 * columns + 2);
    const double perColumn = columns / (to - from);
    auto column = [&](const QPointF& p) { return std::clamp(int((p.x() - from) * perColumn), 0, columns - 1); };
    for (qsizetype i = 0; i < points.size();) {
        const int c = column(points[i]);
        qsizetype lowest = i, highest = i, end = i + 1;
        for (; end < points.size() && column(points[end]) == c; ++end) {
            if (points[end].y() < points[lowest].y()) lowest = end;
            if (points[end].y() > points[highest].y()) highest = end;
        }
        line << points[std::min(lowest, highest)];
        if (lowest != highest) line << points[std::max(lowest, highest)];
        i = end;
    }
    return line;
}

void TimeLeft::Start() {
    samples.clear();
    samples.emplace_back(0, 0);
}

void TimeLeft::Add(qint64 elapsedMs, int done) {
    samples.emplace_back(elapsedMs, done);
    // Keep the latest sample at least a window old, so the pace spans the whole window.
    while (samples.size() > 2 && samples[1].first <= elapsedMs - windowMs) samples.pop_front();
}

qint64 TimeLeft::Seconds(int total) const {
    if (samples.size() < 2) return -1;
    const auto& [fromMs, fromDone] = samples.front();
    const auto& [toMs, toDone] = samples.back();
    if (toDone <= fromDone) return -1;
    return (toMs - fromMs) * std::max(0, total - toDone) / (toDone - fromDone) / 1000;
}
