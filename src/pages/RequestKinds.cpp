/*
 * Maps each request kind to a row: the ModbusMaster sender, the start register, the register
 * count, the expected answer length and the page method that takes the answer. kPerUse in a field
 * means the sending page fills that field in the record itself. Prepare copies a row's fixed
 * fields into a TInquiry, SendQueued sends the record by the row's sender, and DispatchAnswer
 * hands the reply to the row's receiver, which dereferences the Pages pointers, so these must be
 * set before any answer arrives.
 */
#include "pages/RequestKinds.h"

#include "pages/calibration/CurrentOutputsTab.h"
#include "pages/calibration/MetrologyTab.h"
#include "pages/calibration/SchemeGroup.h"
#include "pages/energy/EnergyPage.h"
#include "pages/extdev/ExtDevPage.h"
#include "pages/measure/MeasurePage.h"
#include "pages/settings/DisplayRowsGroup.h"
#include "pages/settings/ClockTab.h"
#include "pages/settings/MainParamsTab.h"
#include "platform/TStatusLight.h"
#include "port/IndicatorFrame.h"
#include "port/ModbusMaster.h"
#include "port/Registers.h"

#include <array>

namespace {
// Function-3 answer data start behind address, function code and byte count.
constexpr int kData = 3;

// The scheme group is a member of the metrology tab and is reached through it with no null check.
SchemeGroup& scheme(const Pages& p) { return *p.metrology->GroupBoxNetSchKp; }

// A capture-free lambda cannot hold the loop's kind, so each ratio kind gets its own instantiation
// with K built in, usable as a plain function pointer.
template <uint8_t K>
void ratioWritten(const Pages& p, const uint8_t*) {
    scheme(p).RatioWritten(K);
}

std::array<RequestKind, kind::kCount> buildTable() {
    using S = Sender;
    // Value-initialised: a kind not assigned below keeps an empty row, whose null receiver makes
    // DispatchAnswer drop the answer.
    std::array<RequestKind, kind::kCount> t{};
    // Read receivers get rx + kData, the first data byte; receivers given rx itself get the whole
    // frame.
    t[kind::MeasuredValues] = {S::Read, reg::MeasuredValues, reg::MeasuredCount, 121,
        [](const Pages& p, const uint8_t* rx) { p.measure->DecodeMeasuredValues(rx + kData); }};
    // One register: 3 header bytes + 2 data bytes + 2 CRC bytes = 7.
    t[kind::MainParamVersion] = {S::Read, reg::MainParams, 1, 7,
        [](const Pages& p, const uint8_t* rx) { p.mainParams->MainParamChainStep2(rx + kData); }};
    // 10 or 17 registers by the program version.
    t[kind::MainParamBlock] = {S::ReadTun, reg::MainParams, kPerUse, kPerUse,
        [](const Pages& p, const uint8_t* rx) { p.mainParams->MainParamChainStep3(rx + kData); }};
    t[kind::DisplayRowsRead] = {S::ReadTun, reg::DisplayRows, 6, 17,
        [](const Pages& p, const uint8_t* rx) { p.mainParams->MainParamChainStep4(rx + kData); }};
    // Seven registers: 3 + 14 + 2 = 19; the eight-register reads give 3 + 16 + 2 = 21.
    t[kind::ClockRead] = {S::Read, reg::Clock, 7, 19,
        [](const Pages& p, const uint8_t* rx) { p.clock->ClockAnswered(rx + kData); }};
    t[kind::ClearingDate] = {S::Read, reg::ClearingDate, 7, 19,
        [](const Pages& p, const uint8_t* rx) { p.energy->ClearingDateAnswered(rx + kData); }};
    t[kind::ClearingDateForProfile] = {S::Read, reg::ClearingDate, 7, 19,
        [](const Pages& p, const uint8_t* rx) { p.energy->ClearingDateForProfile(rx + kData); }};
    t[kind::PulseOutputRead] = {S::Read, reg::PulseOutput, 1, 7,
        [](const Pages& p, const uint8_t* rx) { p.clock->PulseOutputAnswered(rx + kData); }};
    // A function-6 or -16 answer is 8 bytes: address, function code, two 2-byte fields and a
    // 2-byte CRC.
    t[kind::SchemeSave] = {S::Write06, reg::Scheme, kPerUse, 8,
        [](const Pages& p, const uint8_t*) { scheme(p).SchemeWritten(); }};
    t[kind::IndicatorWrite] = {S::Indicator, kPerUse, kPerUse, kIndicatorWriteAnswerLength,
        [](const Pages& p, const uint8_t*) { p.extDev->IndicatorWritten(); }};
    t[kind::IndicatorRead] = {S::Indicator, kPerUse, kPerUse, kIndicatorFrameLength,
        [](const Pages& p, const uint8_t* rx) { p.extDev->IndicatorRead(rx); }};
    t[kind::CalibReference] = {S::Write16Long, reg::References, 2, 8,
        [](const Pages& p, const uint8_t*) { p.metrology->ReferenceAccepted(); }};
    t[kind::CurrentReference] = {S::Write16Long, kPerUse, 2, 8,
        [](const Pages& p, const uint8_t*) { p.currentOutputs->ReferenceWritten(); }};
    // The display rows (1024, 3 words) or the clock (2304, 6 words).
    t[kind::BlockWrite] = {S::Write16, kPerUse, kPerUse, 8,
        [](const Pages& p, const uint8_t* rx) { p.displayRows->RowsWritten(rx); }};
    // One register of 516 to 544.
    t[kind::SingleWrite] = {S::Write06, kPerUse, kPerUse, 8,
        [](const Pages& p, const uint8_t* rx) { p.mainParams->WriteAcknowledged(rx); }};
    t[kind::RatioSaveEnd] = {S::Write06, reg::StoreCalibration, kPerUse, 8,
        [](const Pages& p, const uint8_t*) { scheme(p).RatiosStored(); }};
    void (*const ratioReceivers[4])(const Pages&, const uint8_t*) = {
        &ratioWritten<kind::RatioWrite>, &ratioWritten<kind::RatioWrite + 1>,
        &ratioWritten<kind::RatioWrite + 2>, &ratioWritten<kind::RatioWrite + 3>};
    // Ratio k is written at reg::Ratios + 4·k, so k = 2 starts 8 registers in.
    for (int k = 0; k < 4; ++k)
        t[kind::RatioWrite + k] = {S::Write16Long, reg::Ratios + 4 * k, 8, 8, ratioReceivers[k]};
    // LinkRatios and ReadRatios send the same read, as do LinkScheme and ReadScheme; only the kind
    // decides whether the metrology link or the scheme group takes the answer.
    t[kind::LinkRatios] = {S::ReadTun, reg::Ratios, 8, 21,
        [](const Pages& p, const uint8_t* rx) { p.metrology->RatiosAtLinkStart(rx + kData); }};
    t[kind::ReadRatios] = {S::ReadTun, reg::Ratios, 8, 21,
        [](const Pages& p, const uint8_t* rx) { scheme(p).RatiosRead(rx + kData); }};
    t[kind::LinkScheme] = {S::ReadTun, reg::Scheme, 1, 7,
        [](const Pages& p, const uint8_t* rx) { p.metrology->MetrologyLinkStarted(rx + kData); }};
    t[kind::ReadScheme] = {S::ReadTun, reg::Scheme, 1, 7,
        [](const Pages& p, const uint8_t* rx) { scheme(p).SchemeRead(rx + kData); }};
    t[kind::CalibValues] = {S::ReadTun, reg::MeasuredValues, reg::MeasuredCount, 121,
        [](const Pages& p, const uint8_t* rx) { p.metrology->CalibValuesAnswered(rx + kData); }};
    t[kind::CurrentLink] = {S::ReadTun, reg::CurrentVariant, 1, 7,
        [](const Pages& p, const uint8_t* rx) { p.currentOutputs->CurrentLinkStarted(rx + kData); }};
    // The poll of the current-output link: its value is not used.
    t[kind::CurrentStatus] = {S::ReadTun, reg::CurrentStatus, 1, 7, nullptr};
    t[kind::CurrentLimit] = {S::Write06, reg::CurrentTestMode, 2, 8,
        [](const Pages& p, const uint8_t*) { p.currentOutputs->LimitWritten(); }};
    t[kind::CurrentWrite] = {S::Write06, kPerUse, 2, 8,
        [](const Pages& p, const uint8_t* rx) { p.currentOutputs->CurrentWriteDone(rx); }};
    t[kind::EnergyCounters] = {S::Read, reg::EnergyCounters, 8, 21,
        [](const Pages& p, const uint8_t* rx) { p.energy->EnergyCountersAnswered(rx + kData); }};
    t[kind::Profile3min] = {S::Read20, kPerUse, kPerUse, 187,
        [](const Pages& p, const uint8_t* rx) { p.energy->Profile3minAnswered(rx); }};
    t[kind::Profile30min] = {S::Read20, kPerUse, kPerUse, 25,
        [](const Pages& p, const uint8_t* rx) { p.energy->Profile30minAnswered(rx); }};
    t[kind::CalibrationStore] = {S::Write06, kPerUse, 2, 8,
        [](const Pages& p, const uint8_t* rx) { p.metrology->CalibrationSaved(rx); }};
    return t;
}

// Built once at static initialisation; kNoRow is the row for any kind beyond the table.
const std::array<RequestKind, kind::kCount> kTable = buildTable();
const RequestKind kNoRow{};
} // namespace

