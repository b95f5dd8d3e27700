#pragma once
// The protocol tests' line without a window: a master with a short time-out on an
// in-process simulator, and how one exchange through it ended.
#include "Simulator.h"
#include "port/Inquiry.h"
#include "port/ModbusMaster.h"

#include <QList>
#include <QTest>
#include <functional>
#include <memory>
#include <span>

// The bytes of `b` from `at` on, with their length.
inline std::span<const uint8_t> bytesOf(const QByteArray& b, int at = 0) {
    return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size())).subspan(size_t(at));
}
// The data of a function-3 answer frame: behind address, function and byte count, before the CRC.
inline std::span<const uint8_t> answerData(const QByteArray& frame) {
    return bytesOf(frame, 3).first(size_t(frame.size()) - 5);
}

// How one exchange through the master ended.
struct Outcome {
    bool ended = false;
    bool timedOut = false;
    int crcErrors = 0;
    int exception = -1;
    QByteArray answer;
};

// A simulator on a fresh pseudo-terminal with its values held still (no drift); the test
// program ends at once when no terminal can be made.
inline std::unique_ptr<sim::Simulator> StillSim() {
    auto s = std::make_unique<sim::Simulator>();
    QString error;
    if (!s->start(&error)) qFatal("no pseudo-terminal: %s", qPrintable(error));
    s->device().setDrift(false);
    return s;
}

// A master on the simulator's terminal; the senders that take the settings page's address
// get 1.
inline std::unique_ptr<ModbusMaster> MasterOn(const sim::Simulator& s, int timeoutMs) {
    const QString device = s.devicePath();
    auto m = std::make_unique<ModbusMaster>([device](int) { return device; });
    m->setAnswerTimeout(timeoutMs);
    return m;
}

// `send` puts the request out with the reply handler it is given; then waits up to 5 s for
// the exchange to end.
inline Outcome Exchange(ModbusMaster& m, const std::function<bool(ReplyHandler)>& send) {
    Outcome o;
    QList<QMetaObject::Connection> c;
    c << QObject::connect(&m, &ModbusMaster::exceptionAnswer, [&](uint8_t, uint8_t code) { o.exception = code; });
    c << QObject::connect(&m, &ModbusMaster::timedOut, [&] { o.timedOut = true; });
    c << QObject::connect(&m, &ModbusMaster::crcError, [&] { ++o.crcErrors; });
    c << QObject::connect(&m, &ModbusMaster::exchangeEnded, [&] { o.ended = true; });
    const ReplyHandler replied = [&o](const ModbusReply& r) {
        if (r.answered()) o.answer = r.frame;
    };
    if (send(replied)) o.ended = QTest::qWaitFor([&] { return o.ended; }, 5000);
    for (const auto& k : c) QObject::disconnect(k);
    return o;
}

// Function 3 at address 1: `count` registers from `start`.
inline Outcome ReadRegisters(ModbusMaster& m, uint16_t start, uint16_t count) {
    TInquiry q;
    q.Address = 1;
    q.StartRegister = start;
    q.RegisterCount = count;
    q.AnswerLength = uint16_t(5 + 2 * count);
    return Exchange(m, [&](ReplyHandler h) { return m.SendInquiry(q, std::move(h)); });
}
