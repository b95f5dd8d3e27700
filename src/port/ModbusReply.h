#pragma once
// The outcome of one request, handed to the one who sent it: the answer's bytes, the
// device's refusal with its code, no answer within the time-out, or a port that could not
// take the request when its turn came.
#include <QByteArray>
#include <cstdint>
#include <functional>

enum class ReplyStatus { Answered, Exception, NoAnswer, PortFailed };

struct ModbusReply {
    uint8_t kind = 0; // the request's kind, as it was sent
    ReplyStatus status = ReplyStatus::NoAnswer;
    // Answered: the whole answer, CRC included, of the length the request expected.
    // Exception: the five bytes of the refusal.
    QByteArray frame;
    uint8_t exceptionCode = 0; // Exception only
    int crcErrors = 0;         // frames with a wrong CRC received while it was awaited

    bool answered() const { return status == ReplyStatus::Answered; }
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(frame.constData()); }
    // The data of a function-3 answer, behind address, function code and byte count.
    const uint8_t* data() const { return bytes() + kDataOffset; }
    int dataLength() const { return frame.size() > kDataOffset + 2 ? int(frame.size()) - kDataOffset - 2 : 0; }

    static constexpr int kDataOffset = 3;
};

// Called once for every request the master accepted, with its outcome; never for a request
// the master gave up (AbandonExchange) nor for one whose send returned false.
using ReplyHandler = std::function<void(const ModbusReply&)>;

// A handler that takes the answer and leaves the other outcomes to the line's signals.
template <class F> ReplyHandler OnAnswer(F f) {
    return [f = std::move(f)](const ModbusReply& r) {
        if (r.answered()) f(r);
    };
}
