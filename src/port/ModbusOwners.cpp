// Who may put a request on the line: an owner's request replaces its own waiting or
// unanswered one, a drop takes it back, and another owner's request does not wait behind an
// overdue answer (the rule is stated in ModbusMaster.h).
#include "port/ModbusMaster.h"

#include "platform/TComPort.h"
#include "platform/TTimer.h"
#include "port/LineTiming.h"
#include "port/ModbusLog.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

bool ModbusMaster::submit(Request request) {
    // The owner is this send's alone: a send made by a slot while this one runs has none.
    request.owner = std::exchange(sendingAs, 0);
    if (request.owner != 0) {
        for (Request& w : waiting)
            if (w.owner == request.owner) {
                qCDebug(lcModbus, "kind %d replaces its owner's waiting kind %d", request.kind, w.kind);
                Request replaced = std::exchange(w, std::move(request));
                tellAbandoned(std::move(replaced.onReply), replaced.kind);
                return true;
            }
        if (AwaitingAnswer() && inFlightOwner == request.owner) {
            qCDebug(lcModbus, "kind %d replaces its owner's unanswered kind %d", request.kind, lastKind);
            return transmit(request, true);
        }
    }
    if (lineBusy()) {
        qCDebug(lcModbus, "kind %d waits for the line", request.kind);
        waiting.push_back(std::move(request));
        // It need not wait behind an answer that is not coming.
        armOverdue();
        return true;
    }
    return transmit(request);
}

void ModbusMaster::armOverdue() {
    const qint64 at = overdueAt();
    if (at < 0 || waiting.empty() || overdueTimer.isActive()) return;
    overdueTimer.start(int(std::max<qint64>(0, at - QDateTime::currentMSecsSinceEpoch())));
}

qint64 ModbusMaster::overdueAt() const {
    // Over a gateway the network's delay is unknown, and a request that asked for a longer
    // wait (a store, an output step) gets all of it.
    // A time-out raised in the settings file says the line's answers are slow (a radio
    // modem, a repeater): they get all of it too.
    if (!AwaitingAnswer() || answerTimerDeferred || inFlightWaitMs > 0 || inFlightPatient || !comPort->setsLine() ||
        timeoutMs > kAnswerTimeoutMs)
        return -1;
    return sentAt + exchangeOnLineMs() + kOverdueMarginMs;
}

qint64 ModbusMaster::exchangeOnLineMs() const {
    const bool parity = comPort->parity() != 0;
    const double onLine = double(txLength + expectedLength) * CharMs(comPort->baud(), parity) +
                          2 * SilenceMs(comPort->baud(), parity);
    return qint64(std::ceil(onLine));
}

void ModbusMaster::endOverdueExchange() {
    if (waiting.empty() || !AwaitingAnswer()) return;
    const qint64 at = overdueAt();
    if (at < 0) return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // An answer on its way, or one that may still come, is waited for.
    if (now < at) {
        overdueTimer.start(int(at - now));
        return;
    }
    // Bytes are arriving (an answer, or noise the answer check will drop): look again once
    // they could have made a whole answer.
    if (comPort->inBuffer() > 0) {
        overdueTimer.start(kOverdueMarginMs);
        return;
    }
    qCDebug(lcModbus, "kind %d is overdue: a waiting request takes the line", lastKind);
    TimerWaitAnswTimer();
}

void ModbusMaster::dropOwned(OwnerId owner) {
    if (owner == 0) return;
    std::vector<Request> taken;
    for (auto it = waiting.begin(); it != waiting.end();)
        if (it->owner == owner) {
            taken.push_back(std::move(*it));
            it = waiting.erase(it);
        } else {
            ++it;
        }
    for (Request& r : taken) tellAbandoned(std::move(r.onReply), r.kind);
    if (AwaitingAnswer() && inFlightOwner == owner) AbandonExchange();
}

bool ModbusMaster::hasOwned(OwnerId owner) const {
    if (owner == 0) return false;
    if (AwaitingAnswer() && inFlightOwner == owner) return true;
    return std::any_of(waiting.begin(), waiting.end(), [owner](const Request& r) { return r.owner == owner; });
}

bool ModbusMaster::isBackground(OwnerId owner) const {
    return owner != 0 && std::find(backgroundOwners.begin(), backgroundOwners.end(), owner) != backgroundOwners.end();
}
