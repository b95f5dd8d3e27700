#pragma once
// The Modbus RTU master: it owns the port (a serial device or a gateway's TCP connection,
// as the port's device says; no one above the master knows which), the transmit and
// receive buffers, the answer timer, the counters and the state of the one request in
// flight. It knows no widget. A sender hands it a request with a reply handler; the master puts one request on
// the line at a time and gives each outcome to that request's handler only.
//
// Requests have owners (RequestOwner: the auto poll, the sequence timer, a page's buttons, a
// line or configuration sequence). An owner holds at most one request: sending again
// replaces its own waiting request, or its unanswered one on the line (the new one goes out
// at once, and the time-out keeps counting from the earlier send); dropping takes it back.
// A request of another owner waits whole for the line, but not behind an answer that is
// overdue: once the answer could have come over a serial line and a margin has passed,
// the request in flight ends as unanswered (as by its time-out) and the waiting one goes
// out. A request with a wait of its own, the device's function 20 and the indicator's
// frames, and every request through a gateway, get their whole time-out. Requests sent
// without an owner each wait their turn. Its signals tell the line's events
// to those who watch the line as a whole (the frame monitor, the log, the lamps, the
// status line).
//
// One exchange, in order:
//   frameSent                     the request went out (state: awaiting answer)
//   frameReceived                 a complete answer was read, before any check
//   crcError                      its CRC is wrong; the request stays in flight
//   answerAccepted                a correct answer ended the exchange (state: idle)
//   reply, exceptionAnswer        ... the device refused: the sender's handler, then the signal
//   reply, answerHandled          ... or answered: the sender's handler, then the success tail
//   reply, timedOut               no answer within the time-out (state: idle)
//   exchangeEnded                 after an accepted answer or a time-out; then the next
//                                 waiting request goes out, after the line's silence
// Slots connected to one signal run in the order they were connected.
#include "port/InfoFrame.h"
#include "port/Inquiry.h"
#include "port/ModbusReply.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QTimer>
#include <QObject>
#include <QString>
#include <array>
#include <deque>
#include <functional>
#include <vector>

class TComPort;
class TTimer;

enum class ExchangeState { Idle, AwaitingAnswer };
// Where the port failed: before a send, in a flush, reading an answer, or its device went
// away while the port was open (the port is then closed and opens again at the next send).
enum class PortFailure { Send, Flush, Receive, Lost };

class ModbusMaster : public QObject {
    Q_OBJECT
public:
    static constexpr int kAnswerTimeoutMs = 3000;

    // `resolver` maps port numbers to devices (the settings file's port map).
    explicit ModbusMaster(std::function<QString(int)> resolver, QObject* parent = nullptr);

    TComPort& Port() { return *comPort; }
    const TComPort& Port() const { return *comPort; }

    // The senders: each builds its request's frame with the CRC, to the record's Address,
    // and puts it on the line, or behind the requests waiting for it. They return whether
    // the request was taken: false, with nothing sent and no reply to come, when the line
    // was free and the port could not be used. `onReply` gets every end of a request taken;
    // a request's AnswerWait lengthens its own wait. A register count out of range throws
    // EError before anything is sent.
    bool SendInquiry(TInquiry q, ReplyHandler onReply = {}); // also counts the request (inquiryCounted)
    bool SendInquiryTun(TInquiry q, ReplyHandler onReply = {});
    bool SendInquiryWrite06(TInquiry q, ReplyHandler onReply = {});
    bool SendInquiryWrite16Long(TInquiry q, ReplyHandler onReply = {});
    bool SendInquiryWrite16(TInquiry q, ReplyHandler onReply = {});
    bool SendInquiryRead20(TInquiry q, ReplyHandler onReply = {});
    // A frame of the external indicator, built by the caller, for the request kind `kind`.
    bool SendIndicatorFrame(uint8_t kind, const uint8_t* frame, int length, int answerLength,
                            ReplyHandler onReply = {});
    // A frame built by the caller, with its CRC, awaiting an answer of `answerLength` bytes.
    bool SendFrame(const uint8_t* frame, int length, int answerLength, ReplyHandler onReply = {});
    // Requests taken but not yet on the line.
    int waitingRequests() const { return int(waiting.size()); }

