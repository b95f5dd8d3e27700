/*
 * Turns a list of changes into a sequence of write steps and runs them one reply at a time.
 * start() plans the steps: single-register writes of the plain settings, one block for the display
 * rows, one Ratios step handed to RatioSave, and then the line's settings. It then calls
 * advance(). The caller repeats request(), pauseBefore() and take() until the state leaves
 * Writing. After each acknowledged step, lineChange() holds what that step changed on the line.
 * The members at, schemeSent and ratiosSent track the progress that written(), unwritten() and
 * progressText() report when a write ends early.
 */
#include "device/ConfigWrite.h"

#include "device/LineSettings.h"
#include "device/Registers.h"
#include "device/RequestKinds.h"
#include "platform/FloatBits.h"

#include <algorithm>
#include <iterator>
#include <span>

namespace {
// The single-register settings and their write registers, in the order they are written:
// those of the line last.
struct SingleWrite {
    const char* key;
    uint16_t reg;
};
const SingleWrite kPlain[] = {
    {"deviceNumber", reg::DeviceNumber}, {"year", reg::Year},
    {"channel2Mode", reg::Channel2Mode},  {"channel2Speed", reg::Channel2Speed},
    {"channel2Parity", reg::Channel2Parity}, {"brightness", reg::Brightness},
    {"pulseOutput", reg::PulseOutput},    {"currentOutputVariant", reg::CurrentVariantWrite},
};
// Parity, speed and address change how the device is reached. Each records its new value in
// follow, and the address comes last.
const SingleWrite kLine[] = {
    {"channel1Parity", reg::Channel1Parity},
    {"channel1Speed", reg::Channel1Speed},
    {"logicalAddress", reg::LogicalAddress},
};
const char* const kRows[3] = {"displayRow1", "displayRow2", "displayRow3"};
// The position of a key here is the ratio index that RatioSave::ratio() reports and that the
// ratios member is indexed by.
const QString kRatioKeys[RatioSave::kRatios] = {setting::VoltagePrimary, setting::VoltageSecondary,
                                                setting::CurrentPrimary, setting::CurrentSecondary};

// The settings in the order start() makes its steps: the plain ones, the display rows, the
// scheme with the ratios (RatioSave sends the scheme first), the line's.
QStringList sendOrder() {
    QStringList keys;
    for (const SingleWrite& w : kPlain) keys << QString::fromLatin1(w.key);
    for (const char* row : kRows) keys << QString::fromLatin1(row);
    // The scheme comes before the ratios, just as it leads the keys of the Ratios step.
    keys << setting::Scheme;
    for (const QString& ratio : kRatioKeys) keys << ratio;
    for (const SingleWrite& w : kLine) keys << QString::fromLatin1(w.key);
    return keys;
}
} // namespace

QList<ConfigChange> InSendOrder(const QList<ConfigChange>& changes) {
    static const QStringList order = sendOrder();
    QList<ConfigChange> sorted = changes;
    // The sort is stable, so changes at the same position, such as settings the write does not
    // know, keep their input order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const ConfigChange& a, const ConfigChange& b) {
        // A setting a write does not know goes last.
        const auto at = [](const ConfigChange& c) {
            const qsizetype i = order.indexOf(QString::fromLatin1(c.setting->key));
            // A key not in the order gets order.size(), which puts it after every known key.
            return i < 0 ? order.size() : i;
        };
        return at(a) < at(b);
    });
    return sorted;
}

const ConfigSetting* SettingWrittenAt(int number, bool* line) {
    using Table = std::pair<std::span<const SingleWrite>, bool>;
    // kPlain is searched before kLine, and the first register that matches wins. Rows and ratios
    // are not single-register writes, so their registers give nullptr, and `line` is left
    // untouched.
    for (const auto& [table, onLine] : {Table{kPlain, false}, Table{kLine, true}})
        for (const SingleWrite& w : table)
            if (w.reg == number) {
                if (line) *line = onLine;
                return FindSetting(QString::fromLatin1(w.key));
            }
    return nullptr;
}

