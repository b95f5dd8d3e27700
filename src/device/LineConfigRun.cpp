/*
 * Runs one job over a line's devices as a state machine driven by take(). start() fills the list
 * with distinct addresses, and beginDevice() reads each device in turn. readEnded() passes a good
 * read to planDevice(), which works out the changes and, for a write, hands them to ConfigWrite.
 * writeEnded() then starts a read back, and readBackEnded() checks it. Every path ends in
 * deviceEnded(), which moves `at` on or stops the run. `phase` decides whether request() and
 * take() go to `read` or `write`, and `now` follows any speed or parity the write changes, going
 * back to `startLine` for each new device.
 */
#include "device/LineConfigRun.h"

#include "device/DeviceErrors.h"

#include <algorithm>

namespace {
// Joins the addresses as they stand, with no ranges; stopText() uses it for both of its lists.
QString addressList(const QList<int>& addresses) {
    QStringList items;
    for (int a : addresses) items << QString::number(a);
    return items.join(QStringLiteral(", "));
}
} // namespace

// True only for the outcomes a job aims at. Waiting, NotReached and every failure count as false,
// so a stopped run never has allSucceeded().
bool LineConfigRun::Device::succeeded() const {
    switch (outcome) {
    case Outcome::Read:
    case Outcome::Same:
    case Outcome::Differs:
    case Outcome::Planned:
    case Outcome::Written:
    case Outcome::Unchanged:
        return true;
    default:
        return false;
    }
}

// Only Planned devices with at least one change are written. With {1: Planned, no changes; 2:
// Planned, 2 changes}, only address 2 is in the run.
void LineConfigRun::startAgreed(const QList<Device>& planned, ScanLine line, const DeviceConfig& f, bool fresh) {
    QList<int> addresses;
    QMap<int, QList<ConfigChange>> changes;
    QMap<int, DeviceConfig> read;
    for (const Device& d : planned) {
        if (d.outcome != Outcome::Planned || d.changes.isEmpty()) continue;
        addresses << d.address;
        changes[d.address] = d.changes;
        if (fresh) read[d.address] = d.config;
    }
    // start() clears `agreed` and `readings`, so they can only be set after it.
    start(Job::Write, addresses, line, f);
    // start() began the first device already: it is begun again with what was agreed.
    agreed = changes;
    readings = read;
    // When no address is left, start() has already ended the run, and nothing is begun again.
    if (running()) beginDevice();
}

// Resets every piece of run state except keepLine. A repeated address keeps its first place: {3,
// 1, 3} gives the devices 3 and 1.
void LineConfigRun::start(Job job, const QList<int>& addresses, ScanLine line, const DeviceConfig& f) {
    agreed.clear();
    readings.clear();
    what = job;
    file = f;
    startLine = now = line;
    stopping = false;
    ended = false;
    list.clear();
    for (int a : addresses) {
        if (std::any_of(list.begin(), list.end(), [a](const Device& d) { return d.address == a; })) continue;
        Device d;
        d.address = a;
        d.movedTo = line;
        list << d;
    }
    at = 0;
    // An empty address list leaves `at` at 0 equal to list.size(), so beginDevice() ends the run
    // at once.
    beginDevice();
}

// Each device starts at the run's own speed and parity, even when the device before it moved to
// others.
void LineConfigRun::beginDevice() {
    now = startLine;
    if (at >= list.size()) {
        ended = true;
        return;
    }
    phase = Phase::Reading;
    Device& d = list[at];
    // Only a startAgreed() with fresh readings fills `readings`. Its device skips the read and is
    // planned at once, with no request sent.
    if (what == Job::Write && readings.contains(d.address)) {
        d.config = readings.value(d.address);
        d.configRead = true;
        return planDevice();
    }
    read.start(uint16_t(d.address));
}

// Both the first read and the read back go through `read`; only Phase::Writing asks `write`.
TInquiry LineConfigRun::request() const {
    if (!running()) return TInquiry{};
    return phase == Phase::Writing ? write.request() : read.request();
}

