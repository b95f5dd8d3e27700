#include "port/ModbusMaster.h"

#include "platform/TComPort.h"
#include "platform/TTimer.h"
#include "port/AnswerCheck.h"
#include "port/Crc16.h"
#include "port/LineTiming.h"
#include "port/ModbusLog.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <utility>

ModbusMaster::ModbusMaster(std::function<QString(int)> resolver, QObject* parent)
    : QObject(parent) {
    setObjectName(QStringLiteral("ModbusMaster"));
    comPort = new TComPort(std::move(resolver), this);
    TimerWaitAnsw = new TTimer(this, kAnswerTimeoutMs);
    TimerWaitAnsw->setObjectName(QStringLiteral("TimerWaitAnsw"));
    connect(TimerWaitAnsw, &TTimer::timeout, this, &ModbusMaster::TimerWaitAnswTimer);
    connect(comPort, &TComPort::triggerAvail, this, &ModbusMaster::ComPortTriggerAvail);
    connect(comPort, &TComPort::deviceLost, this, &ModbusMaster::portLost);
    connect(comPort, &TComPort::opened, this, &ModbusMaster::portOpened);
    // What a gateway delivered on connecting, before the request went out, is no answer.
    connect(comPort, &TComPort::inputDropped, this, &ModbusMaster::frameIgnored);
    silenceTimer.setSingleShot(true);
    silenceTimer.setTimerType(Qt::PreciseTimer);
    connect(&silenceTimer, &QTimer::timeout, this, &ModbusMaster::sendWaiting);
    overdueTimer.setSingleShot(true);
    connect(&overdueTimer, &QTimer::timeout, this, [this] { runGuarded([this] { endOverdueExchange(); }); });
}

void ModbusMaster::portLost() {
    const bool closed = comPort->failure() == TComPort::Failure::Closed ||
                        comPort->failure() == TComPort::Failure::ClosedMidAnswer;
    if (closed && !AwaitingAnswer() && !infoMode) {
        // A gateway closes a connection that has been idle a while: nothing was lost, and
        // the next request connects again.
        qCDebug(lcModbus) << "the gateway of port" << comPort->portNumber() << "closed the idle connection";
        return;
    }
    // The information stream's listener tries a gateway again and again: its loss is said
    // once until a connection is made.
    if (infoMode && !AwaitingAnswer() && infoLossReported) {
        qCDebug(lcModbus) << "port" << comPort->portNumber() << "still cannot be used";
        return;
    }
    if (infoMode) infoLossReported = true;
    // The loss ends the exchange awaited, whoever's it is; with none it is the line's own.
    const bool background = AwaitingAnswer() && inFlightBackground;
    if (comPort->setsLine()) qCWarning(lcModbus) << "the device of port" << comPort->portNumber() << "went away";
    else qCDebug(lcModbus) << "the connection of port" << comPort->portNumber() << "failed";
    // No answer can come now: the exchange ends at once, as by its time-out, yet no
    // missing answer is counted; the failure is told next.
    if (AwaitingAnswer()) endUnanswered(true);
    toldBackground = background;
    emit portFailed(PortFailure::Lost);
}

void ModbusMaster::portOpened() {
    infoLossReported = false;
    // The request went out only now: its answer is awaited from here.
    if (!answerTimerDeferred) return;
    answerTimerDeferred = false;
    if (!AwaitingAnswer()) return;
    sentAt = QDateTime::currentMSecsSinceEpoch();
    TimerWaitAnsw->setEnabled(true);
}

void ModbusMaster::setAnswerTimeout(int ms) {
    timeoutMs = ms;
    // Through Modbus TCP a request waits no longer than this for the answer before it.
    comPort->setTransactionLimit(ms);
    TimerWaitAnsw->setInterval(ms);
}

void ModbusMaster::setAnswerWait(int ms) { TimerWaitAnsw->setInterval(ms); }

int ModbusMaster::answerWait() const { return TimerWaitAnsw->interval(); }

