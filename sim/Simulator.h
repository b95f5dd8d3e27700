#pragma once
// The simulated transducer on a pseudo-terminal: the tool opens devicePath() as its serial
// port. Requests are collected from the line, answered by the DeviceModel, and the answers
// can be paced like a real line and disturbed by injected faults. The same line carries the
// external indicator's frames and, while channel 2 is in mode "Информ.", the device's
// information stream.
#include "DeviceModel.h"
#include "IndicatorModel.h"
#include "InfoStream.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QQueue>
#include <QRandomGenerator>
#include <QString>
#include <memory>
#include <vector>

class QSocketNotifier;
class QTimer;

namespace sim {

struct Fault {
    enum Kind { None, Drop, BadCrc, Exception, Split, Delay, Noise, OtherAddress, Repeat, RefuseWrite };
    Kind kind = None;
    int code = 0;          // Exception: the exception code
    QList<int> parts;      // Split: sizes of the leading parts; the rest follows last
    int delayMs = 0;       // Split: pause between parts; Delay: pause before the answer
    int noiseBytes = 0;    // Noise: random bytes sent before the answer
    int reg = -1;          // RefuseWrite: a write (function 6 or 16) that covers this register
                           // is refused with `code` and changes nothing; other requests are
                           // answered as usual

    // "drop", "crc", "exc:N", "split:3,2[:MS]", "delay:MS", "noise:N", "other", "repeat",
    // "refuse:REGISTER:N".
    static std::optional<Fault> parse(const QString& text);
};

class Simulator : public QObject {
    Q_OBJECT
public:
    explicit Simulator(QObject* parent = nullptr);
    ~Simulator() override;

    // Opens the pseudo-terminal; false with a reason when that is impossible.
    bool start(QString* error = nullptr);
    // Closes the pseudo-terminal, as an adapter pulled out of the PC: the PC's side hangs up
    // and the device path goes away once the PC closes it too.
    void stop();
    QString devicePath() const { return slavePath; }

    DeviceModel& device() { return model; }
    // Another transducer on the same line at `address`, with values of its own (220 V + the
    // address per phase, 5 A + a quarter of the address); the one there already when one
    // answers at that address. The line's faults, speed and parity apply to every device.
    DeviceModel& addDevice(uint8_t address);
    // The device that answers at `address`, or nullptr.
    DeviceModel* deviceAt(uint8_t address);
    // The external indicator: it answers its own frames, at 9600 baud only.
    IndicatorModel& indicator() { return indicatorModel; }

    // The information stream runs while register 540 is 0; this sets 540 (0 on, 1 off).
    void setInfoStream(bool on);
    bool infoStreamOn() const { return model.word(reg::Channel2Mode) == 0; }
    void setInfoFault(InfoFault f) { stream->setFault(f); }
    void queueInfoFault(InfoFault f) { stream->queueFault(f); }
    // Value n goes out as `word` (kInfoAboveRange, kInfoBelowRange, kInfoNoInformation) in
    // the stream only; 0 sends the value again.
    void setInfoMarker(int n, uint32_t word) { stream->setMarker(n, word); }
    void setInfoStatus(uint8_t status) { stream->setStatus(status); }
    void setInfoLimits(float voltage, float current) { stream->setLimits(voltage, current); }
    int infoFramesSent() const { return stream->framesSent(); }

    // Pace answers as a line at the speed and parity the PC set would: request and answer
    // characters, the line's silence before the answer (3.5 characters, 1.75 ms above
    // 19200), and `turnaroundMs` of the device's own; the master keeps the silence after it.
    void setWireTiming(bool on, int turnaroundMs = 0);
    // The speed the PC's side of the line is set to (read from the terminal settings).
    int lineSpeed() const;
    // The answers are sent only while the PC's speed is this one (0: any speed).
    void setRequiredSpeed(int baud) { requiredSpeed = baud; }
    // Whether the PC's side is set to odd parity.
    bool lineOddParity() const;
    // The answers are sent only while the PC's parity is this one (0 none, 1 odd, 2 even;
    // -1: any parity). A pseudo-terminal keeps only the odd flag of the PC's setting, so
    // none and even cannot be told apart there: each is taken for the other.
    void setRequiredParity(int code) { requiredParity = code; }

    void queueFault(const Fault& f) { oneShot.enqueue(f); }
    // The n-th request from now (1: the next) gets fault f, ahead of any other fault; for
    // example a download that breaks off after its fifth record: failAfterRequests(6, drop).
    void failAfterRequests(int n, const Fault& f) { planned[requests + n] = f; }
    void setPersistentFault(const Fault& f) { persistent = f; }
    // Every answer of the device at `address` gets fault f (Drop: the device is silent;
    // Exception: it refuses every request); Fault::None clears it. One-shot and planned
    // faults come first.
    void setAddressFault(uint8_t address, const Fault& f);
    // Probability 0..1 that an answer gets a random fault of any kind: drop, CRC, split,
    // a short delay, a late answer, noise, another address, repeat, exception 2.
    void setFaultRate(double p, quint32 seed = 1);
    // How late a late answer comes (default 3300 ms, past the tool's 3 s time-out).
    void setLateDelay(int ms) { lateMs = ms; }
    // The faults applied so far, by name: drop, crc, exc, split, delay, late, noise, other,
    // repeat.
    const QMap<QString, int>& injectedFaults() const { return injected; }
    // No answer or part of one waits to be sent.
    bool quiet() const { return scheduled == 0; }
    void setAnswering(bool on) { answering = on; }

    int requestCount() const { return requests; }
    QByteArray lastRequest() const { return last; }
    // Writes raw bytes to the PC, as noise on the line would.
    void sendRaw(const QByteArray& bytes);

signals:
    void requestReceived(const QByteArray& frame);
    void answerSent(const QByteArray& frame);
    // A frame of the information stream is out (`frame` without any fault's extra bytes).
    void infoFrameSent(const QByteArray& frame, bool goodCrc);

private:
    void onReadable();
    void takeFrames();
    void takeFrame(const QByteArray& frame);
    void answer(const QByteArray& request);
    std::optional<QByteArray> replyTo(const QByteArray& request);
    void transmit(QByteArray bytes, const Fault& fault, int delayMs);
    void writeNow(const QByteArray& bytes);
    QString faultName(const Fault& f) const;
    double charMs() const;
    bool lineParity() const;
    int wireDelayMs(int requestBytes, int answerBytes);
    bool inputWaiting() const; // bytes from the PC not read yet

    int masterFd = -1;
    QString slavePath;
    QSocketNotifier* notifier = nullptr;
    QTimer* reopenPoll = nullptr;
    QTimer* silence = nullptr;
    QByteArray pending;
    DeviceModel model;
    std::vector<std::unique_ptr<DeviceModel>> others; // the other devices on the line
    QMap<int, Fault> addressFaults;
    IndicatorModel indicatorModel;
    InfoStream* stream = nullptr;
    QQueue<Fault> oneShot;
    QMap<int, Fault> planned; // by the number of the request they hit
    Fault persistent;
    double faultRate = 0;
    int lateMs = 3300;
    int scheduled = 0; // answers or parts waiting on a timer
    QMap<QString, int> injected;
    QRandomGenerator rng{1};
    bool answering = true;
    bool wireTiming = false;
    int turnaround = 0;
    double paceCarry = 0; // ms the timer owes the line
    int requiredSpeed = 0;
    int requiredParity = -1;
    int requests = 0;
    QByteArray last;
};

// Expected length of a request frame from its first bytes, or 0 when not known yet.
int RequestLength(const QByteArray& head);

} // namespace sim
