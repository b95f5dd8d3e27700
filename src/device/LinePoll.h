#pragma once
// The poll of a line with several transducers: the devices of a list are read in turn, one
// request on the line at a time, round after round. A device is first asked for its
// identity block (10 registers from 512: program version and device type), then each round
// for its 29 measured values. The line keeps its silence after every answer; a device that
// does not answer costs the round its one time-out, and the poll goes on to the next device
// at once. A silent device may be left out for some rounds before it is asked again.
//
// It runs its own master on a port of its own (the command line's serve, the bench), or
// shares the window's master with the pages as a background owner (the overview beside
// the pages): then it never queues behind another's request. Before each send it lets any
// waiting request of another owner go first and waits until the line is free, so it never
// has more than its one request on the line; it can be held (the auto poll or a calibration
// link has the line) and goes on where it stopped when released. The port stays the
// window's: stopping gives up its own request only.
// The time-out of each request is the time its frames take on the line, the silence before
// the answer and a margin for the device and the adapter.
#include "device/LineDevices.h"
#include "port/ModbusMaster.h"
#include "port/ModbusReply.h"
#include "port/RequestOwner.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

class LinePoll : public QObject {
    Q_OBJECT
  public:
    struct Plan {
        QList<int> addresses;
        int baud = 9600;
        int parity = 0;      // 0 none, 1 odd, 2 even
        int periodMs = 1000; // from the start of one round to the next; shorter rounds wait
        int skipRounds = 0;  // rounds a device that did not answer is left out
        int marginMs = 50;   // the wait for an answer beyond its frames' time on the line
        int energyEvery = 0; // the energy counters after the values every this many rounds; 0 never
        bool identifyAgain = false; // the identity read again when a silent device answers
    };

    explicit LinePoll(QString device, QObject* parent = nullptr);
    // Shares `shared` (the window's master, left open) with its other owners.
    explicit LinePoll(ModbusMaster& shared, QObject* parent = nullptr);
    ~LinePoll() override;

    // The time-out of a request of 8 bytes awaiting `answerBytes` at this speed and parity.
    static int AnswerTimeoutMs(int baud, int parity, int answerBytes, int marginMs);

    // The device the next start opens.
    void setDevice(const QString& device) { deviceName = device; }
    // Opens the port and starts the first round; false (and `failed`) when the port cannot
    // be opened or the plan names no device. Sharing a master, the port is left to it (the
    // first send opens it) and the speed and parity are the port's.
    bool start(const Plan& plan);
    // Stops at once: the request on the line is given up, the port closed.
    void stop();
    bool running() const { return active; }
    bool sharesMaster() const { return owner != nullptr; }
    // Holds the rounds before the next send (the request on the line ends as usual), or
    // lets them go on. Sharing a master only.
    void setHeld(bool on);
    bool held() const { return holding; }
    const Plan& plan() const { return current; }
    // The devices in the plan's order, with what their last exchange gave.
    const QList<LineDevice>& devices() const { return line; }
    // Rounds completed since the start.
    int rounds() const { return roundsDone; }
    ModbusMaster& Master() { return *via; }

  signals:
    // Device `index` was read (answer, refusal or no answer), or left out of this round.
    void deviceRead(int index);
    void roundEnded(int rounds);
    // A request to device `index` ended with `status`; `crcErrors` frames with a wrong CRC
    // came while its answer was awaited.
    void replied(int index, ReplyStatus status, int crcErrors);
    // The port could not be opened or failed; the poll has stopped. `reason` is the port's.
    void failed(const QString& reason);

  private:
    enum class Step { Identity, Values, Energy };
    void sendNext();
    void take(const ModbusReply& reply);
    void next(bool answered);
    void halt();

    QString deviceName;
    std::unique_ptr<ModbusMaster> master; // its own, or none when sharing
    ModbusMaster* via = nullptr;           // the master it sends with
    std::unique_ptr<RequestOwner> owner;   // sharing: its hold on the window's line
    bool holding = false;
    // Sharing: the line was busy with another's request at the last try.
    bool waitingForLine = false;
    bool lineBusy() const;
    void portFailed(PortFailure where);
    Plan current;
    QList<LineDevice> line;
    QTimer pause;             // the line's silence, or the rest of the period
    QElapsedTimer quietSince; // since the last answer; invalid after a time-out
    QElapsedTimer roundClock; // since the present round started
    bool active = false;
    bool roundStarted = false;
    int index = 0;
    int roundsDone = 0;
    Step step = Step::Values;
    bool energyDue = false; // the device just read gets its energy counters asked next
    // Through a gateway: its line runs at a speed of its own and it keeps the silences, so
    // the waits are those of the slowest line and no silence is kept here.
    bool gateway = false;
    int waitBaud() const;
    int waitParity() const;
    int silenceMs() const;
};
