#pragma once
// One request to the transducer, filled by a page handler and handed to a sender by value.
#include <cstdint>

struct TInquiry {
    uint16_t Address = 0;       // device address; only the low byte goes into a frame
    uint16_t StartRegister = 0; // functions 3, 6, 16
    uint16_t RegisterCount = 0; // functions 3, 16
    uint16_t FileNumber = 0;    // function 20: selects the profile
    uint16_t ProfileBase = 0;   // work field of the 30-minute profile reader; never sent
    uint16_t ProfileIndex = 0;  // work field of the 30-minute profile reader; never sent
    uint16_t RecordNumber = 0;  // function 20, second word
    uint16_t RecordLength = 0;  // function 20: the third word is RecordLength * 8
    uint16_t AnswerLength = 0;  // bytes of the whole answer, CRC included (functions 3, 20)
    uint16_t WordValue = 0;     // function 6 value
    uint32_t LongValue = 0;     // two-register function 16: an integer or float bits
    const uint16_t* Values = nullptr; // N-register function 16; owned by the caller
    uint16_t AnswerWait = 0;    // ms to wait for this request's answer; 0: the master's time-out
    uint8_t Kind = 0;           // InquiryKind: names the request in its reply and the log
};
