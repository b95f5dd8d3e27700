/*
 * Builds, once at static initialization, a table indexed by kind number that gives each request
 * kind its sender, first register, register count and answer length. The other functions all read
 * through KindRow. Prepare copies only a row's fixed fields into a TInquiry and leaves kPerUse
 * fields to the caller. SenderOf and SendQueued turn a row's Sender into a ModbusMaster member
 * pointer. Kind numbers with no assigned row, and numbers of kCount or more, get a default row:
 * sender None and every field kPerUse.
 */
#include "device/RequestKinds.h"

#include "device/Registers.h"
#include "port/IndicatorFrame.h"
#include "port/ModbusMaster.h"

#include <array>

namespace {
// Kinds never assigned here (1, 4, 15, 16, 24) keep RequestKind's defaults.
std::array<RequestKind, kind::kCount> buildTable() {
    using S = Sender;
    std::array<RequestKind, kind::kCount> t{};
    // Read answer lengths are 3 header bytes, 2 bytes per register and 2 CRC bytes: 3 + 116 + 2 =
    // 121 here, and 7 for one register.
    t[kind::MeasuredValues] = {S::Read, reg::MeasuredValues, reg::MeasuredCount, 121};
    t[kind::MainParamVersion] = {S::Read, reg::MainParams, 1, 7};
    // 10 or 17 registers by the program version.
    t[kind::MainParamBlock] = {S::ReadTun, reg::MainParams, kPerUse, kPerUse};
    t[kind::DisplayRowsRead] = {S::ReadTun, reg::DisplayRows, 6, 17};
    t[kind::ClockRead] = {S::Read, reg::Clock, 7, 19};
    t[kind::ClearingDate] = {S::Read, reg::ClearingDate, 7, 19};
    t[kind::ClearingDateForProfile] = {S::Read, reg::ClearingDate, 7, 19};
    t[kind::PulseOutputRead] = {S::Read, reg::PulseOutput, 1, 7};
    // Write answers are 8 bytes: address, function, register, value or count, and CRC.
    t[kind::SchemeSave] = {S::Write06, reg::Scheme, kPerUse, 8};
    t[kind::IndicatorWrite] = {S::Indicator, kPerUse, kPerUse, kIndicatorWriteAnswerLength};
    t[kind::IndicatorRead] = {S::Indicator, kPerUse, kPerUse, kIndicatorFrameLength};
    t[kind::CalibReference] = {S::Write16Long, reg::References, 2, 8};
    t[kind::CurrentReference] = {S::Write16Long, kPerUse, 2, 8};
    // The display rows (1024, 3 words) or the clock (2304, 6 words).
    t[kind::BlockWrite] = {S::Write16, kPerUse, kPerUse, 8};
    // One register of 516 to 544.
    t[kind::SingleWrite] = {S::Write06, kPerUse, kPerUse, 8};
    t[kind::RatioSaveEnd] = {S::Write06, reg::StoreCalibration, kPerUse, 8};
    // Each ratio float starts 4 numbers after the previous one, so kind 21 writes at 2052 and kind
    // 23 at 2060.
    for (int k = 0; k < 4; ++k)
        t[kind::RatioWrite + k] = {S::Write16Long, reg::Ratios + 4 * k, 8, 8};
    t[kind::LinkRatios] = {S::ReadTun, reg::Ratios, 8, 21};
    t[kind::ReadRatios] = {S::ReadTun, reg::Ratios, 8, 21};
    t[kind::LinkScheme] = {S::ReadTun, reg::Scheme, 1, 7};
    t[kind::ReadScheme] = {S::ReadTun, reg::Scheme, 1, 7};
    t[kind::CalibValues] = {S::ReadTun, reg::MeasuredValues, reg::MeasuredCount, 121};
    t[kind::CurrentLink] = {S::ReadTun, reg::CurrentVariant, 1, 7};
    // The poll of the current-output link: its value is not used.
    t[kind::CurrentStatus] = {S::ReadTun, reg::CurrentStatus, 1, 7};
    t[kind::CurrentLimit] = {S::Write06, reg::CurrentTestMode, 2, 8};
    t[kind::CurrentWrite] = {S::Write06, kPerUse, 2, 8};
    t[kind::EnergyCounters] = {S::Read, reg::EnergyCounters, 8, 21};
    t[kind::Profile3min] = {S::Read20, kPerUse, kPerUse, 187};
    t[kind::Profile30min] = {S::Read20, kPerUse, kPerUse, 25};
    t[kind::CalibrationStore] = {S::Write06, kPerUse, 2, 8};
    t[kind::CurrentVariantRead] = {S::ReadTun, reg::CurrentVariant, 1, 7};
    return t;
}

const std::array<RequestKind, kind::kCount> kTable = buildTable();
const RequestKind kNoRow{};
} // namespace

const RequestKind& KindRow(uint8_t k) {
    // A number past the table gets kNoRow instead of indexing beyond the array.
    return k < kTable.size() ? kTable[k] : kNoRow;
}

void Prepare(TInquiry& q, uint8_t k) {
    const RequestKind& row = KindRow(k);
    q.Kind = k;
    q.AnswerWait = 0;
    // A kPerUse field leaves the record's value as it was, so a start or count the caller set
    // before Prepare survives it.
    if (row.start != kPerUse) q.StartRegister = uint16_t(row.start);
    if (row.count != kPerUse) q.RegisterCount = uint16_t(row.count);
    // The write senders fix their answer length themselves; a write leaves the record's.
    const bool read =
        row.sender == Sender::Read || row.sender == Sender::ReadTun || row.sender == Sender::Read20;
    // Indicator rows count as neither read nor write, so their answer lengths are not copied
    // either.
    if (read && row.answerLength != kPerUse) q.AnswerLength = uint16_t(row.answerLength);
}

TInquiry Prepared(uint8_t k) {
    TInquiry q;
    Prepare(q, k);
    return q;
}

bool SendQueued(ModbusMaster& master, const TInquiry& q, ReplyHandler onReply) {
    // Reads of function 3 go out uncounted with the settings page's address.
    const Sender row = KindRow(q.Kind).sender;
    // ownSender is true only for kinds whose SenderOf is non-null, so the pointer called below is
    // never null.
    const bool ownSender = IsWriteKind(q.Kind) || row == Sender::Read20;
    const SenderFunction send = ownSender ? SenderOf(q.Kind) : &ModbusMaster::SendInquiryTun;
    return (master.*send)(q, std::move(onReply));
}

SenderFunction SenderOf(uint8_t k) {
    switch (KindRow(k).sender) {
    case Sender::Read: return &ModbusMaster::SendInquiry;
    case Sender::ReadTun: return &ModbusMaster::SendInquiryTun;
    case Sender::Write06: return &ModbusMaster::SendInquiryWrite06;
    case Sender::Write16Long: return &ModbusMaster::SendInquiryWrite16Long;
    case Sender::Write16: return &ModbusMaster::SendInquiryWrite16;
    case Sender::Read20: return &ModbusMaster::SendInquiryRead20;
    // None and Indicator rows land here, so a caller must check for nullptr before calling through
    // the result.
    default: return nullptr;
    }
}

// Read20 reads with function 20 and is not a write. None and Indicator rows also give false.
bool IsWriteKind(uint8_t k) {
    switch (KindRow(k).sender) {
    case Sender::Write06:
    case Sender::Write16Long:
    case Sender::Write16:
        return true;
    default:
        return false;
    }
}
