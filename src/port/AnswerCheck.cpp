#include "port/AnswerCheck.h"

#include "port/Crc16.h"

AnswerOutcome CheckAnswer(std::span<const uint8_t> request, std::span<const uint8_t> answer) {
    if (answer.size() < 2 || Crc16(answer.data(), int(answer.size())) != 0)
        return AnswerOutcome::CrcError;
    if (request.empty() || answer[0] != request[0]) return AnswerOutcome::ForeignAddress;
    if (answer[1] >= 0x81) return AnswerOutcome::Exception;
    return AnswerOutcome::Normal;
}

int AnswerLengthNeeded(int expected, int unread, int functionByte) {
    return unread > 4 && functionByte >= 0x80 ? 5 : expected;
}

const char* OutcomeName(AnswerOutcome outcome) {
    switch (outcome) {
    case AnswerOutcome::CrcError: return "CRC error";
    case AnswerOutcome::ForeignAddress: return "foreign address";
    case AnswerOutcome::Exception: return "exception";
    case AnswerOutcome::Normal: return "answer";
    }
    return "?";
}
