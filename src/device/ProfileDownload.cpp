/*
 * Runs one profile reading as states. start resets everything and picks the first step, request
 * builds the inquiry for that step as of a given time, and take consumes its reply. take either
 * learns the clearing date or hands the reply to takeBlock or takeRecord, which return rows and
 * may call finish. Every end goes through finish, which sets Done and keeps the reason. The free
 * functions turn a reading's state into texts for the user.
 */
#include "device/ProfileDownload.h"

#include "device/Registers.h"
#include "device/RequestKinds.h"
#include "platform/Conversions.h"

#include <algorithm>

namespace {
// Byte offset of the first record in a reply frame.
constexpr int kRecordsAt = 5; // function-20 records behind address, function and 3 bytes

int stepSecs(ProfileDownload::Profile p) {
    return p == ProfileDownload::Profile::ThreeMinute ? k3minStep : k30minStep;
}
} // namespace

// Clears all state left from a previous reading. The 3-minute profile needs no clearing date: it
// expects its two blocks and starts with records. The 30-minute one expects 0 until the date
// arrives.
void ProfileDownload::start(Profile profile, uint16_t a, const QDateTime& now) {
    which = profile;
    address = a;
    started = now;
    stopRequested = false;
    nextRow = 0;
    clearWords = {};
    clearTime = QDateTime();
    failed = ModbusReply{};
    ending = End::Finished;
    if (profile == Profile::ThreeMinute) {
        expected = 2 * kRecordsPerBlock;
        current = Step::Records;
    } else {
        expected = 0;
        current = Step::ClearingDate;
    }
}

// A reading that is already Done keeps the end it had.
void ProfileDownload::cancel() {
    if (running()) finish(End::Stopped);
}

void ProfileDownload::finish(End why) {
    ending = why;
    current = Step::Done;
}

// Only record requests are numbered by interval, so the clearing-date request never waits.
int ProfileDownload::boundaryWait(const QDateTime& now) const {
    return current == Step::Records ? BoundaryWaitMs(now, stepSecs(which)) : 0;
}

TInquiry ProfileDownload::request(const QDateTime& now) const {
    TInquiry q;
    q.Address = address;
    if (current == Step::ClearingDate) {
        Prepare(q, kind::ClearingDateForProfile);
        return q;
    }
    // With a 3-minute step, started at 10:02 and now 10:04, the intervals begun at 10:00 and 10:03
    // give 1. Each record number is then shifted by one to keep asking for the same interval.
    const int passed = IntervalsPassed(started, now, stepSecs(which));
    if (which == Profile::ThreeMinute) {
        q.FileNumber = reg::Profile3min;
        // First block: record 0 plus the shift; second block: record 10 plus the shift.
        q.RecordNumber = uint16_t(nextRow + passed);
        q.RecordLength = kRecordsPerBlock;
        Prepare(q, kind::Profile3min);
    } else {
        q.FileNumber = reg::Profile30min;
        q.ProfileBase = uint16_t(passed);
        q.ProfileIndex = uint16_t(nextRow);
        q.RecordNumber = uint16_t(passed + nextRow);
        q.RecordLength = 1;
        Prepare(q, kind::Profile30min);
    }
    return q;
}

// Any reply taken while not running is ignored, so a late answer after cancel changes nothing.
QList<ProfileDownload::Row> ProfileDownload::take(const ModbusReply& reply, const QDateTime& now) {
    // A request given up ends nothing: whoever gave it up stops or sends again.
    if (!running() || reply.abandoned()) return {};
    // The refused or unanswered reply is kept for failure() before the reading ends.
    if (!reply.answered()) {
        failed = reply;
        finish(End::Failed);
        return {};
    }
    // The clearing-date step brings no rows. It fixes how many records to expect and moves on to
    // the records.
    if (current == Step::ClearingDate) {
        clearWords = ClearingWords(reply.data());
        clearTime = ClearingDateTime(clearWords);
        expected = ExpectedRecords(started, clearTime);
        current = Step::Records;
        return {};
    }
    return which == Profile::ThreeMinute ? takeBlock(reply) : takeRecord(reply, now);
}