bool ModbusMaster::answerTimerRunning() const { return TimerWaitAnsw->enabled(); }

bool ModbusMaster::ComPortFailed() {
    if (comPort->flushOutput()) return false;
    // A device loss this request found out is told once, as a loss, when the link says so.
    if (comPort->lossUntold()) {
        qCDebug(lcModbus) << "port" << comPort->portNumber() << "lost its device; the loss is told next";
        return true;
    }
    qCWarning(lcModbus) << "port" << comPort->portNumber() << "cannot be used";
    emit portFailed(PortFailure::Send);
    return true;
}

bool ModbusMaster::transmit(Request& request, bool keepTimeout) {
    // A replacement that cannot go out leaves the request it was to replace as it stood.
    const uint8_t replacedKind = lastKind;
    lastKind = request.kind;
    toldBackground = isBackground(request.owner);
    if (ComPortFailed()) {
        if (keepTimeout) lastKind = replacedKind;
        return false;
    }
    // A request replaced while its gateway connection is still being made never goes out.
    if (keepTimeout && comPort->opening()) comPort->dropPendingOutput();
    const auto* frame = reinterpret_cast<const uint8_t*>(request.frame.constData());
    const int length = int(request.frame.size());
    // Whatever arrived while no answer was awaited (a late answer, noise) is no answer to
    // this request; it goes before the request, so a fast answer cannot be lost with it.
    // Output is never discarded: a request handed over stays whole.
    comPort->flushInput();
    if (!comPort->write(frame, length)) {
        if (keepTimeout) lastKind = replacedKind;
        // A device found gone by this write is reported by its loss.
        if (comPort->deviceGone()) return false;
        qCWarning(lcModbus) << "port" << comPort->portNumber() << "refused the frame";
        emit portFailed(PortFailure::Send);
        return false;
    }
    std::copy_n(frame, std::min<int>(length, int(txFrame.size())), txFrame.begin());
    txLength = length;
    ++sendCount;
    expectedLength = uint16_t(request.answerLength);
    ReplyHandler replacedReply = std::exchange(inFlightReply, std::move(request.onReply));
    inFlightOwner = request.owner;
    inFlightBackground = toldBackground;
    inFlightCrcErrors = 0;
    // A replacing request keeps the time-out of the one it replaced, counted from its send,
    // unless it asks for a wait of its own (a store): that wait is counted from now.
    if (keepTimeout && TimerWaitAnsw->enabled()) {
        inFlightPatient = inFlightPatient || request.patient;
        if (request.waitMs > 0) {
            inFlightWaitMs = request.waitMs;
            TimerWaitAnsw->setInterval(request.waitMs);
        }
    } else {
        inFlightWaitMs = request.waitMs;
        inFlightPatient = request.patient;
        TimerWaitAnsw->setInterval(request.waitMs > 0 ? request.waitMs : timeoutMs);
        // A gateway's connection still being made holds the request: the answer's wait
        // begins when it goes out, and a connection that is not made ends the exchange as a
        // lost port.
        answerTimerDeferred = comPort->opening();
        TimerWaitAnsw->setEnabled(!answerTimerDeferred);
    }
    sentAt = QDateTime::currentMSecsSinceEpoch();
    exchangeState = ExchangeState::AwaitingAnswer;
    qCDebug(lcModbus, "sent kind %d: %s", lastKind, request.frame.toHex(' ').constData());
    lastExchangeLost = false;
    emit frameSent(request.frame);
    if (request.counted && !inFlightBackground) {
        ++stats.inquiries;
        emit inquiryCounted();
    }
    armOverdue();
    // The request this one took the place of has ended.
    if (keepTimeout) tellAbandoned(std::move(replacedReply), replacedKind);
    return true;
}

