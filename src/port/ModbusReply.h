#pragma once
// The outcome of one request, handed to the one who sent it: the answer's bytes, the
// device's refusal with its code, no answer within the time-out, a port that could not
// take the request when its turn came, or the request given up (its owner dropped it or sent
// another in its place, or the line was given up) before its answer came.
#include <QByteArray>
#include <cstdint>
#include <functional>
#include <span>

enum class ReplyStatus { Answered, Exception, NoAnswer, PortFailed, Abandoned };

struct ModbusReply {
    uint8_t kind = 0; // the request's kind, as it was sent
    ReplyStatus status = ReplyStatus::NoAnswer;
    // Answered: the whole answer, CRC included, of the length the request expected.
    // Exception: the five bytes of the refusal.
    QByteArray frame;
    uint8_t exceptionCode = 0; // Exception only
    int crcErrors = 0;         // frames with a wrong CRC received while it was awaited

    bool answered() const { return status == ReplyStatus::Answered; }
    // Given up by its own side: no outcome of the device or the line, nothing to report.
    bool abandoned() const { return status == ReplyStatus::Abandoned; }
    // The whole frame, with its length.
    std::span<const uint8_t> bytes() const {
        return {reinterpret_cast<const uint8_t*>(frame.constData()), size_t(frame.size())};
    }
    // The data of a function-3 answer, behind address, function code and byte count, and
    // before the CRC; empty for a frame too short to hold any.
    std::span<const uint8_t> data() const {
        return frame.size() > kDataOffset + 2 ? bytes().subspan(kDataOffset, size_t(frame.size()) - kDataOffset - 2)
                                              : std::span<const uint8_t>{};
    }
    int dataLength() const { return int(data().size()); }

    static constexpr int kDataOffset = 3;
};

// Called once for every request the master accepted, with its outcome (Abandoned for one
// given up); never for one whose send returned false.
using ReplyHandler = std::function<void(const ModbusReply&)>;

// A handler that takes the answer and leaves the other outcomes to the line's signals.
template <class F> ReplyHandler OnAnswer(F f) {
    return [f = std::move(f)](const ModbusReply& r) {
        if (r.answered()) f(r);
    };
}
