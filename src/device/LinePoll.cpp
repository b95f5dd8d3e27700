#include "device/LinePoll.h"

#include "device/MainParamRead.h"
#include "device/RegisterData.h"
#include "device/Registers.h"
#include "device/RequestKinds.h"
#include "platform/TComPort.h"
#include "port/Inquiry.h"
#include "port/LineTiming.h"
#include "port/ModbusMaster.h"

#include <QDateTime>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace {
constexpr int kRequestBytes = 8;
constexpr int kIdentityRegisters = 10;
constexpr int kIdentityAnswerBytes = 5 + 2 * kIdentityRegisters;
constexpr int kValuesAnswerBytes = 5 + 2 * reg::MeasuredCount;
constexpr int kEnergyAnswerBytes = 5 + 4 * 4;
constexpr int kSlowestBaud = 1200;
// Sharing a master: how soon the poll looks at a busy line again when no end of an exchange
// brought it back (a request given up ends without one).
constexpr int kLineRecheckMs = 100;
} // namespace

int LinePoll::AnswerTimeoutMs(int baud, int parity, int answerBytes, int marginMs) {
    const bool odd = parity != 0;
    const double wire = (kRequestBytes + answerBytes) * CharMs(baud, odd) + SilenceMs(baud, odd);
    return int(std::ceil(wire)) + std::max(0, marginMs);
}

LinePoll::LinePoll(QString device, QObject* parent)
    : QObject(parent), deviceName(std::move(device)),
      master(std::make_unique<ModbusMaster>([this](int) { return deviceName; })), via(master.get()) {
    pause.setSingleShot(true);
    pause.setTimerType(Qt::PreciseTimer);
    connect(&pause, &QTimer::timeout, this, &LinePoll::sendNext);
    connect(master.get(), &ModbusMaster::portFailed, this, [this] {
        if (!active) return;
        const QString reason = master->Port().lastErrorText();
        halt();
        emit failed(reason);
    });
}

LinePoll::LinePoll(ModbusMaster& shared, QObject* parent)
    : QObject(parent), via(&shared),
      owner(std::make_unique<RequestOwner>(shared, RequestOwner::Background{})) {
    pause.setSingleShot(true);
    pause.setTimerType(Qt::PreciseTimer);
    connect(&pause, &QTimer::timeout, this, &LinePoll::sendNext);
    connect(&shared, &ModbusMaster::portFailed, this, &LinePoll::portFailed);
    // Any answer on the line, the pages' too, is followed by the line's silence.
    connect(&shared, &ModbusMaster::answerAccepted, this, [this] { quietSince.start(); });
    // The line is free again once the exchange and the requests waiting behind it are done.
    connect(&shared, &ModbusMaster::exchangeEnded, this, [this] {
        if (active && waitingForLine && !holding) pause.start(0);
    });
}

LinePoll::~LinePoll() = default;

void LinePoll::portFailed(PortFailure where) {
    // A port that cannot take a request or whose device went away ends the poll, whoever's
    // request found it out; a failed read or flush leaves the port as it was.
    if (!active || (where != PortFailure::Send && where != PortFailure::Lost)) return;
    const QString reason = via->Port().lastErrorText();
    halt();
    emit failed(reason);
}

void LinePoll::setHeld(bool on) {
    if (!owner || holding == on) return;
    holding = on;
    if (!on && active && !pause.isActive() && !owner->pending()) pause.start(0);
}

bool LinePoll::lineBusy() const {
    // The information stream takes everything the line brings: no request goes out under it.
    return via->AwaitingAnswer() || via->waitingRequests() > 0 || via->InfoChannelMode();
}

bool LinePoll::start(const Plan& plan) {
    if (active) return false;
    if (plan.addresses.isEmpty()) {
        emit failed(QStringLiteral("нет адресов"));
        return false;
    }
    current = plan;
    line.clear();
    for (int a : plan.addresses) {
        LineDevice d;
        d.address = a;
        line << d;
    }
    index = 0;
    roundsDone = 0;
    roundStarted = false;
    step = Step::Values;
    energyDue = false;
    quietSince.invalidate();
    waitingForLine = false;
    TComPort& port = via->Port();
    if (!owner) {
        port.setBaud(plan.baud);
        port.setParity(plan.parity);
        if (!port.open()) {
            emit failed(port.lastErrorText());
            return false;
        }
    }
    gateway = !port.setsLine();
    active = true;
    // From the event loop: a failure of the first request is no failure to open the port.
    pause.start(0);
    return true;
}

int LinePoll::waitBaud() const { return gateway ? kSlowestBaud : current.baud; }
int LinePoll::waitParity() const { return gateway ? 1 : current.parity; }
int LinePoll::silenceMs() const {
    return gateway ? 0 : int(std::ceil(SilenceMs(current.baud, current.parity != 0)));
}

void LinePoll::stop() {
    if (active) halt();
}

void LinePoll::halt() {
    active = false;
    waitingForLine = false;
    pause.stop();
    if (owner) {
        owner->drop();
        return;
    }
    master->AbandonExchange();
    master->Port().close();
}