int LineConfigRun::pauseBefore() const {
    return running() && phase == Phase::Writing ? write.pauseBefore() : 0;
}

// True during the write and during its read back, which stop() lets finish.
bool LineConfigRun::writing() const {
    return running() && phase != Phase::Reading;
}

void LineConfigRun::take(const ModbusReply& reply) {
    // A request given up ends nothing: whoever gave it up stops or sends again.
    if (!running() || reply.abandoned()) return;
    if (phase == Phase::Writing) {
        write.take(reply);
        const ConfigWrite::LineChange c = write.lineChange();
        // ConfigWrite reports a changed line setting as parity >= 0 or baud > 0. Storing it in
        // `now` makes line() give the new settings for the rest of this device's write and read
        // back.
        if (c.parity >= 0) now.parity = c.parity;
        if (c.baud > 0) now.baud = c.baud;
        if (!write.running()) writeEnded();
        return;
    }
    read.take(reply);
    if (read.running()) return;
    // The same `read` serves both reads, so the phase decides which end handler runs.
    if (phase == Phase::Reading) readEnded();
    else readBackEnded();
}

// A failed read means nothing was sent. In a write the device is NotWritten; in the other jobs it
// is Refused when the device answered with an exception, otherwise NoAnswer.
void LineConfigRun::readEnded() {
    Device& d = device();
    if (read.step() != ConfigRead::Step::Done) {
        const ModbusReply& failed = read.failure();
        d.failure = ReplyFailureText(failed);
        // An answer that does not fit leaves no text of its own.
        if (d.failure.isEmpty()) d.failure = QStringLiteral("Информация не корректна");
        if (what == Job::Write) d.outcome = Outcome::NotWritten;
        else d.outcome = failed.status == ReplyStatus::Exception ? Outcome::Refused : Outcome::NoAnswer;
        return deviceEnded();
    }
    d.config = read.config();
    d.configRead = true;
    if (what == Job::Read) {
        d.outcome = Outcome::Read;
        return deviceEnded();
    }
    planDevice();
}

namespace {
// Equal only when both lists hold the same settings in the same order with equal from and to
// values. A reordered list counts as different.
bool sameChanges(const QList<ConfigChange>& a, const QList<ConfigChange>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].setting != b[i].setting || !SettingValuesEqual(*a[i].setting, a[i].from, b[i].from) ||
            !SettingValuesEqual(*a[i].setting, a[i].to, b[i].to))
            return false;
    return true;
}
} // namespace

void LineConfigRun::planDevice() {
    Device& d = device();
    // The changes are taken against the device's configuration as just read, so they reflect the
    // device's present state.
    QList<ConfigChange> plan = PlanChanges(d.config, file, false);
    if (keepLine) d.keptByGateway = TakeLineSettings(plan);
    d.changes = InSendOrder(plan);
    d.missing = MissingOnDevice(d.config, file);
    // Compare and Plan end here, so the `agreed` check below applies only to writes.
    switch (what) {
    case Job::Compare:
        d.rows = CompareConfigs(d.config, file);
        d.outcome = d.changes.isEmpty() ? Outcome::Same : Outcome::Differs;
        return deviceEnded();
    case Job::Plan:
        d.outcome = Outcome::Planned;
        return deviceEnded();
    default:
        break;
    }
    // `agreed` is empty unless the run came from startAgreed(). A device whose fresh plan differs
    // from the one agreed to is left unwritten.
    if (agreed.contains(d.address) && !sameChanges(agreed.value(d.address), d.changes)) {
        d.changedSincePlan = true;
        d.outcome = Outcome::NotWritten;
        return deviceEnded();
    }
    if (d.changes.isEmpty()) {
        d.outcome = Outcome::Unchanged;
        return deviceEnded();
    }
    phase = Phase::Writing;
    write.start(uint16_t(d.address), d.config, d.changes);
    // When ConfigWrite is not running right after start(), no reply would ever reach take(), so
    // the end is handled here.
    if (!write.running()) writeEnded();
}

