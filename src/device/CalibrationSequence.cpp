#include "device/CalibrationSequence.h"

#include "device/RequestKinds.h"
#include "platform/TTimer.h"
#include "port/ModbusMaster.h"

#include <utility>

namespace {
// The opening read of each link and the poll it runs.
uint8_t openingKind(Link link) { return link == Link::Metrology ? kind::LinkScheme : kind::CurrentLink; }
} // namespace

CalibrationSequence::CalibrationSequence(ModbusMaster& master, std::function<int()> deviceAddress,
                                         QObject* parent)
    : QObject(parent), master(master), deviceAddress(std::move(deviceAddress)), owner(master) {
    setObjectName(QStringLiteral("CalibrationSequence"));
    timer = new TTimer(this, 500);
    timer->setObjectName(QStringLiteral("TimerSetAuto"));
    connect(timer, &TTimer::timeout, this, [this] { this->master.runGuarded([this] { tick(); }); });
}

bool CalibrationSequence::openLink(Link link) {
    const TInquiry opening = Prepared(openingKind(link));
    queue(opening);
    if (!sendNow(opening)) return false;
    setLinkState(link, LinkState::Opening);
    return true;
}

void CalibrationSequence::closeLink(Link link) {
    stopSending();
    failures = 0;
    setLinkState(link, LinkState::Closed);
    // A reference, step or store still queued goes with the link.
    writePending = false;
}

void CalibrationSequence::setQueued(std::optional<TInquiry> q) {
    queued = std::move(q);
    ++queuedSerial;
}

void CalibrationSequence::queue(const TInquiry& q) { setQueued(q); }

void CalibrationSequence::queueWrite(const TInquiry& q) {
    setQueued(q);
    writePending = true;
}

void CalibrationSequence::queuePoll() {
    writePending = false;
    setQueued(Prepared(currentLink == LinkState::Open ? kind::CurrentStatus : kind::CalibValues));
}

void CalibrationSequence::queuePollAfterAnswer() {
    if (answeredSerial == queuedSerial) queuePoll();
}

std::optional<uint8_t> CalibrationSequence::queuedKind() const {
    if (!queued) return std::nullopt;
    return queued->Kind;
}

void CalibrationSequence::start() { timer->setEnabled(true); }

void CalibrationSequence::stop() { timer->setEnabled(false); }

bool CalibrationSequence::ticking() const { return timer->enabled(); }

void CalibrationSequence::setTickInterval(int ms) { timer->setInterval(ms); }

int CalibrationSequence::tickInterval() const { return timer->interval(); }

void CalibrationSequence::stopSending() {
    stop();
    owner.drop();
}

void CalibrationSequence::setReceiver(uint8_t kind, std::function<void(const ModbusReply&)> receiver) {
    receivers[kind] = std::move(receiver);
}

ReplyHandler CalibrationSequence::replies() {
    return [this, serial = queuedSerial](const ModbusReply& r) { take(r, serial); };
}

void CalibrationSequence::take(const ModbusReply& r, quint64 sentSerial) {
    if (r.abandoned()) return;
    if (linkOpen()) failures = uint16_t(failures + r.crcErrors);
    if (!r.answered()) return failed(r);
    failures = 0;
    // The opening read's answer opens its link.
    if (r.kind == kind::LinkScheme) setLinkState(Link::Metrology, LinkState::Open);
    if (r.kind == kind::CurrentLink) setLinkState(Link::CurrentOutputs, LinkState::Open);
    answeredSerial = sentSerial;
    if (const auto found = receivers.find(r.kind); found != receivers.end()) found->second(r);
}

void CalibrationSequence::failed(const ModbusReply& r) {
    if (r.status == ReplyStatus::Exception) {
        // A refused request puts the running link's poll back in the queue, unless a
        // calibration write waits there.
        if (!writePending && linkOpen()) queuePoll();
    } else if (linkOpen()) {
        ++failures;
    }
    writePending = false;
    for (const Link link : {Link::Metrology, Link::CurrentOutputs}) {
        LinkState& state = link == Link::Metrology ? metrologyLink : currentLink;
        if (state != LinkState::Opening || r.kind != openingKind(link)) continue;
        setLinkState(link, LinkState::Closed);
        emit linkOpeningFailed(link);
    }
    // A store or power step stops the ticks until its answer; without one the link would
    // stay silent for good, so the readings poll resumes (the step is not repeated).
    if (r.kind == kind::CalibrationStore && metrologyLink == LinkState::Open) {
        queuePoll();
        start();
    }
    emit requestFailed(r.kind, r.status == ReplyStatus::Exception);
    // Outside a link a refusal ends what the sequence was doing (a chain, a read of the
    // scheme): it must not go on sending.
    if (r.status == ReplyStatus::Exception && !linkOpen()) {
        clearQueue();
        stop();
        emit refusedOutsideLink(r.kind);
    }
}

void CalibrationSequence::setLinkState(Link link, LinkState state) {
    LinkState& held = link == Link::Metrology ? metrologyLink : currentLink;
    if (held == state) return;
    held = state;
    emit linkStateChanged(link, state);
}

void CalibrationSequence::tick() {
    timer->setInterval(1000);
    if (failures >= kFailureLimit) {
        emit failureLimitReached();
        return;
    }
    if (!queued) return;
    TInquiry q = *queued;
    if (nextWaitMs > 0) q.AnswerWait = uint16_t(std::exchange(nextWaitMs, 0));
    // The store command waits for its answer before the sequence goes on.
    if (q.Kind == kind::CalibrationStore) timer->setEnabled(false);
    emit stepSending(q.Kind);
    sendNow(q);
}

bool CalibrationSequence::sendNow(const TInquiry& request) {
    TInquiry q = request;
    q.Address = uint16_t(deviceAddress());
    return owner.sendWith([&](ModbusMaster& m) { return SendQueued(m, q, replies()); });
}
