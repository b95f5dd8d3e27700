#include "port/ModbusMaster.h"

#include "platform/Conversions.h"
#include "platform/TComPort.h"
#include "platform/TTimer.h"
#include "port/AnswerCheck.h"
#include "port/Crc16.h"
#include "port/Frames.h"
#include "port/ModbusLog.h"

#include <QDateTime>
#include <algorithm>

namespace {
QByteArray bytes(const uint8_t* data, int length) {
    return QByteArray(reinterpret_cast<const char*>(data), length);
}
} // namespace

ModbusMaster::ModbusMaster(std::function<QString(int)> resolver, QObject* parent)
    : QObject(parent) {
    setObjectName(QStringLiteral("ModbusMaster"));
    ComPort = new TComPort(std::move(resolver), this);
    TimerWaitAnsw = new TTimer(this, kAnswerTimeoutMs);
    TimerWaitAnsw->setObjectName(QStringLiteral("TimerWaitAnsw"));
    connect(TimerWaitAnsw, &TTimer::timeout, this, &ModbusMaster::TimerWaitAnswTimer);
    connect(ComPort, &TComPort::triggerAvail, this, &ModbusMaster::ComPortTriggerAvail);
    connect(ComPort, &TComPort::deviceLost, this, &ModbusMaster::portLost);
}

void ModbusMaster::portLost() {
    qCWarning(lcModbus) << "the device of port" << ComPort->portNumber() << "went away";
    // No answer can come now: the exchange ends at once, as by its time-out.
    if (AwaitingAnswer()) TimerWaitAnswTimer();
    emit portFailed(PortFailure::Lost);
}

void ModbusMaster::setAnswerTimeout(int ms) {
    timeoutMs = ms;
    TimerWaitAnsw->setInterval(ms);
}

void ModbusMaster::setAnswerWait(int ms) { TimerWaitAnsw->setInterval(ms); }

int ModbusMaster::answerWait() const { return TimerWaitAnsw->interval(); }

bool ModbusMaster::answerTimerRunning() const { return TimerWaitAnsw->enabled(); }

uint8_t ModbusMaster::addressFromSource() const {
    return uint8_t(StrToInt(addressText ? addressText() : QString()));
}

bool ModbusMaster::SendInquiry(TInquiry q) {
    InquiryKind = q.Kind;
    const int length = BuildRead03(TxFrame.data(), uint8_t(q.Address), q);
    if (!SendFrame(TxFrame.data(), length, q.AnswerLength)) return false;
    ++InquiryCount;
    emit inquiryCounted();
    return true;
}

bool ModbusMaster::SendInquiryTun(TInquiry q) {
    InquiryKind = q.Kind;
    const int length = BuildRead03(TxFrame.data(), addressFromSource(), q);
    return SendFrame(TxFrame.data(), length, q.AnswerLength);
}

bool ModbusMaster::SendInquiryWrite06(TInquiry q) {
    InquiryKind = q.Kind;
    const int length = BuildWrite06(TxFrame.data(), uint8_t(q.Address), q);
    return SendFrame(TxFrame.data(), length, 8);
}

bool ModbusMaster::SendInquiryWrite16Long(TInquiry q) {
    InquiryKind = q.Kind;
    const int length = BuildWrite16Long(TxFrame.data(), addressFromSource(), q);
    return SendFrame(TxFrame.data(), length, 8);
}

bool ModbusMaster::SendInquiryWrite16(TInquiry q) {
    InquiryKind = q.Kind;
    const int length = BuildWrite16(TxFrame.data(), addressFromSource(), q);
    if (length == 0)
        throw EError(QStringLiteral("Запись %1 регистров одним запросом невозможна (не более %2)")
                         .arg(q.RegisterCount)
                         .arg(kMaxWrite16Registers));
    return SendFrame(TxFrame.data(), length, 8);
}

bool ModbusMaster::SendInquiryRead20(TInquiry q) {
    InquiryKind = q.Kind;
    const int length = BuildRead20(TxFrame.data(), addressFromSource(), q);
    return SendFrame(TxFrame.data(), length, q.AnswerLength);
}

bool ModbusMaster::SendIndicatorFrame(uint8_t kind, const uint8_t* frame, int length, int answerLength) {
    InquiryKind = kind;
    return SendFrame(frame, length, answerLength);
}

bool ModbusMaster::ComPortFailed() {
    if (ComPort->flushOutput()) return false;
    qCWarning(lcModbus) << "port" << ComPort->portNumber() << "cannot be used";
    emit portFailed(PortFailure::Send);
    return true;
}