// Every field is reset, so one object can run several writes in turn.
void ConfigWrite::start(uint16_t a, const DeviceConfig& device, const QList<ConfigChange>& changes) {
    address = a;
    steps.clear();
    at = 0;
    changed = {};
    failed = ModbusReply{};
    QMap<QString, double> to;
    // A later change of the same key overwrites an earlier one.
    for (const ConfigChange& c : changes) to[QString::fromLatin1(c.setting->key)] = c.to;
    // Takes the change's value, otherwise the device's value, otherwise 0, the default of
    // QMap::value.
    const auto target = [&](const QString& key) { return to.value(key, device.values.value(key)); };

    auto addSingle = [&](const SingleWrite& w) {
        const QString key = QString::fromLatin1(w.key);
        // Only a changed setting gets a single step.
        if (!to.contains(key)) return;
        WriteStep s;
        s.reg = w.reg;
        s.keys << key;
        const int value = int(to.value(key));
        // Speeds are written as their item's position, read as the rate.
        s.value = uint16_t(FindSetting(key)->type == SettingType::Rate ? SpeedItemOfRate(value) : value);
        // follow is handed out through lineChange() only once this step is acknowledged.
        if (w.reg == reg::Channel1Parity) s.follow.parity = value;
        if (w.reg == reg::Channel1Speed) s.follow.baud = value;
        if (w.reg == reg::LogicalAddress) s.follow.address = value;
        steps.push_back(s);
    };
    for (const SingleWrite& w : kPlain) addSingle(w);

    WriteStep rows;
    rows.kind = WriteStep::Kind::Rows;
    for (int r = 0; r < 3; ++r) {
        const QString key = QString::fromLatin1(kRows[r]);
        if (to.contains(key)) rows.keys << key;
        // The row's code is the low byte of its word.
        rows.rows[size_t(r)] = uint8_t(int(target(key)));
    }
    // There is no block when no row changed.
    if (!rows.keys.isEmpty()) steps.push_back(rows);

    WriteStep ratioStep;
    ratioStep.kind = WriteStep::Kind::Ratios;
    if (to.contains(setting::Scheme)) ratioStep.keys << setting::Scheme;
    for (int k = 0; k < RatioSave::kRatios; ++k) {
        if (to.contains(kRatioKeys[k])) ratioStep.keys << kRatioKeys[k];
        // All four ratios are always written, so the unchanged ones take the device's values. They
        // are kept in the member array, since a write has at most one Ratios step.
        ratios[size_t(k)] = float(target(kRatioKeys[k]));
    }
    ratioStep.value = uint16_t(target(setting::Scheme));
    if (!ratioStep.keys.isEmpty()) steps.push_back(ratioStep);

    for (const SingleWrite& w : kLine) addSingle(w);
    current = Step::Writing;
    // With no changes at all, the steps are empty and advance() ends the write as Done right away.
    advance();
}

void ConfigWrite::advance() {
    if (at >= steps.size()) {
        current = Step::Done;
        return;
    }
    // These counters describe only the present step, so they are cleared for each new step.
    schemeSent = false;
    ratiosSent = 0;
    // RatioSave starts over for the step, with the target scheme kept in the step's value.
    if (steps[at].kind == WriteStep::Kind::Ratios) save.start(address, steps[at].value);
}

TInquiry ConfigWrite::request() const {
    TInquiry q;
    q.Address = address;
    // When the write is not running, the request carries only the address.
    if (!running()) return q;
    const WriteStep& s = steps[at];
    switch (s.kind) {
    case WriteStep::Kind::Single:
        q.StartRegister = s.reg;
        Prepare(q, kind::SingleWrite);
        q.WordValue = s.value;
        break;
    case WriteStep::Kind::Rows:
        q.StartRegister = reg::DisplayRows;
        q.RegisterCount = 3;
        // The pointer stays valid only while steps is not changed, that is, until the next
        // start().
        q.Values = s.rows.data();
        Prepare(q, kind::BlockWrite);
        break;
    case WriteStep::Kind::Ratios:
        // Outside the Ratio stage, the value is not used, so 0 is passed.
        q = save.request(save.step() == RatioSave::Step::Ratio ? ratios[size_t(save.ratio())] : 0.0f);
        break;
    }
    return q;
}

