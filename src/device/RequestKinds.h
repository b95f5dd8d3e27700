#pragma once
// The table of request kinds, the protocol half: for each InquiryKind its sender, first
// register, count and answer length. Requests are filled from it, and the calibration
// sequence picks its sender from it. Each request's answer goes to the handler its sender
// gave with it.
#include "port/Inquiry.h"
#include "port/ModbusReply.h"

#include <cstdint>

class ModbusMaster;

namespace kind {
constexpr uint8_t MeasuredValues = 0;
constexpr uint8_t MainParamVersion = 2;
constexpr uint8_t MainParamBlock = 3;
constexpr uint8_t DisplayRowsRead = 5;
constexpr uint8_t ClockRead = 6;
constexpr uint8_t ClearingDate = 7;
constexpr uint8_t ClearingDateForProfile = 8;
constexpr uint8_t PulseOutputRead = 9;
constexpr uint8_t SchemeSave = 10;
constexpr uint8_t IndicatorWrite = 11;
constexpr uint8_t IndicatorRead = 12;
constexpr uint8_t CalibReference = 13;
constexpr uint8_t CurrentReference = 14;
constexpr uint8_t BlockWrite = 17;
constexpr uint8_t SingleWrite = 18;
constexpr uint8_t RatioSaveEnd = 19;
constexpr uint8_t RatioWrite = 20; // 20 to 23, one per ratio
constexpr uint8_t LinkRatios = 25;
constexpr uint8_t ReadRatios = 26;
constexpr uint8_t LinkScheme = 27;
constexpr uint8_t ReadScheme = 28;
constexpr uint8_t CalibValues = 29;
constexpr uint8_t CurrentLink = 30;
constexpr uint8_t CurrentStatus = 31;
constexpr uint8_t CurrentLimit = 32;
constexpr uint8_t CurrentWrite = 33;
constexpr uint8_t EnergyCounters = 34;
constexpr uint8_t Profile3min = 35;
constexpr uint8_t Profile30min = 36;
constexpr uint8_t CalibrationStore = 37;
constexpr uint8_t CurrentVariantRead = 38; // the configuration's read of the variant
constexpr int kCount = 39;
} // namespace kind

enum class Sender : uint8_t {
    None,        // not used
    Read,        // SendInquiry: function 3, counted
    ReadTun,     // SendInquiryTun: function 3, not counted
    Write06,     // SendInquiryWrite06
    Write16Long, // SendInquiryWrite16Long
    Write16,     // SendInquiryWrite16
    Read20,      // SendInquiryRead20
    Indicator,   // the external indicator's own frame
};

constexpr int kPerUse = -1; // a field the handler fills before each use

struct RequestKind {
    Sender sender = Sender::None;
    int start = kPerUse;        // first register
    int count = kPerUse;        // registers
    int answerLength = kPerUse; // bytes of the whole answer, CRC included
};

// The row of a kind; kinds without one get an empty row.
const RequestKind& KindRow(uint8_t kind);
// Sets the record's Kind and the fields its row fixes (start, count, answer length).
void Prepare(TInquiry& q, uint8_t kind);
// A record prepared for `kind` and nothing else.
TInquiry Prepared(uint8_t kind);
// Sends a record the calibration sequence queued: a write with the sender of its kind, any
// other request as a function-3 read by SendInquiryTun (not counted, no auto poll).
bool SendQueued(ModbusMaster& master, const TInquiry& q, ReplyHandler onReply);
using SenderFunction = bool (ModbusMaster::*)(TInquiry, ReplyHandler);
// The master's sender the kind's row names; nullptr for the indicator's own frames and for
// kinds without a row.
SenderFunction SenderOf(uint8_t kind);
// Whether the kind's sender writes (functions 6 and 16).
bool IsWriteKind(uint8_t kind);
