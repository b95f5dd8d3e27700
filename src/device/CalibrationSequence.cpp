#include "device/CalibrationSequence.h"

#include "device/RequestKinds.h"
#include "platform/TTimer.h"
#include "port/ModbusMaster.h"

#include <utility>

CalibrationSequence::CalibrationSequence(ModbusMaster& master, QObject* parent)
    : QObject(parent), master(master), requests(master) {
    setObjectName(QStringLiteral("CalibrationSequence"));
    TimerSetAuto = new TTimer(this, 500);
    TimerSetAuto->setObjectName(QStringLiteral("TimerSetAuto"));
    connect(TimerSetAuto, &TTimer::timeout, this, [this] { this->master.runGuarded([this] { TimerSetAutoTimer(); }); });
    InitInquiryRecords();

    ModbusMaster* m = &master;
    connect(m, &ModbusMaster::crcError, this, [this] {
        if (LinkOpen()) ++linkFailures;
    });
    connect(m, &ModbusMaster::timedOut, this, [this] {
        if (LinkOpen()) ++linkFailures;
        calibWritePending = false;
    });
    // A refused request puts the running link's poll back in the queue, unless a
    // calibration write waits there: the current-output link polls its status, not the
    // metrology readings. Without a link the sequence's record stays (the main-parameter
    // chain reads on past a refused write).
    connect(m, &ModbusMaster::exceptionAnswer, this, [this] {
        if (!calibWritePending && LinkOpen())
            SequenceInquiry =
                currentLink == LinkState::Open ? &CurrStatusInquiry : &CalibValuesInquiry;
        calibWritePending = false;
    });
    connect(m, &ModbusMaster::answerHandled, this, [this] { linkFailures = 0; });
}

void CalibrationSequence::SetReceiver(uint8_t kind, std::function<void(const ModbusReply&)> receiver) {
    receivers[kind] = std::move(receiver);
}

ReplyHandler CalibrationSequence::Replies() {
    return [this](const ModbusReply& r) {
        if (!r.answered()) return;
        if (const auto found = receivers.find(r.kind); found != receivers.end()) found->second(r);
    };
}

void CalibrationSequence::InitInquiryRecords() {
    const std::pair<TInquiry*, uint8_t> records[] = {
        {&LinkMaxValInquiry, kind::LinkRatios},      {&ReadMaxValInquiry, kind::ReadRatios},
        {&LinkSchemeInquiry, kind::LinkScheme},      {&ReadSchemeInquiry, kind::ReadScheme},
        {&CalibValuesInquiry, kind::CalibValues},    {&CurrLinkInquiry, kind::CurrentLink},
        {&CurrStatusInquiry, kind::CurrentStatus},   {&CalibRefInquiry, kind::CalibReference},
        {&CurrRefInquiry, kind::CurrentReference},   {&MaxValWriteInquiry, kind::RatioWrite},
        {&CalibCommandInquiry, kind::CalibrationStore}, {&CurrStepInquiry, kind::CurrentWrite},
        {&CurrModeInquiry, kind::CurrentWrite},      {&CurrLimitInquiry, kind::CurrentLimit},
    };
    for (const auto& [record, k] : records) Prepare(*record, k);
}

void CalibrationSequence::TimerSetAutoTimer() {
    TimerSetAuto->setInterval(1000);
    if (linkFailures >= kFailureLimit) {
        emit failureLimitReached();
        return;
    }
    if (!SequenceInquiry) return;
    TInquiry q = *SequenceInquiry;
    if (nextWaitMs > 0) q.AnswerWait = uint16_t(std::exchange(nextWaitMs, 0));
    // The store command waits for its answer before the sequence goes on.
    if (q.Kind == kind::CalibrationStore) TimerSetAuto->setEnabled(false);
    emit stepSending(q.Kind);
    SendNow(q);
}

bool CalibrationSequence::SendNow(const TInquiry& q) {
    return requests.sendWith([&](ModbusMaster& m) { return SendQueued(m, q, Replies()); });
}