    // Owners of requests (see above). A sender called while `sendingAs` is set takes the
    // request for that owner; 0 is no owner.
    using OwnerId = quint32;
    OwnerId newOwner() { return ++lastOwner; }
    // An owner whose exchanges belong to it alone (the line overview beside the pages): they
    // go through the line's signals like any other, flagged by backgroundExchange(), and
    // count in none of the statistics.
    OwnerId newBackgroundOwner() {
        backgroundOwners.push_back(++lastOwner);
        return lastOwner;
    }
    // The exchange whose events are being told (from frameSent, or a failed send, to
    // exchangeEnded) is a background owner's: those who show the pages' device pass it by.
    bool backgroundExchange() const { return toldBackground; }
    // A background owner's request is on the line.
    bool backgroundInFlight() const { return AwaitingAnswer() && inFlightBackground; }
    void setSendingOwner(OwnerId owner) { sendingAs = owner; }
    // Takes back the owner's waiting request and gives up its request in flight; each is
    // told it was abandoned. The line then serves the next waiting request.
    void dropOwned(OwnerId owner);
    // Whether the owner has a request waiting or on the line; on the line only.
    bool hasOwned(OwnerId owner) const;
    bool ownsInFlight(OwnerId owner) const { return owner != 0 && AwaitingAnswer() && inFlightOwner == owner; }
    // How long a request of another owner waits behind an unanswered one beyond the time
    // its answer takes on a serial line.
    static constexpr int kOverdueMarginMs = 500;
    // Pushes out the output buffer; true (and portFailed) when the port cannot be used.
    bool ComPortFailed();
    // Drops unread input and pushes out pending output; portFailed when that fails. Nothing
    // while the port's device is gone: its loss has been reported.
    void FlushComPort();
    // Gives up the request in flight without a time-out or any signal: the timer stops, the
    // master is idle, the request's reply says it was abandoned, and a waiting request goes
    // out next. For an owner that stops using the line.
    void AbandonExchange();

    // The answer time-out in force; an exchange may lengthen its own wait (setAnswerWait),
    // which falls back to this value when the answer or the time-out comes.
    void setAnswerTimeout(int ms);
    int answerTimeout() const { return timeoutMs; }
    // Lengthens (or shortens) the wait for the answer of the exchange about to go out or in
    // flight, as a store or a profile block needs; the next bytes or the time-out restore
    // the answer time-out.
    void setAnswerWait(int ms);
    int answerWait() const;
    bool answerTimerRunning() const;

    ExchangeState state() const { return exchangeState; }
    bool AwaitingAnswer() const { return exchangeState == ExchangeState::AwaitingAnswer; }

    // How the handlers the master calls (replies) and the core's timers run: the window
    // shows what escapes one as its default error report. Without a guard they run bare.
    using HandlerGuard = std::function<void(const std::function<void()>&)>;
    void setHandlerGuard(HandlerGuard guard) { handlerGuard = std::move(guard); }
    void runGuarded(const std::function<void()>& handler) const {
        if (handlerGuard) handlerGuard(handler);
        else handler();
    }

    // The information stream: while on, received data are scanned for its frames instead
    // of Modbus answers.
    void setInfoChannelMode(bool on) {
        infoMode = on;
        infoLossReported = false;
    }
    bool InfoChannelMode() const { return infoMode; }

    // Milliseconds since the last send; a new maximum goes to the statistics.
    qint64 TakeAnswerTime();
    void ResetStatistics();

    // The serial port's data-available notification; `count` is every unread byte.
    void ComPortTriggerAvail(int count);
    void TimerWaitAnswTimer();
    // The last exchange ended because the port's device or connection was lost while its
    // answer was awaited: no missing answer of the device, so not counted as one. Holds
    // while timedOut is told, until the next request goes out.
    bool LastExchangeLost() const { return lastExchangeLost; }

