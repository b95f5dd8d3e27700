#pragma once
// The calibration sequence: a timer that sends, about once a second, the request queued
// last, to the device address in force at that moment, with the sender its kind needs, and
// hands its answer to the receiver of its kind. The main-parameter chain and both
// calibration links queue their requests here. It keeps the state of each link (closed,
// opening, open, and back), the count of consecutive failed exchanges while a link runs and
// the pending calibration write; every end of its requests reaches it through their
// replies, and it tells the tabs what follows from them by its signals.
#include "port/Inquiry.h"
#include "port/ModbusReply.h"
#include "port/RequestOwner.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

class ModbusMaster;
class TTimer;

// A calibration link: closed; opening (the start press sent the opening read and its answer
// has not come); open.
enum class LinkState { Closed, Opening, Open };
// The two links: the metrology readings and the current outputs.
enum class Link { Metrology, CurrentOutputs };

class CalibrationSequence : public QObject {
    Q_OBJECT
public:
    static constexpr int kFailureLimit = 10;

    // `deviceAddress` gives the address a request goes to at the moment it is sent; it
    // throws EError while the address field holds no number.
    CalibrationSequence(ModbusMaster& master, std::function<int()> deviceAddress, QObject* parent);

    // The links. Opening sends the link's opening read at once (false, with nothing changed,
    // when the port could not take it); its answer opens the link, a refusal or no answer
    // closes it again (linkOpeningFailed). Closing stops the ticks, takes back what the
    // sequence has waiting or unanswered, and forgets the failures and a pending write.
    bool openLink(Link link);
    void closeLink(Link link);
    LinkState linkState(Link link) const { return link == Link::Metrology ? metrologyLink : currentLink; }
    bool linkOpen() const { return metrologyLink == LinkState::Open || currentLink == LinkState::Open; }

    // What the ticks send: the request queued last, until another is queued. A calibration
    // write (a reference, a power step or the store) is pending until its answer: the
    // readings poll does not take its place.
    void queue(const TInquiry& q);
    void queueWrite(const TInquiry& q);
    // The running link's poll: the metrology readings, or the current outputs' status. A
    // write pending is no longer.
    void queuePoll();
    // In the receiver of an answer: the running link's poll takes the place of the request
    // answered, unless another was queued while it was on the line (a press is not lost).
    void queuePollAfterAnswer();
    void clearQueue() { setQueued(std::nullopt); }
    // The kind of the request the ticks send, if any.
    std::optional<uint8_t> queuedKind() const;
    std::optional<TInquiry> queuedRequest() const { return queued; }
    bool calibWritePending() const { return writePending; }

    // Sends the request at once as the sequence's own (replacing one of its own that waits
    // or is unanswered), with the sender its kind needs, and queues it for the ticks.
    bool sendNow(const TInquiry& q);
    // The ticks: started, stopped, and their interval (1 s unless a link asks otherwise).
    void start();
    void stop();
    bool ticking() const;
    void setTickInterval(int ms);
    int tickInterval() const;
    // The next request the sequence sends waits `ms` for its answer (the device is busy
    // after a store or an output step).
    void waitLongerOnce(int ms) { nextWaitMs = ms; }

    // Who takes the answer to the sequence's request of `kind`: the tab that queues it.
    // A kind nobody took has its answer dropped (the current-output link's status poll).
    void setReceiver(uint8_t kind, std::function<void(const ModbusReply&)> receiver);
    // The handler of the sequence's requests, for a request of its kinds sent another way
    // (the outputs' return to normal operation after the link).
    ReplyHandler replies();
    // The sequence's hold on the line, for a chain that sends its first step itself.
    RequestOwner& requests() { return owner; }
    // Takes back what the sequence has waiting or unanswered, and stops the ticks.
    void stopSending();

    // Consecutive failed exchanges while a link runs; a link's end starts the count anew.
    uint16_t linkFailures() const { return failures; }

signals:
    // A tick sends the queued request of `kind` (the links' lamps light with it).
    void stepSending(uint8_t kind);
    // A tick found kFailureLimit failed exchanges in a row: the links are to end.
    void failureLimitReached();
    // The opening read of `link` was refused or not answered: the link is closed again.
    void linkOpeningFailed(Link link);
    // A link's state changed (opening, open, closed).
    void linkStateChanged(Link link, LinkState state);
    // A request of the sequence ended without its answer (refused, unanswered, or the port
    // failed); what it did is undone by its own side.
    void requestFailed(uint8_t kind, bool refused);
    // A request refused while no link runs ended what the sequence was doing (a chain, a
    // read of the scheme): nothing is queued and the ticks stopped.
    void refusedOutsideLink(uint8_t kind);

private:
    void tick();
    void setQueued(std::optional<TInquiry> q);
    void take(const ModbusReply& r, quint64 sentSerial);
    void failed(const ModbusReply& r);
    void setLinkState(Link link, LinkState state);

    ModbusMaster& master;
    std::function<int()> deviceAddress;
    RequestOwner owner;
    TTimer* timer = nullptr;
    std::optional<TInquiry> queued;
    quint64 queuedSerial = 0;    // counts what was queued: tells a request from one queued after it
    quint64 answeredSerial = 0;  // of the request whose answer its receiver is taking
    std::map<uint8_t, std::function<void(const ModbusReply&)>> receivers;
    int nextWaitMs = 0;
    uint16_t failures = 0;
    bool writePending = false;
    LinkState metrologyLink = LinkState::Closed;
    LinkState currentLink = LinkState::Closed;
};
