#pragma once
// What a complete answer is, judged against the request it answers: one pure check, so
// every rule can be tested with rows of bytes.
#include <cstdint>
#include <span>

enum class AnswerOutcome {
    CrcError,       // the CRC over the whole answer is not 0 (also: fewer than 2 bytes)
    ForeignAddress, // a correct frame from another address: no answer to this request
    Exception,      // the function byte is 0x81 or more: the device refused the request
    Normal,         // an answer for the decoder of the request's kind
};

AnswerOutcome CheckAnswer(std::span<const uint8_t> request, std::span<const uint8_t> answer);

// How many bytes the awaited answer needs before it is read: `expected`, unless the unread
// bytes already show an exception answer (more than 4 of them, function byte with bit 7
// set), which is complete at 5.
int AnswerLengthNeeded(int expected, int unread, int functionByte);

const char* OutcomeName(AnswerOutcome outcome);