bool ModbusMaster::SendFrame(const uint8_t* frame, int length, int answerLength) {
    if (ComPortFailed()) return false;
    // Whatever arrived while no answer was awaited (a late answer, noise) is no answer to
    // this request; it goes before the request, so a fast answer cannot be lost with it.
    // Output is never discarded: a request handed over stays whole.
    if (!AwaitingAnswer()) ComPort->flushInput();
    if (!ComPort->write(frame, length)) {
        // A device found gone by this write is reported by its loss.
        if (ComPort->deviceGone()) return false;
        qCWarning(lcModbus) << "port" << ComPort->portNumber() << "refused the frame";
        emit portFailed(PortFailure::Send);
        return false;
    }
    if (frame != TxFrame.data()) std::copy_n(frame, std::min<int>(length, int(TxFrame.size())), TxFrame.begin());
    TxLength = length;
    ++sendCount;
    expectedLength = uint16_t(answerLength);
    TimerWaitAnsw->setEnabled(true);
    SendTime = QDateTime::currentMSecsSinceEpoch();
    exchangeState = ExchangeState::AwaitingAnswer;
    const QByteArray sent = bytes(frame, length);
    qCDebug(lcModbus, "sent kind %d: %s", InquiryKind, sent.toHex(' ').constData());
    emit frameSent(sent);
    return true;
}

void ModbusMaster::FlushComPort() {
    if (ComPort->deviceGone()) return;
    if (!ComPort->flushInput()) {
        emit portFailed(PortFailure::Flush);
        return;
    }
    ComPort->flushOutput();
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
    const int needed = AnswerLengthNeeded(expectedLength, count, ComPort->peek(1), TxFrame[1]);
    if (ComPort->inBuffer() < needed) return;

    // Everything unread, up to the buffer's size, never less than the decoder will read.
    const int wanted = std::min<int>(std::max<int>(ComPort->inBuffer(), needed), int(RxFrame.size()));
    int received = ComPort->read(RxFrame.data(), wanted);
    const bool readFailed = received < 0;
    if (readFailed) received = 0;
    std::fill(RxFrame.begin() + received, RxFrame.begin() + wanted, uint8_t(0));
    const QByteArray frame = bytes(RxFrame.data(), received);
    const AnswerOutcome outcome = CheckAnswer({TxFrame.data(), size_t(TxLength)},
                                              {RxFrame.data(), size_t(received)}, expectedLength);
    qCDebug(lcModbus, "received for kind %d (%s): %s", InquiryKind, OutcomeName(outcome),
            frame.toHex(' ').constData());
    if (outcome == AnswerOutcome::ForeignAddress || outcome == AnswerOutcome::Mismatch) {
        // A correct frame that is no answer to this request has no effect: it is dropped,
        // and the time-out reports the missing answer.
        emit frameIgnored(frame);
        ComPort->flushInput();
        return;
    }
    const unsigned exchange = sendCount;
    emit frameReceived(frame);
    if (readFailed) emit portFailed(PortFailure::Receive);
    // The read failure's message box ran the event loop: this exchange may have ended.
    if (sendCount != exchange || !AwaitingAnswer()) return;
    if (outcome == AnswerOutcome::CrcError) {
        ++CrcErrorCount;
        emit crcError();
        FlushComPort();
        return;
    }

    const uint8_t kind = InquiryKind;
    exchangeState = ExchangeState::Idle;
    TimerWaitAnsw->setEnabled(false);
    emit answerAccepted();
    if (outcome == AnswerOutcome::Exception) {
        emit exceptionAnswer(kind, RxFrame[2]);
    } else {
        emit answered(kind, bytes(RxFrame.data(), expectedLength));
        emit answerHandled(kind);
    }
    // A handler may have sent the next request (a chain, or a timer while a message box was
    // open): its answer may be arriving, and the send already dropped what came before.
    if (sendCount == exchange) FlushComPort();
    emit exchangeEnded();
}

void ModbusMaster::AbandonExchange() {
    TimerWaitAnsw->setEnabled(false);
    TimerWaitAnsw->setInterval(timeoutMs);
    exchangeState = ExchangeState::Idle;
}

void ModbusMaster::TimerWaitAnswTimer() {
    TimerWaitAnsw->setEnabled(false);
    ++NoAnswerCount;
    qCDebug(lcModbus, "no answer to kind %d", InquiryKind);
    const unsigned exchange = sendCount;
    exchangeState = ExchangeState::Idle;
    TimerWaitAnsw->setInterval(timeoutMs);
    // The pages show the time-out before a failing flush can open its message box.
    emit timedOut(InquiryKind);
    if (sendCount == exchange) FlushComPort();
    emit exchangeEnded();
}

qint64 ModbusMaster::TakeAnswerTime() {
    const qint64 elapsed = std::max<qint64>(0, QDateTime::currentMSecsSinceEpoch() - SendTime);
    if (elapsed > MaxAnswerTime) MaxAnswerTime = uint16_t(std::min<qint64>(elapsed, 65535));
    return elapsed;
}

void ModbusMaster::ResetStatistics() { NoAnswerCount = CrcErrorCount = InquiryCount = MaxAnswerTime = 0; }
