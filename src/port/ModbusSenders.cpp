// The master's senders: each builds its request's frame with the CRC and hands it to the
// line (ModbusMaster.cpp) for its owner (ModbusOwners.cpp).
#include "port/ModbusMaster.h"

#include "platform/Conversions.h"
#include "port/Frames.h"
#include "port/MbtcpLink.h"

#include <array>
#include <utility>

namespace {
// Room for the longest request: a function-16 write of 127 registers is 263 bytes.
using RequestBuffer = std::array<uint8_t, 300>;

// Copies the first `length` bytes into an array of its own, so the request no longer depends on
// the stack buffer once it waits in the queue.
QByteArray built(const RequestBuffer& buffer, int length) {
    return QByteArray(reinterpret_cast<const char*>(buffer.data()), length);
}
} // namespace

// While the line is busy, lastKind names the exchange in flight, and the overdue and replacement
// logs report it. A request that will only wait must not rename that exchange.
void ModbusMaster::nameRequest(uint8_t kind) {
    if (!lineBusy()) lastKind = kind;
}

namespace {
// Called when BuildRead03 returned 0, meaning the register count is outside
// 1..kMaxRead03Registers; it throws before anything is submitted.
void refuseRead(const TInquiry& q) {
    throw EError(QStringLiteral("Чтение %1 регистров одним запросом невозможно (от 1 до %2)")
                     .arg(q.RegisterCount)
                     .arg(kMaxRead03Registers));
}
} // namespace

// The fifth Request field is true here and false in every other sender; apart from that, this
// request is built exactly like SendInquiryTun's.
bool ModbusMaster::SendInquiry(TInquiry q, ReplyHandler onReply) {
    nameRequest(q.Kind);
    RequestBuffer tx{};
    const int length = BuildRead03(tx.data(), uint8_t(q.Address), q);
    if (length == 0) refuseRead(q);
    return submit({built(tx, length), q.Kind, q.AnswerLength, q.AnswerWait, true, std::move(onReply)});
}

bool ModbusMaster::SendInquiryTun(TInquiry q, ReplyHandler onReply) {
    nameRequest(q.Kind);
    RequestBuffer tx{};
    const int length = BuildRead03(tx.data(), uint8_t(q.Address), q);
    if (length == 0) refuseRead(q);
    return submit({built(tx, length), q.Kind, q.AnswerLength, q.AnswerWait, false, std::move(onReply)});
}

// The answer length is fixed at 8 because a function-6 answer echoes address, function, register
// and value, plus the 2-byte CRC.
bool ModbusMaster::SendInquiryWrite06(TInquiry q, ReplyHandler onReply) {
    nameRequest(q.Kind);
    RequestBuffer tx{};
    const int length = BuildWrite06(tx.data(), uint8_t(q.Address), q);
    return submit({built(tx, length), q.Kind, 8, q.AnswerWait, false, std::move(onReply)});
}

// A function-16 answer is address, function, start register (2), register count (2) and CRC (2),
// so 8 bytes whatever the count written.
bool ModbusMaster::SendInquiryWrite16Long(TInquiry q, ReplyHandler onReply) {
    nameRequest(q.Kind);
    RequestBuffer tx{};
    const int length = BuildWrite16Long(tx.data(), uint8_t(q.Address), q);
    return submit({built(tx, length), q.Kind, 8, q.AnswerWait, false, std::move(onReply)});
}

bool ModbusMaster::SendInquiryWrite16(TInquiry q, ReplyHandler onReply) {
    nameRequest(q.Kind);
    RequestBuffer tx{};
    const int length = BuildWrite16(tx.data(), uint8_t(q.Address), q);
    // A length of 0 means more registers than kMaxWrite16Registers; the throw comes before submit,
    // so no request is queued.
    if (length == 0)
        throw EError(QStringLiteral("Запись %1 регистров одним запросом невозможна (не более %2)")
                         .arg(q.RegisterCount)
                         .arg(kMaxWrite16Registers));
    return submit({built(tx, length), q.Kind, 8, q.AnswerWait, false, std::move(onReply)});
}

bool ModbusMaster::SendInquiryRead20(TInquiry q, ReplyHandler onReply) {
    nameRequest(q.Kind);
    RequestBuffer tx{};
    const int length = BuildRead20(tx.data(), uint8_t(q.Address), q);
    Request r{built(tx, length), q.Kind, q.AnswerLength, q.AnswerWait, false, std::move(onReply)};
    // A patient request makes overdueAt return -1, so another owner's waiting request never takes
    // the line from it before its own time-out.
    r.patient = true;
    return submit(std::move(r));
}

bool ModbusMaster::SendIndicatorFrame(uint8_t kind, const uint8_t* frame, int length, int answerLength,
                                      ReplyHandler onReply) {
    // A Modbus TCP gateway carries no frame without a Modbus function: said, never timed out.
    if (const QString refusal = ModbusTcpRefusal(*comPort, NotModbus::IndicatorFrames); !refusal.isEmpty())
        throw EError(refusal);
    nameRequest(kind);
    Request r{bytes(frame, length), kind, answerLength, 0, false, std::move(onReply)};
    r.patient = true;
    return submit(std::move(r));
}

// Calls no nameRequest: the frame goes out under the kind of the last named request, with answer
// wait 0.
bool ModbusMaster::SendFrame(const uint8_t* frame, int length, int answerLength, ReplyHandler onReply) {
    return submit({bytes(frame, length), lastKind, answerLength, 0, false, std::move(onReply)});
}