QList<ProfileDownload::Row> ProfileDownload::takeBlock(const ModbusReply& reply) {
    const auto frame = reply.bytes();
    // The answer holds the records asked for (its length was checked for them); a byte 3
    // that counts more is not read from behind the answer.
    const int room = std::max<int>(0, (int(frame.size()) - kRecordsAt - 2) / kProfileRecordSize);
    // The count is the smallest of byte 3 divided by 16, one block, and the room.
    const int records = std::min({int(frame[3]) / 16, kRecordsPerBlock, room});
    QList<Row> rows;
    for (int i = 0; i < records; ++i) {
        const int row = nextRow + i;
        rows << Row{row, IntervalStart(started, k3minStep, row),
                    ReadProfileRecord(frame.subspan(size_t(kRecordsAt + kProfileRecordSize * i), kProfileRecordSize))};
    }
    // Judged before nextRow moves on: the block asked at row 0 is not the last, and the one at row
    // 10 is. The reading thus ends after two blocks.
    const bool lastBlock = nextRow >= kRecordsPerBlock;
    nextRow += kRecordsPerBlock;
    // A stop still returns the block just read, and it takes precedence over the normal end.
    if (stopRequested) finish(End::Stopped);
    else if (lastBlock) finish(End::Finished);
    return rows;
}

QList<ProfileDownload::Row> ProfileDownload::takeRecord(const ModbusReply& reply, const QDateTime& now) {
    if (stopRequested) {
        finish(End::Stopped); // this answer is not shown
        return {};
    }
    const int row = nextRow;
    // The record starts at offset 5; a frame too short for it makes the reads throw EError.
    const Row read{row, IntervalStart(started, k30minStep, row), ReadProfileRecord(reply.bytes().subspan(kRecordsAt))};
    ++nextRow;
    // Without a valid clearing date only this first record is read, as ExpectedRecords' count of 1
    // says.
    if (!clearTime.isValid()) finish(End::InvalidClearing);
    else if (!ReadingGoesOn(read.start, clearTime)) finish(End::Finished);
    // The next record's number, with the intervals begun by now.
    else if (IntervalsPassed(started, now, k30minStep) + nextRow > kMaxRecordNumber) finish(End::RecordLimit);
    // The row is returned even when this record ended the reading.
    return {read};
}

// Only the invalid clearing date and the record limit have a text; the limit is shown as 32768
// records.
QString ProfileEndText(ProfileDownload::End end) {
    switch (end) {
    case ProfileDownload::End::InvalidClearing:
        return QStringLiteral("Дата очистки информации не является верной датой: чтение профиля остановлено после первой записи");
    case ProfileDownload::End::RecordLimit:
        return QStringLiteral("Прочитано наибольшее число записей профиля (%1): чтение остановлено")
            .arg(ProfileDownload::kMaxRecordNumber + 1);
    default:
        return QString();
    }
}

// A total of 0 or less means the clearing date is not yet known. The time left is added only
// between the first and the last record, and only when it is known.
QString ProfileProgressText(int done, int total, qint64 leftSecs) {
    if (total <= 0) return QStringLiteral("Чтение даты очистки...");
    QString text = QStringLiteral("%1 из %2").arg(done).arg(total);
    if (done > 0 && done < total && leftSecs >= 0) text += QStringLiteral(", осталось около ") + DurationText(leftSecs);
    return text;
}

QString ProfileReadText(int records) { return QStringLiteral("Прочитано записей: %1").arg(records); }

// Without a known total only the word is shown, with no counts.
QString ProfileBrokenProgressText(int done, int total) {
    if (total <= 0) return QStringLiteral("Прервано");
    return QStringLiteral("Прервано: %1 из %2").arg(done).arg(total);
}

QString ProfileBrokenText(const QString& why) {
    return QStringLiteral("Чтение профиля прервано: ") + why;
}
