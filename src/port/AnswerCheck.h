#pragma once
// What a complete answer is, judged against the request it answers: one pure check, so
// every rule can be tested with rows of bytes.
#include <cstdint>
#include <span>

enum class AnswerOutcome {
    CrcError,       // the CRC over the frame's own length is not 0
    ForeignAddress, // a correct frame from another address: no answer to this request
    Mismatch,       // a correct frame whose function, byte count or echo does not fit the request
    Exception,      // the request's function with bit 7 set: the device refused the request
    Normal,         // an answer for the decoder of the request's kind
};

// How many bytes the awaited answer has: `expected`, unless the unread bytes already show
// an exception answer (at least 5 of them, function byte = the request's function with bit
// 7 set), which has 5. `functionByte` is -1 while there is none.
int AnswerLengthNeeded(int expected, int unread, int functionByte, uint8_t requestFunction);

// `answer` holds every byte read; the frame is its first AnswerLengthNeeded bytes (for a
// read, the length its byte count gives) and whatever follows it is not part of the answer.
AnswerOutcome CheckAnswer(std::span<const uint8_t> request, std::span<const uint8_t> answer,
                          int expected);

const char* OutcomeName(AnswerOutcome outcome);
