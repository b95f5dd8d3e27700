#pragma once
// The calibration sequence: the timer TimerSetAuto sends, about once a second, the request
// SequenceInquiry points at, with the sender its kind needs, and hands its reply to the
// receiver of its kind. The main-parameter chain and both calibration links queue their
// requests here. It also keeps the state of each link (closed, opening, open), the count of
// consecutive failed exchanges while a link runs, the pending calibration write, and the
// inquiry records of the calibration exchanges.
#include "port/Inquiry.h"
#include "port/ModbusReply.h"
#include "port/RequestOwner.h"

#include <QObject>
#include <array>
#include <cstdint>
#include <functional>
#include <map>

class ModbusMaster;
class TTimer;

// A calibration link: closed; opening (the start press sent the opening read and its answer
// has not come); open.
enum class LinkState { Closed, Opening, Open };

class CalibrationSequence : public QObject {
    Q_OBJECT
public:
    static constexpr int kFailureLimit = 10;

    CalibrationSequence(ModbusMaster& master, QObject* parent);

    TTimer* TimerSetAuto = nullptr;
    TInquiry* SequenceInquiry = nullptr;
    // Consecutive failed exchanges while a link runs; a link's end starts the count anew.
    uint16_t LinkFailures() const { return linkFailures; }
    void ResetLinkFailures() { linkFailures = 0; }
    // A calibration write (a reference, a power step or the store) is queued and not yet
    // answered: the readings poll does not take its place.
    bool CalibWritePending() const { return calibWritePending; }
    void SetCalibWritePending(bool pending) { calibWritePending = pending; }

    LinkState MetrologyLink() const { return metrologyLink; }
    LinkState CurrentLink() const { return currentLink; }
    void SetMetrologyLink(LinkState s) { metrologyLink = s; }
    void SetCurrentLink(LinkState s) { currentLink = s; }

    TInquiry LinkMaxValInquiry, ReadMaxValInquiry, LinkSchemeInquiry, ReadSchemeInquiry;
    TInquiry CalibValuesInquiry, CurrLinkInquiry, CurrStatusInquiry;
    TInquiry CalibRefInquiry, CurrRefInquiry, MaxValWriteInquiry, CalibCommandInquiry;
    TInquiry CurrStepInquiry, CurrModeInquiry, CurrLimitInquiry;

    // Who takes the answer to the sequence's request of `kind`: the tab that queues it.
    // A kind nobody took has its answer dropped (the current-output link's status poll).
    void SetReceiver(uint8_t kind, std::function<void(const ModbusReply&)> receiver);

    // The handler of the sequence's requests, also for a tab that sends one of them at once.
    ReplyHandler Replies();
    // Sends the record at once as the sequence's own request (replacing one of its own that
    // waits or is unanswered), with the sender its kind needs and the handler above.
    bool SendNow(const TInquiry& q);
    // The sequence's hold on the line: its ticks, the links' opening reads and the main-
    // parameter chain send through it.
    RequestOwner& Requests() { return requests; }
    // Takes back what the sequence has waiting or unanswered: a link or the chain ended.
    void DropRequest() { requests.drop(); }
    // The next request the sequence sends waits `ms` for its answer (the device is busy
    // after a store or an output step).
    void WaitLongerOnce(int ms) { nextWaitMs = ms; }

    void InitInquiryRecords();
    void TimerSetAutoTimer();
    bool LinkOpen() const { return metrologyLink == LinkState::Open || currentLink == LinkState::Open; }

signals:
    // A tick sends the queued request of `kind` (the links' lamps light with it).
    void stepSending(uint8_t kind);
    // A tick found kFailureLimit failed exchanges in a row: the links are to end.
    void failureLimitReached();

private:
    ModbusMaster& master;
    RequestOwner requests;
    std::map<uint8_t, std::function<void(const ModbusReply&)>> receivers;
    int nextWaitMs = 0;
    uint16_t linkFailures = 0;
    bool calibWritePending = false;
    LinkState metrologyLink = LinkState::Closed;
    LinkState currentLink = LinkState::Closed;
};