// A kind at or beyond kCount gets the empty row instead of reading past the array.
const RequestKind& KindRow(uint8_t k) { return k < kTable.size() ? kTable[k] : kNoRow; }

// Kind is always set, but start and count only where the row fixes them, so per-use values the
// caller put in the record survive; for example, SchemeSave fixes reg::Scheme and keeps the
// record's count.
void Prepare(TInquiry& q, uint8_t k) {
    const RequestKind& row = KindRow(k);
    q.Kind = k;
    if (row.start != kPerUse) q.StartRegister = uint16_t(row.start);
    if (row.count != kPerUse) q.RegisterCount = uint16_t(row.count);
    // The write senders fix their answer length themselves; a write leaves the record's.
    const bool read = row.sender == Sender::Read || row.sender == Sender::ReadTun || row.sender == Sender::Read20;
    // Indicator kinds are not counted as reads here, so their listed answer lengths are not
    // copied.
    if (read && row.answerLength != kPerUse) q.AnswerLength = uint16_t(row.answerLength);
}

bool SendQueued(ModbusMaster& master, const TInquiry& q) {
    // Read, ReadTun, Indicator and any kind without a row all fall through to SendInquiryTun.
    switch (KindRow(q.Kind).sender) {
    case Sender::Write06: return master.SendInquiryWrite06(q);
    case Sender::Write16Long: return master.SendInquiryWrite16Long(q);
    case Sender::Write16: return master.SendInquiryWrite16(q);
    case Sender::Read20: return master.SendInquiryRead20(q);
    default: return master.SendInquiryTun(q);
    }
}

QColor LampColour(uint8_t k) {
    switch (KindRow(k).sender) {
    case Sender::Write06:
    case Sender::Write16Long:
    case Sender::Write16: return kLampBlue;
    default: return kLampLime;
    }
}

void DispatchAnswer(const Pages& pages, uint8_t k, const uint8_t* rx) {
    // Nothing is called for a kind with no receiver, such as CurrentStatus or an unknown kind.
    if (const auto receive = KindRow(k).receive) receive(pages, rx);
}
