/*
 * Steps through saving the scheme and ratios. start selects the Scheme step, request builds the
 * inquiry for the present step, and take advances on each answered reply: Scheme, then Ratio four
 * times, then Store, then Done. A refused or unanswered reply ends the save as Failed.
 */
#include "device/RatioSave.h"

#include "device/Registers.h"
#include "device/RequestKinds.h"
#include "platform/FloatBits.h"

void RatioSave::start(uint16_t a, uint16_t schemeWord) {
    address = a;
    scheme = schemeWord;
    ratioIndex = 0;
    failed = ModbusReply{};
    current = Step::Scheme;
}

TInquiry RatioSave::request(float ratioValue) const {
    TInquiry q;
    q.Address = address;
    switch (current) {
    case Step::Scheme:
        Prepare(q, kind::SchemeSave);
        q.WordValue = scheme;
        q.AnswerWait = kStoreWaitMs;
        break;
    case Step::Ratio:
        // The four ratios use four consecutive request kinds, from RatioWrite + 0 to RatioWrite +
        // 3.
        Prepare(q, uint8_t(kind::RatioWrite + ratioIndex));
        // The float is sent as its 32-bit pattern.
        q.LongValue = FloatBits(ratioValue);
        break;
    case Step::Store:
        Prepare(q, kind::RatioSaveEnd);
        q.WordValue = 0;
        q.AnswerWait = kStoreWaitMs;
        break;
    // Idle, Done and Failed give an inquiry holding only the address.
    default:
        break;
    }
    return q;
}

RatioSave::Step RatioSave::take(const ModbusReply& reply) {
    // A request given up ends nothing: whoever gave it up stops or sends again.
    if (!running() || reply.abandoned()) return current;
    if (!reply.answered()) {
        failed = reply;
        return current = Step::Failed;
    }
    switch (current) {
    case Step::Scheme:
        ratioIndex = 0;
        return current = Step::Ratio;
    case Step::Ratio:
        // The fourth answered ratio raises the index to 4 and moves on to the store.
        if (++ratioIndex < kRatios) return current;
        return current = Step::Store;
    case Step::Store:
        return current = Step::Done;
    default:
        return current;
    }
}
