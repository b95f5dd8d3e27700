#include "port/AnswerCheck.h"

#include "port/Crc16.h"

#include <algorithm>

namespace {
constexpr int kExceptionLength = 5;

bool sameBytes(std::span<const uint8_t> a, std::span<const uint8_t> b, size_t from, size_t to) {
    return a.size() >= to && b.size() >= to && std::equal(a.begin() + from, a.begin() + to, b.begin() + from);
}

// Whether a correct frame with the request's address and function is the answer to it.
bool fits(std::span<const uint8_t> rq, std::span<const uint8_t> frame) {
    switch (rq[1]) {
    case 0x03: // the byte count of the registers asked for, and exactly that many bytes
        return rq.size() >= 6 && frame.size() >= 3 && frame[2] == uint8_t(2 * (rq[4] << 8 | rq[5])) &&
               frame.size() == size_t(5 + frame[2]);
    case 0x06: // the echo of the request
        return sameBytes(rq, frame, 2, 6);
    case 0x10: // the start register and the count of the request
        return sameBytes(rq, frame, 2, 6);
    default:
        return true;
    }
}
} // namespace

int AnswerLengthNeeded(int expected, int unread, int functionByte, uint8_t requestFunction) {
    const bool exception = functionByte >= 0 && uint8_t(functionByte) == (requestFunction | 0x80);
    return unread >= kExceptionLength && exception ? kExceptionLength : expected;
}

AnswerOutcome CheckAnswer(std::span<const uint8_t> request, std::span<const uint8_t> answer,
                          int expected) {
    if (request.size() < 2 || answer.size() < 2) return AnswerOutcome::CrcError;
    const uint8_t function = request[1];
    int length = AnswerLengthNeeded(expected, int(answer.size()), answer[1], function);
    // A read's answer says its own length: a frame with another byte count is whole, and
    // then found not to fit, rather than cut.
    if (function == 0x03 && answer[1] == 0x03 && answer.size() >= 3) length = 5 + answer[2];
    if (length < 4 || int(answer.size()) < length) return AnswerOutcome::CrcError;
    const auto frame = answer.first(size_t(length));
    if (Crc16(frame.data(), length) != 0) return AnswerOutcome::CrcError;
    // The indicator's own frames carry 0 in the function's place; their answers have the
    // indicator's address and that 0 as well (0x80 when refused), and no more is checked.
    if (frame[0] != request[0]) return AnswerOutcome::ForeignAddress;
    if (frame[1] == (function | 0x80)) return AnswerOutcome::Exception;
    if (frame[1] != function || !fits(request, frame)) return AnswerOutcome::Mismatch;
    return AnswerOutcome::Normal;
}

const char* OutcomeName(AnswerOutcome outcome) {
    switch (outcome) {
    case AnswerOutcome::CrcError: return "CRC error";
    case AnswerOutcome::ForeignAddress: return "foreign address";
    case AnswerOutcome::Mismatch: return "does not fit the request";
    case AnswerOutcome::Exception: return "exception";
    case AnswerOutcome::Normal: return "answer";
    }
    return "?";
}