    // The request last handed to a sender or on the line: names its reply and the log.
    uint8_t inquiryKind() const { return lastKind; }
    // When the last request went out, in ms since the epoch.
    qint64 sendTime() const { return sentAt; }
    // The poll group's counts; each wraps from 65535 to 0.
    struct Statistics {
        uint16_t inquiries = 0;   // requests counted by SendInquiry
        uint16_t noAnswers = 0;   // answers not come within their time-out
        uint16_t crcErrors = 0;   // frames with a wrong CRC
        uint16_t maxAnswerMs = 0; // the longest answer time since the counts were cleared
    };
    const Statistics& statistics() const { return stats; }
    // The counts go on from these (a count near its wrap, a session's counts restored).
    void setStatistics(const Statistics& counts) { stats = counts; }

signals:
    void frameSent(const QByteArray& frame);
    void inquiryCounted();
    void frameReceived(const QByteArray& bytes);
    // A correct frame that is no answer to the request (another address, another function,
    // byte count or echo): dropped without any effect.
    void frameIgnored(const QByteArray& bytes);
    void crcError();
    void answerAccepted();
    void exceptionAnswer(uint8_t kind, uint8_t code);
    void answerHandled(uint8_t kind);
    void timedOut(uint8_t kind);
    void exchangeEnded();
    void portFailed(PortFailure where);
    // A frame of the information stream passed its CRC: its 134 bytes from the header on.
    void infoFrameReceived(const QByteArray& frame);
    void infoFrameCrcError();

private:
    // Ends the exchange awaited without its answer: by the time-out, or `lost` with the port.
    void endUnanswered(bool lost);
    // A request taken by a sender: its frame, ready for the line.
    struct Request {
        QByteArray frame;
        uint8_t kind = 0;
        int answerLength = 0;
        int waitMs = 0; // 0: the answer time-out
        bool counted = false;
        ReplyHandler onReply;
        OwnerId owner = 0;
        // Never ended early for another's request: the device's profile records and the
        // indicator's frames take their own time.
        bool patient = false;
    };
    // Each sender names its request first when the line is free, so a failure to build it
    // (an address that is no number) is reported for this request.
    void nameRequest(uint8_t kind);
    bool submit(Request request);
    static QByteArray bytes(const uint8_t* data, int length) {
        return QByteArray(reinterpret_cast<const char*>(data), length);
    }
    bool transmit(Request& request, bool keepTimeout = false);
    // The moment (ms since the epoch) after which the answer in flight is overdue, or -1
    // when it may take its whole time-out.
    qint64 overdueAt() const;
    // The time the request in flight and a prompt answer take on a serial line, with the
    // silences before and after the answer.
    qint64 exchangeOnLineMs() const;
    static constexpr int kAbandonedAnswerMarginMs = 50;
    qint64 quietAfterMs = 0; // no waiting request goes out before (ms since the epoch)
    void endOverdueExchange();
    void armOverdue();
    void reply(ReplyStatus status, uint8_t exceptionCode = 0);
    // Tells a request that ends without going out or without its answer that it was given up.
    void tellAbandoned(ReplyHandler handler, uint8_t kind) const;
    void sendWaiting();
    bool lineBusy() const { return AwaitingAnswer() || !waiting.empty(); }

    TTimer* TimerWaitAnsw = nullptr;
    std::deque<Request> waiting;
    ReplyHandler inFlightReply;
    OwnerId inFlightOwner = 0;
    std::vector<OwnerId> backgroundOwners;
    bool isBackground(OwnerId owner) const;
    bool inFlightBackground = false;
    bool toldBackground = false;
    int inFlightWaitMs = 0;
    bool inFlightPatient = false;
    OwnerId sendingAs = 0;
    OwnerId lastOwner = 0;
    QTimer overdueTimer;
    int inFlightCrcErrors = 0;
    // When the last answer was read, and the wait for the line's silence after it.
    QElapsedTimer lineQuietSince;
    QTimer silenceTimer;
    bool sendingWaiting = false;
    bool answerTimerDeferred = false; // the request waits for a gateway's connection
    void portLost();
    void portOpened();
    void infoChannelReception(int count);

    TComPort* comPort = nullptr;
    std::array<uint8_t, 4096> txFrame{};
    std::array<uint8_t, 4096> rxFrame{};
    std::array<uint8_t, 300> infoFrame{};
    uint8_t lastKind = 0;
    int txLength = 0;
    qint64 sentAt = 0; // ms since the epoch
    Statistics stats;
    HandlerGuard handlerGuard;
    ExchangeState exchangeState = ExchangeState::Idle;
    unsigned sendCount = 0; // requests written so far
    uint16_t expectedLength = 0;
    int timeoutMs = kAnswerTimeoutMs;
    bool infoMode = false;
    bool infoLossReported = false; // while listening, since the port last opened
    bool lastExchangeLost = false;
};