void LinePoll::sendNext() {
    if (!active) return;
    if (owner) {
        if (holding) return; // released by setHeld
        // Another's request on the line or waiting for it goes first; the end of its
        // exchange brings the poll back, and a request given up without an end after a while.
        waitingForLine = lineBusy();
        if (waitingForLine) {
            pause.start(kLineRecheckMs);
            return;
        }
        // The line's speed and parity are the window's port's, and may have changed.
        const TComPort& port = via->Port();
        current.baud = port.baud();
        current.parity = port.parity();
        gateway = !port.setsLine();
    }
    if (!roundStarted) {
        roundStarted = true;
        roundClock.start();
    }
    // Devices left out this round are passed over without a word on the line.
    while (index < line.size() && line[index].skipLeft > 0) {
        --line[index].skipLeft;
        emit deviceRead(index++);
        if (!active) return;
    }
    if (index >= line.size()) {
        ++roundsDone;
        index = 0;
        roundStarted = false;
        emit roundEnded(roundsDone);
        if (!active) return;
        const qint64 rest = current.periodMs - roundClock.elapsed();
        if (rest > 0) {
            pause.start(int(rest));
            return;
        }
        roundStarted = true;
        roundClock.start();
        // The new round passes over its left-out devices too.
        return sendNext();
    }
    // After an answer the line keeps its silence; after a time-out it has been silent.
    if (quietSince.isValid() && !gateway) {
        const double silence = SilenceMs(current.baud, current.parity != 0);
        const double since = double(quietSince.nsecsElapsed()) / 1e6;
        if (since < silence) {
            pause.start(int(std::ceil(silence - since)));
            return;
        }
    }
    LineDevice& d = line[index];
    const bool unknown = (d.version < 0 && d.type < 0 && d.identityException == 0) || d.identifyAgain;
    step = energyDue ? Step::Energy : unknown ? Step::Identity : Step::Values;
    energyDue = false;
    TInquiry q;
    q.Address = uint16_t(d.address);
    if (step == Step::Identity) {
        q.Kind = kind::MainParamBlock;
        q.StartRegister = reg::MainParams;
        q.RegisterCount = kIdentityRegisters;
        q.AnswerLength = kIdentityAnswerBytes;
    } else {
        Prepare(q, step == Step::Energy ? kind::EnergyCounters : kind::MeasuredValues);
    }
    const int answerBytes = step == Step::Identity ? kIdentityAnswerBytes
                            : step == Step::Energy ? kEnergyAnswerBytes
                                                   : kValuesAnswerBytes;
    const int timeout = AnswerTimeoutMs(waitBaud(), waitParity(), answerBytes, current.marginMs);
    // A shared master may outlive the poll with its request on the line.
    const ReplyHandler handler = [this, alive = QPointer<LinePoll>(this)](const ModbusReply& r) {
        if (alive && active) take(r);
    };
    bool sent = false;
    if (owner) {
        // The window's time-out stays the pages'; this request waits for its own. It is
        // not counted in the pages' statistics, nor arms their auto poll.
        q.AnswerWait = uint16_t(std::min(timeout, 65535));
        sent = owner->send(&ModbusMaster::SendInquiryTun, q, handler);
    } else {
        master->setAnswerTimeout(timeout);
        sent = master->SendInquiry(q, handler);
    }
    // A port that cannot take the request ends the poll, through portFailed or here.
    if (!sent && active) {
        const QString reason = via->Port().lastErrorText();
        halt();
        emit failed(reason);
    }
}

void LinePoll::take(const ModbusReply& r) {
    LineDevice& d = line[index];
    if (r.status == ReplyStatus::PortFailed) return; // portFailed ends the poll
    if (r.abandoned()) return;                        // the poll was stopped
    emit replied(index, r.status, r.crcErrors);
    if (!active) return;
    const bool answered = r.status == ReplyStatus::Answered || r.status == ReplyStatus::Exception;
    if (!answered) {
        // A device that comes back may be another one at the same address.
        if (current.identifyAgain && (d.version >= 0 || d.type >= 0)) d.identifyAgain = true;
        d.last = LineExchange::NoAnswer;
        d.reading.reset();
        ++d.silentRounds;
        d.skipLeft = current.skipRounds;
        return next(false);
    }
    d.silentRounds = 0;
    d.skipLeft = 0;
    d.answeredAt = QDateTime::currentDateTime();
    if (step == Step::Identity) {
        d.identifyAgain = false;
        if (r.status == ReplyStatus::Exception) {
            d.identityException = r.exceptionCode;
        } else if (const auto params = DecodeMainParams(r.data())) {
            d.version = params->programVersion;
            d.type = params->deviceType;
            d.deviceNumber = params->deviceNumber;
        }
        // The values next, after the line's silence.
        quietSince.start();
        pause.start(silenceMs());
        return;
    }
    if (step == Step::Energy) {
        d.energy.reset();
        if (r.status == ReplyStatus::Answered && r.dataLength() >= 16) {
            std::array<float, 4> counters{};
            for (size_t i = 0; i < counters.size(); ++i) {
                bool noInfo = false;
                counters[i] = RegisterFloat(r.data(), int(i), noInfo);
            }
            d.energy = counters;
            d.energyAt = QDateTime::currentDateTime();
        }
        return next(true);
    }
    if (r.status == ReplyStatus::Exception) {
        d.last = LineExchange::Exception;
        d.exceptionCode = r.exceptionCode;
        d.reading.reset();
    } else {
        d.last = LineExchange::Answered;
        d.exceptionCode = 0;
        d.reading = DecodeMeasured(r.data());
        // The counters every energyEvery rounds, from the first on, after the line's silence.
        if (current.energyEvery > 0 && roundsDone % current.energyEvery == 0) {
            energyDue = true;
            quietSince.start();
            pause.start(silenceMs());
            return;
        }
    }
    next(true);
}

void LinePoll::next(bool answered) {
    if (answered)
        quietSince.start();
    else
        quietSince.invalidate();
    emit deviceRead(index++);
    if (!active) return;
    // Never from within the master's reply: the next request goes out from the event loop,
    // after the line's silence when the device answered.
    pause.start(answered ? silenceMs() : 0);
}
