#pragma once
// The pure parts of the energy page: a profile record as the device sends it, the note of
// its status word, the interval a table row stands for, the clearing date and the texts of
// the counters and dates.
#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QString>
#include <array>
#include <span>
#include <cstdint>
#include <deque>
#include <utility>

constexpr int kProfileRecordSize = 18;
constexpr int k3minStep = 180;   // seconds of one 3-minute interval
constexpr int k30minStep = 1800; // seconds of one 30-minute interval
// No profile request goes out this close to an interval boundary, before or after it.
constexpr int kBoundaryGuardMs = 1000;

struct ProfileRecord {
    std::array<float, 4> values{};  // A+, A-, R+, R-
    std::array<bool, 4> noInfo{};   // the value's 32 bits are all 1
    uint16_t status = 0;
};

// The record at the start of `record`: four floats of two registers each, high register first, then the
// status word.
ProfileRecord ReadProfileRecord(std::span<const uint8_t> record);
// Column 6: "отключен", or the season with (3-minute table) or without its identifier,
// with a "*" in front when bit 9 is clear.
QString ProfileNote(uint16_t status, bool withId);
// The start of interval k back from the present one: `now` rounded down to a multiple of
// `stepSecs` of the local time of day, less k steps.
QDateTime IntervalStart(const QDateTime& now, int stepSecs, int k);
// How many intervals of `stepSecs` have begun since the one that held `start`: the device
// numbers its records from its present interval, so after a boundary record k + 1 holds
// what record k held before.
int IntervalsPassed(const QDateTime& start, const QDateTime& now, int stepSecs);
// How long a profile request made at `now` waits so that it reaches the device clear of an
// interval boundary: 0 outside kBoundaryGuardMs on either side of one, otherwise until that
// much after it. The device then numbers the request's records from the interval the PC's
// clock gives, even with the two clocks a little apart.
int BoundaryWaitMs(const QDateTime& now, int stepSecs);

// The seven clearing-date words of a function-3 answer's data.
std::array<uint16_t, 7> ClearingWords(std::span<const uint8_t> data);
// The seven date words (second, minute, hour, day, month, full year, unused) as
// "dd.mm.yyyy  hh:mm:ss", each part at least two digits.
QString ClearingDateText(const std::array<uint16_t, 7>& words);
// The same words as a local date and time by the PC's own rules (summer time included);
// invalid when they form none.
QDateTime ClearingDateTime(const std::array<uint16_t, 7>& words);
// Whether a 30-minute reading that just showed the interval starting at `t` goes on to the
// one before: while `t` is not earlier than the clearing where summer time is in force at
// `t` (local time), and not earlier than the clearing plus an hour where it is not. Never
// with no valid clearing date.
bool ReadingGoesOn(const QDateTime& t, const QDateTime& clearing);
// How many records a 30-minute reading from the present interval back shows until
// ReadingGoesOn ends it, the last one included: at most 32768 (the device's record numbers
// end at 32767), 1 without a valid clearing date.
int ExpectedRecords(const QDateTime& now, const QDateTime& clearing);

// The points of a line drawn `columns` pixels wide over x from `from` to `to`: all of them
// while there are at most two per pixel column, otherwise in each column the lowest and the
// highest, in their order, which draws the same line with a cost that stays the same however
// long the line grows.
QList<QPointF> LinePoints(const QList<QPointF>& points, double from, double to, int columns);

// The time left of a reading from the pace of its last `windowMs`: a reading that slows down
// is not promised the pace it had at its start.
class TimeLeft {
public:
    explicit TimeLeft(qint64 windowMs = 30000) : windowMs(windowMs) {}
    // A reading starts: no record at time 0.
    void Start();
    // `done` records after `elapsedMs` since the start.
    void Add(qint64 elapsedMs, int done);
    // Seconds until `total` records are done; -1 before any record.
    qint64 Seconds(int total) const;

private:
    qint64 windowMs;
    std::deque<std::pair<qint64, int>> samples; // (elapsed ms, records), oldest first
};
