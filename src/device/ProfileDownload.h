#pragma once
// A power-profile reading as a sequence with states. The 3-minute profile comes in two
// blocks of ten records; the 30-minute one starts with the clearing date and then goes
// record by record back to it. The object makes each request and takes each reply; its
// user sends the requests, keeps the pauses between them and shows the rows.
//
// The device numbers its records from its present interval, so a boundary passing during a
// reading makes every later record one interval older. The reading therefore keeps the time
// it started: its rows are the intervals back from the one running then, and each request
// asks for the record numbers moved by the intervals begun since, so no interval is shown
// twice. A request should not go out within kBoundaryGuardMs of a boundary (boundaryWait).
#include "device/ProfileValues.h"
#include "port/Inquiry.h"
#include "port/ModbusReply.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>

class ProfileDownload {
public:
    enum class Profile { ThreeMinute, ThirtyMinute };
    enum class Step { Idle, ClearingDate, Records, Done };
    // Why a reading is Done.
    enum class End {
        Finished,        // every record asked for was read
        Stopped,         // stop() was asked for
        Failed,          // a request was refused or not answered (failure())
        InvalidClearing, // the clearing date is no date: one 30-minute record only
        RecordLimit,     // the device's record numbers end
    };
    struct Row {
        int index = 0;   // table row: intervals back from the start
        QDateTime start; // the interval's start
        ProfileRecord record;
    };

    static constexpr int kRecordsPerBlock = 10;
    static constexpr int kMaxRecordNumber = 32767;
    // The pause before the next request after the clearing date and after a 3-minute block,
    // and between 30-minute records.
    static constexpr int kStepPauseMs = 500;
    static constexpr int kRecordPauseMs = 100;

    // Begins a reading of the device at `address`, whose rows count back from `now`.
    void start(Profile profile, uint16_t address, const QDateTime& now);
    // The next answer ends the reading: a 3-minute block is still shown, a 30-minute record
    // is not.
    void stop() { stopRequested = true; }
    void cancel();

    Step step() const { return current; }
    bool running() const { return current == Step::ClearingDate || current == Step::Records; }
    Profile profile() const { return which; }
    End end() const { return ending; }
    const ModbusReply& failure() const { return failed; }
    const QDateTime& startedAt() const { return started; }

    // The pause before the next request after the reply just taken; `clearingStep`: that
    // reply was the clearing date's.
    int pauseAfter(bool clearingStep, int recordPauseMs = kRecordPauseMs) const {
        return clearingStep || which == Profile::ThreeMinute ? kStepPauseMs : recordPauseMs;
    }
    // How long a request made at `now` waits to go out clear of an interval boundary.
    int boundaryWait(const QDateTime& now) const;
    // The request of the present step, with the record numbers as of `now`.
    TInquiry request(const QDateTime& now) const;
    // Takes the reply to the request made last; returns the rows it brought and moves on.
    QList<Row> take(const ModbusReply& reply, const QDateTime& now);

    // The clearing date's words and time (30-minute reading, after its first step).
    const std::array<uint16_t, 7>& clearingWords() const { return clearWords; }
    const QDateTime& clearing() const { return clearTime; }
    // Records the reading expects: 20 for the 3-minute profile; for the 30-minute one 0 until
    // the clearing date is known.
    int expectedRecords() const { return expected; }
    // The row the next request asks for: the rows read so far.
    int rowsRead() const { return nextRow; }
    // Moves the next request on to row `row`; the rows between stay unread.
    void setNextRow(int row) { nextRow = row; }

private:
    QList<Row> takeBlock(const ModbusReply& reply);
    QList<Row> takeRecord(const ModbusReply& reply, const QDateTime& now);
    void finish(End why);

    Profile which = Profile::ThreeMinute;
    Step current = Step::Idle;
    End ending = End::Finished;
    uint16_t address = 0;
    QDateTime started;
    bool stopRequested = false;
    int nextRow = 0; // the first row of the next request
    int expected = 0;
    std::array<uint16_t, 7> clearWords{};
    QDateTime clearTime;
    ModbusReply failed;
};

// What the user is told of how a reading ended: why it stopped early, or nothing.
QString ProfileEndText(ProfileDownload::End end);
// The progress of a reading: before the number of records is known "Чтение даты очистки...",
// else "done из total" with the time left (`leftSecs`, -1 when not known) while it runs.
QString ProfileProgressText(int done, int total, qint64 leftSecs);
// The records a finished reading holds.
QString ProfileReadText(int records);
// The progress of a reading that a failed request broke off after `done` records of
// `total` (0: before the number was known).
QString ProfileBrokenProgressText(int done, int total);
// That a reading broke off, and `why` (the failure's text).
QString ProfileBrokenText(const QString& why);