void LineConfigRun::writeEnded() {
    Device& d = device();
    // `now` still holds any speed or parity the write switched to, so `moved` records whether the
    // device now sits elsewhere.
    d.movedTo = now;
    d.moved = now != startLine;
    if (write.step() != ConfigWrite::Step::Done) {
        const ModbusReply& failed = write.failure();
        d.failure = ReplyFailureText(failed);
        if (d.failure.isEmpty()) d.failure = QStringLiteral("Информация не корректна");
        d.outcome = failed.status == ReplyStatus::Exception ? Outcome::Refused : Outcome::NoAnswer;
        d.progress = write.progressText();
        // Set only when the break came on the line step without an exception; the device may
        // already have switched.
        d.lineStepUnanswered = write.failedOnLineStep() && failed.status != ReplyStatus::Exception;
        return deviceEnded();
    }
    phase = Phase::ReadingBack;
    // `now` is left as it is, so the read back goes out at the settings the write moved the device
    // to.
    read.start(uint16_t(d.address));
}

void LineConfigRun::readBackEnded() {
    Device& d = device();
    if (read.step() != ConfigRead::Step::Done) {
        d.failure = ReplyFailureText(read.failure());
        if (d.failure.isEmpty()) d.failure = QStringLiteral("Информация не корректна");
        d.outcome = Outcome::NotReadBack;
        return deviceEnded();
    }
    d.config = read.config();
    // NotTaken lists the sent changes whose values read back differ; an empty list means every
    // change held.
    d.notTaken = NotTaken(d.changes, d.config);
    d.outcome = d.notTaken.isEmpty() ? Outcome::Written : Outcome::NotTaken;
    deviceEnded();
}

// With a stop asked, the devices after the one just ended become NotReached, and line() returns to
// the start's settings.
void LineConfigRun::deviceEnded() {
    ++at;
    if (stopping) {
        for (qsizetype i = at; i < list.size(); ++i) list[i].outcome = Outcome::NotReached;
        ended = true;
        now = startLine;
        return;
    }
    beginDevice();
}

// During a write or its read back only the flag is set, and deviceEnded() ends the run once that
// device finishes.
void LineConfigRun::stop() {
    stopping = true;
    if (!running() || writing()) return;
    // Nothing of the present device is written yet: it ends here.
    for (qsizetype i = at; i < list.size(); ++i) list[i].outcome = Outcome::NotReached;
    ended = true;
    now = startLine;
}

// Every outcome other than Waiting and NotReached counts as done, failures included.
QList<int> LineConfigRun::doneAddresses() const {
    QList<int> done;
    for (const Device& d : list)
        if (d.outcome != Outcome::Waiting && d.outcome != Outcome::NotReached) done << d.address;
    return done;
}

QList<int> LineConfigRun::notReachedAddresses() const {
    QList<int> left;
    for (const Device& d : list)
        if (d.outcome == Outcome::NotReached) left << d.address;
    return left;
}

bool LineConfigRun::allSucceeded() const {
    return std::all_of(list.begin(), list.end(), [](const Device& d) { return d.succeeded(); });
}

// The plan's order is kept. With planned {1: Planned, no changes; 2: NoAnswer; 3: Planned} and
// written {3: Written}, the result is 1 Unchanged, 2 NotWritten, 3 Written.
QList<LineConfigRun::Device> LineConfigRun::AfterAgreed(const QList<Device>& planned, const QList<Device>& written) {
    QList<Device> after;
    for (const Device& d : planned) {
        if (d.outcome == Outcome::NotReached) continue;
        const auto w = std::find_if(written.begin(), written.end(), [&d](const Device& x) { return x.address == d.address; });
        if (w != written.end()) {
            after << *w;
            continue;
        }
        Device kept = d;
        // A device left out of the write succeeded in the plan only when it had nothing to change.
        kept.outcome = d.succeeded() ? Outcome::Unchanged : Outcome::NotWritten;
        after << kept;
    }
    return after;
}

