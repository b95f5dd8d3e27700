#pragma once
// The Modbus RTU master: it owns the serial port, the transmit and receive buffers, the
// answer timer, the counters and the state of the one request in flight. It sends one
// request at a time and says through its signals how each exchange ended; it knows no
// widget. The pages fill inquiry records, call the senders and react to the signals.
//
// One exchange, in the order of its signals:
//   frameSent                     the request went out (state: awaiting answer)
//   frameReceived                 a complete answer was read, before any check
//   crcError                      its CRC is wrong; the request stays in flight
//   answerAccepted                a correct answer ended the exchange (state: idle)
//   exceptionAnswer               ... and the device refused the request, or
//   answered, answerHandled       ... the kind's receiver, then the success tail
//   timedOut                      no answer within the time-out (state: idle)
//   exchangeEnded                 after an accepted answer or a time-out
// Slots connected to one signal run in the order they were connected.
#include "port/InfoFrame.h"
#include "port/Inquiry.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <array>
#include <functional>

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

    TComPort& Port() { return *ComPort; }
    // The device address of the senders that do not take it from their record: a strict
    // integer conversion of this text (the settings page's address field).
    void setAddressSource(std::function<QString()> source) { addressText = std::move(source); }

    // The senders: each sets InquiryKind, takes the device address, builds its frame with
    // the CRC in TxFrame and hands it to SendFrame. They return whether the frame went out.
    // An address text that is no integer throws EError after InquiryKind was set.
    bool SendInquiry(TInquiry q); // also counts the request and emits inquiryCounted
    bool SendInquiryTun(TInquiry q);
    bool SendInquiryWrite06(TInquiry q);
    bool SendInquiryWrite16Long(TInquiry q);
    bool SendInquiryWrite16(TInquiry q);
    bool SendInquiryRead20(TInquiry q);
    // A frame of the external indicator, built by the caller, for the request kind `kind`.
    bool SendIndicatorFrame(uint8_t kind, const uint8_t* frame, int length, int answerLength);
    // The send step: writes the frame and waits for an answer of `answerLength` bytes. The
    // answer timer keeps running when it already runs. False, with nothing sent and nothing
    // changed, when the port cannot be used.
    bool SendFrame(const uint8_t* frame, int length, int answerLength);
    // Pushes out the output buffer; true (and portFailed) when the port cannot be used.
    bool ComPortFailed();
    // Drops unread input and pushes out pending output; portFailed when that fails. Nothing
    // while the port's device is gone: its loss has been reported.
    void FlushComPort();
    // Gives up the request in flight without a time-out or any other signal: the timer
    // stops and the master is idle. For an owner that stops using the line.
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
    uint16_t ExpectedAnswerLength() const { return expectedLength; }

    // The information stream: while on, received data are scanned for its frames instead
    // of Modbus answers.
    void setInfoChannelMode(bool on) { infoMode = on; }
    bool InfoChannelMode() const { return infoMode; }

    // Milliseconds since the last send; a new maximum goes to MaxAnswerTime.
    qint64 TakeAnswerTime();
    void ResetStatistics();

    // The serial port's data-available notification; `count` is every unread byte.
    void ComPortTriggerAvail(int count);
    void TimerWaitAnswTimer();

    TComPort* ComPort = nullptr;
    std::array<uint8_t, 4096> TxFrame{};
    std::array<uint8_t, 4096> RxFrame{};
    std::array<uint8_t, 300> InfoFrame{};
    uint8_t InquiryKind = 0;
    int TxLength = 0;
    qint64 SendTime = 0; // ms since the epoch
    // Counters wrap from 65535 to 0.
    uint16_t MaxAnswerTime = 0;
    uint16_t InquiryCount = 0;
    uint16_t NoAnswerCount = 0;
    uint16_t CrcErrorCount = 0;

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
    // The receiver of the kind reads the answer in RxFrame; `frame` is its copy.
    void answered(uint8_t kind, const QByteArray& frame);
    void answerHandled(uint8_t kind);
    void timedOut(uint8_t kind);
    void exchangeEnded();
    void portFailed(PortFailure where);
    // A frame of the information stream passed its CRC: its 134 bytes from the header on.
    void infoFrameReceived(const QByteArray& frame);
    void infoFrameCrcError();

private:
    TTimer* TimerWaitAnsw = nullptr;
    uint8_t addressFromSource() const;
    void portLost();
    void infoChannelReception(int count);

    std::function<QString()> addressText;
    ExchangeState exchangeState = ExchangeState::Idle;
    unsigned sendCount = 0; // requests written so far
    uint16_t expectedLength = 0;
    int timeoutMs = kAnswerTimeoutMs;
    bool infoMode = false;
};