void ModbusMaster::reply(ReplyStatus status, uint8_t exceptionCode) {
    inFlightOwner = 0;
    overdueTimer.stop();
    ReplyHandler handler = std::exchange(inFlightReply, {});
    if (!handler) return;
    ModbusReply r;
    r.kind = lastKind;
    r.status = status;
    r.crcErrors = inFlightCrcErrors;
    if (status == ReplyStatus::Answered) r.frame = bytes(rxFrame.data(), expectedLength);
    if (status == ReplyStatus::Exception) r.frame = bytes(rxFrame.data(), 5);
    r.exceptionCode = exceptionCode;
    runGuarded([&] { handler(r); });
}

void ModbusMaster::sendWaiting() {
    // A handler or a slot may have put a request on the line already; the waiting ones
    // follow it. Never re-entered: a send that fails here fails those behind it too.
    if (sendingWaiting || waiting.empty() || AwaitingAnswer()) return;
    // After an answer the line keeps its silence before the next request; a gateway keeps
    // it itself.
    const double silence = comPort->setsLine() ? SilenceMs(comPort->baud(), comPort->parity() != 0) : 0.0;
    const double since = double(lineQuietSince.nsecsElapsed()) / 1e6;
    if (lineQuietSince.isValid() && since < silence) {
        if (!silenceTimer.isActive()) silenceTimer.start(int(std::ceil(silence - since)));
        return;
    }
    if (const qint64 now = QDateTime::currentMSecsSinceEpoch(); now < quietAfterMs) {
        if (!silenceTimer.isActive()) silenceTimer.start(int(quietAfterMs - now));
        return;
    }
    sendingWaiting = true;
    while (!waiting.empty() && !AwaitingAnswer()) {
        Request next = std::move(waiting.front());
        waiting.pop_front();
        if (transmit(next)) break;
        // The port could not take it, nor can it take those behind it.
        std::deque<Request> failed;
        failed.swap(waiting);
        failed.push_front(std::move(next));
        for (Request& r : failed) {
            if (!r.onReply) continue;
            ModbusReply outcome;
            outcome.kind = r.kind;
            outcome.status = ReplyStatus::PortFailed;
            runGuarded([&] { r.onReply(outcome); });
        }
    }
    sendingWaiting = false;
}

void ModbusMaster::FlushComPort() {
    if (comPort->deviceGone()) return;
    if (!comPort->flushInput()) {
        emit portFailed(PortFailure::Flush);
        return;
    }
    comPort->flushOutput();
}

void ModbusMaster::ComPortTriggerAvail(int count) {
    TimerWaitAnsw->setInterval(timeoutMs);
    if (infoMode) {
        infoChannelReception(count);
        return;
    }
    if (!AwaitingAnswer()) return;
    // An exception answer is complete at 5 bytes; the length the request expects stays, for
    // the answer that may follow a frame that is then dropped.
    const int needed = AnswerLengthNeeded(expectedLength, count, comPort->peek(1), txFrame[1]);
    if (comPort->inBuffer() < needed) return;

    // Everything unread, up to the buffer's size, never less than the decoder will read.
    const int wanted = std::min<int>(std::max<int>(comPort->inBuffer(), needed), int(rxFrame.size()));
    int received = comPort->read(rxFrame.data(), wanted);
    const bool readFailed = received < 0;
    if (readFailed) received = 0;
    std::fill(rxFrame.begin() + received, rxFrame.begin() + wanted, uint8_t(0));
    const QByteArray frame = bytes(rxFrame.data(), received);
    const AnswerOutcome outcome = CheckAnswer({txFrame.data(), size_t(txLength)},
                                              {rxFrame.data(), size_t(received)}, expectedLength);
    qCDebug(lcModbus, "received for kind %d (%s): %s", lastKind, OutcomeName(outcome),
            frame.toHex(' ').constData());
    if (outcome == AnswerOutcome::ForeignAddress || outcome == AnswerOutcome::Mismatch) {
        // A correct frame that is no answer to this request has no effect: it is dropped,
        // and the time-out reports the missing answer.
        emit frameIgnored(frame);
        comPort->flushInput();
        return;
    }
    const unsigned exchange = sendCount;
    // A handler may put another request on the line: the events told next stay this one's.
    const bool background = inFlightBackground;
    toldBackground = background;
    emit frameReceived(frame);
    if (readFailed) emit portFailed(PortFailure::Receive);
    // The read failure's message box ran the event loop: this exchange may have ended.
    if (sendCount != exchange || !AwaitingAnswer()) return;
    if (outcome == AnswerOutcome::CrcError) {
        if (!background) ++stats.crcErrors;
        ++inFlightCrcErrors;
        emit crcError();
        FlushComPort();
        return;
    }

    const uint8_t kind = lastKind;
    lineQuietSince.start();
    exchangeState = ExchangeState::Idle;
    TimerWaitAnsw->setEnabled(false);
    emit answerAccepted();
    if (outcome == AnswerOutcome::Exception) {
        const uint8_t code = rxFrame[2];
        reply(ReplyStatus::Exception, code);
        toldBackground = background;
        emit exceptionAnswer(kind, code);
    } else {
        reply(ReplyStatus::Answered);
        toldBackground = background;
        emit answerHandled(kind);
    }
    // A handler may have sent the next request (a chain, or a timer while a message box was
    // open): its answer may be arriving, and the send already dropped what came before.
    if (sendCount == exchange) FlushComPort();
    toldBackground = background;
    emit exchangeEnded();
    sendWaiting();
}