QString LineConfigRun::OutcomeWord(Outcome outcome) {
    switch (outcome) {
    case Outcome::Waiting:
        return QStringLiteral("ожидает");
    case Outcome::Read:
        return QStringLiteral("прочитано");
    case Outcome::Same:
        return QStringLiteral("совпадает с файлом");
    case Outcome::Differs:
        return QStringLiteral("отличается");
    case Outcome::Planned:
        return QStringLiteral("будет записано");
    case Outcome::Written:
        return QStringLiteral("записано");
    case Outcome::Unchanged:
        return QStringLiteral("без изменений");
    case Outcome::Refused:
        return QStringLiteral("отказ");
    case Outcome::NoAnswer:
        return QStringLiteral("нет ответа");
    case Outcome::NotWritten:
        return QStringLiteral("не записано");
    case Outcome::NotTaken:
        return QStringLiteral("не принято прибором");
    case Outcome::NotReadBack:
        return QStringLiteral("записано, но не проверено");
    case Outcome::NotReached:
        return QStringLiteral("не выполнено");
    }
    // Reached only for a value outside the enum.
    return {};
}

QString LineConfigRun::ChangesText(const QList<ConfigChange>& changes) {
    QStringList items;
    for (const ConfigChange& c : changes) items << ChangeText(c);
    return items.join(QStringLiteral("; "));
}

QString LineConfigRun::OutcomeText(const Device& d) {
    const QString word = OutcomeWord(d.outcome);
    switch (d.outcome) {
    case Outcome::Read:
        return QStringLiteral("%1: %2").arg(word, DeviceIdentity(d.config));
    case Outcome::Differs:
    case Outcome::Written:
        // The number of changes comes before their texts.
        return QStringLiteral("%1: %2 (%3)").arg(word).arg(d.changes.size()).arg(ChangesText(d.changes));
    case Outcome::Planned:
        return d.changes.isEmpty() ? QStringLiteral("записывать нечего")
                                   : QStringLiteral("%1: %2 (%3)")
                                         .arg(word)
                                         .arg(d.changes.size())
                                         .arg(ChangesText(d.changes));
    case Outcome::Refused:
    case Outcome::NoAnswer: {
        // No answer is said in the status line's own words ("Нет ответа от устройства !").
        QString text = d.outcome == Outcome::NoAnswer ? d.failure : QStringLiteral("%1: %2").arg(word, d.failure);
        if (!d.progress.isEmpty()) text += QStringLiteral(". ") + d.progress;
        if (d.lineStepUnanswered)
            text += QStringLiteral(" Ответ на запись настроек линии не получен: прибор мог уже перейти на новые настройки.");
        return text;
    }
    case Outcome::NotWritten:
        if (d.changedSincePlan)
            return QStringLiteral("%1: прибор изменен после списка изменений (теперь: %2)")
                .arg(word, d.changes.isEmpty() ? QStringLiteral("записывать нечего") : ChangesText(d.changes));
        // Without changedSincePlan, NotWritten can only come from the read before the write
        // failing.
        return QStringLiteral("%1: не прочитан перед записью (%2)").arg(word, d.failure);
    case Outcome::NotTaken:
        return QStringLiteral("%1: %2").arg(word, ChangesText(d.notTaken));
    case Outcome::NotReadBack:
        return QStringLiteral("%1 (%2): %3").arg(word).arg(d.changes.size()).arg(d.failure);
    default:
        return word;
    }
}

QString LineConfigRun::stopText() const {
    const QList<int> done = doneAddresses();
    const QList<int> left = notReachedAddresses();
    return QStringLiteral("Сделано: %1. Не выполнено: %2.")
        .arg(done.isEmpty() ? QStringLiteral("ничего") : QStringLiteral("адреса ") + addressList(done),
             left.isEmpty() ? QStringLiteral("ничего") : QStringLiteral("адреса ") + addressList(left));
}