int ConfigWrite::pauseBefore() const {
    // Only a ratio step pauses: its delay comes from RatioSave.
    return running() && steps[at].kind == WriteStep::Kind::Ratios ? save.pauseBefore() : 0;
}

ConfigWrite::Step ConfigWrite::take(const ModbusReply& reply) {
    // A request given up ends nothing: whoever gave it up stops or sends again.
    if (!running() || reply.abandoned()) return current;
    // Cleared so that lineChange() reports only a step that this reply completed.
    changed = {};
    const WriteStep& s = steps[at];
    if (s.kind == WriteStep::Kind::Ratios) {
        // These are read before save.take(), while save.step() still names the request that was
        // answered. An answer for ratio 2, for example, sets ratiosSent to 3.
        if (reply.answered() && save.step() == RatioSave::Step::Scheme) schemeSent = true;
        if (reply.answered() && save.step() == RatioSave::Step::Ratio) ratiosSent = save.ratio() + 1;
        save.take(reply);
        if (save.step() == RatioSave::Step::Failed) {
            failed = save.failure();
            return current = Step::Failed;
        }
        // The save is still going on, so the write stays at this step.
        if (save.step() != RatioSave::Step::Done) return current;
    } else if (!reply.answered()) {
        failed = reply;
        return current = Step::Failed;
    }
    changed = s.follow;
    ++at;
    advance();
    return current;
}

QStringList ConfigWrite::captions(size_t from, size_t to) const {
    QStringList names;
    for (size_t i = from; i < to && i < steps.size(); ++i)
        for (const QString& key : steps[i].keys) names << QString::fromUtf8(FindSetting(key)->caption);
    return names;
}

QStringList ConfigWrite::sentInSave() const {
    QStringList sent;
    if (at >= steps.size() || steps[at].kind != WriteStep::Kind::Ratios) return sent;
    for (const QString& key : steps[at].keys) {
        // A key not in kRatioKeys, such as the scheme, gives kRatios. For the scheme, that index
        // is not used.
        const int ratio = int(std::find(std::begin(kRatioKeys), std::end(kRatioKeys), key) - std::begin(kRatioKeys));
        if (key == setting::Scheme ? schemeSent : ratio < ratiosSent) sent << key;
    }
    return sent;
}

QStringList ConfigWrite::written() const {
    // Completed steps, plus the keys sent within a save that broke off.
    QStringList names = captions(0, at);
    for (const QString& key : sentInSave())
        names << QString::fromUtf8(FindSetting(key)->caption) + QStringLiteral(" (без сохранения)");
    return names;
}

QStringList ConfigWrite::unwritten() const {
    QStringList names;
    if (at < steps.size()) {
        const QStringList sent = sentInSave();
        for (const QString& key : steps[at].keys)
            if (!sent.contains(key)) names << QString::fromUtf8(FindSetting(key)->caption);
        // The store is listed only when part of the save went out. Otherwise the step's keys are
        // already listed in full.
        if (!sent.isEmpty()) names << QStringLiteral("сохранение схемы и коэффициентов");
    }
    // captions() clamps at + 1, so this works when at is the last step.
    return names + captions(at + 1, steps.size());
}

QString ConfigWrite::progressText() const {
    const auto list = [](const QStringList& names) {
        return names.isEmpty() ? QStringLiteral("ничего") : names.join(QStringLiteral(", "));
    };
    return QStringLiteral("Записано: %1. Не записано: %2.").arg(list(written()), list(unwritten()));
}

bool ConfigWrite::failedOnLineStep() const {
    if (current != Step::Failed || at >= steps.size()) return false;
    const LineChange& f = steps[at].follow;
    // 0, 0 and -1 mark a step that is not a line step. Parity 0 is a real value, so parity is
    // checked with >= 0.
    return f.address > 0 || f.baud > 0 || f.parity >= 0;
}