void ModbusMaster::AbandonExchange() {
    if (AwaitingAnswer() && comPort->opening()) comPort->dropPendingOutput();
    // An answer to the request given up may be on the serial line: the next request waits
    // until a prompt one would have passed, so the two never meet on the bus.
    if (AwaitingAnswer() && comPort->setsLine()) quietAfterMs = sentAt + exchangeOnLineMs() + kAbandonedAnswerMarginMs;
    answerTimerDeferred = false;
    TimerWaitAnsw->setEnabled(false);
    TimerWaitAnsw->setInterval(timeoutMs);
    exchangeState = ExchangeState::Idle;
    ReplyHandler given = std::exchange(inFlightReply, {});
    inFlightOwner = 0;
    overdueTimer.stop();
    tellAbandoned(std::move(given), lastKind);
    sendWaiting();
}

void ModbusMaster::tellAbandoned(ReplyHandler handler, uint8_t kind) const {
    if (!handler) return;
    ModbusReply r;
    r.kind = kind;
    r.status = ReplyStatus::Abandoned;
    runGuarded([&] { handler(r); });
}

void ModbusMaster::TimerWaitAnswTimer() { endUnanswered(false); }

void ModbusMaster::endUnanswered(bool lost) {
    TimerWaitAnsw->setEnabled(false);
    answerTimerDeferred = false;
    lastExchangeLost = lost;
    const bool background = inFlightBackground;
    toldBackground = background;
    if (!lost && !background) ++stats.noAnswers;
    qCDebug(lcModbus, lost ? "kind %d ended with the port's loss" : "no answer to kind %d", lastKind);
    const unsigned exchange = sendCount;
    exchangeState = ExchangeState::Idle;
    TimerWaitAnsw->setInterval(timeoutMs);
    // The pages show the time-out before a failing flush can open its message box.
    reply(lost ? ReplyStatus::PortFailed : ReplyStatus::NoAnswer);
    toldBackground = background;
    emit timedOut(lastKind);
    // A request still waiting for a gateway's connection never goes out late.
    if (sendCount == exchange && comPort->opening()) comPort->dropPendingOutput();
    else if (sendCount == exchange) FlushComPort();
    toldBackground = background;
    emit exchangeEnded();
    sendWaiting();
}

qint64 ModbusMaster::TakeAnswerTime() {
    const qint64 elapsed = std::max<qint64>(0, QDateTime::currentMSecsSinceEpoch() - sentAt);
    if (elapsed > stats.maxAnswerMs) stats.maxAnswerMs = uint16_t(std::min<qint64>(elapsed, 65535));
    return elapsed;
}

void ModbusMaster::ResetStatistics() { stats.noAnswers = stats.crcErrors = stats.inquiries = stats.maxAnswerMs = 0; }
