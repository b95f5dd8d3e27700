#pragma once
// The line a command works on: the tool's master on the port, speed and parity chosen (by
// option, else the settings file's, as the window's connection group takes them), and the
// exchanges run one at a time on the event loop. The failure of an exchange is printed in
// the window's words and turned into the exit status; a stop signal ends the wait at once.
#include "Options.h"
#include "device/DeviceScan.h"
#include "port/Inquiry.h"
#include "port/ModbusReply.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class ModbusMaster;
class StopSignals;
class TIniFile;

class Line : public QObject {
    Q_OBJECT
  public:
    Line(const Options& options, StopSignals& stop);
    ~Line() override;

    // Opens the port; Done, or Port after its message.
    int open();
    // Closes the port.
    void close();
    ModbusMaster& Master() { return *master; }
    // The port's number as the window names it (0 when it was named by its device) and its
    // device.
    int portNumber() const { return number; }
    QString device() const;
    ScanLine settings() const { return {baud, parity}; }
    // Follows the device to another speed and parity: the port takes them from now on.
    void setSettings(ScanLine line);

    struct Result {
        int status = 0; // an exit status: Done for an answer
        ModbusReply reply;
        bool answered() const { return status == 0; }
    };
    // Puts a request out with `send`, no sooner than the line's 3.5 characters of silence
    // after the last exchange, and waits for its outcome. A failure is printed (with
    // `context` in front when it is not empty); a stop abandons the exchange.
    Result exchange(const std::function<bool(ModbusMaster&, ReplyHandler)>& send,
                    const QString& context = {});
    // The exchange of a request with the sender its kind names (device/RequestKinds).
    Result send(const TInquiry& q, const QString& context = {});
    // Whether the command sends further requests after a failed one (a poll of several
    // rounds or devices): only then does a port failure's message say that the next request
    // tries again.
    void setRepeating(bool repeating) { repeats = repeating; }
    // Waits `ms`; false when a stop came first.
    bool wait(int ms);
    bool stopped() const;
    // While set, a stop that comes neither cuts an exchange nor a wait short: a write that
    // must not break off in the middle runs on, and stopped() tells its user afterwards.
    void setStopWaits(bool waits) { stopWaits = waits; }
    StopSignals& stopSignals() { return stop; }
    // The exit status of the stop that came, or Done.
    int stopStatus() const;

  private:
    void portFailed(int where);
    // A stop came and is not to wait.
    bool interrupted() const { return stopped() && !stopWaits; }

    StopSignals& stop;
    std::unique_ptr<TIniFile> ini;
    std::unique_ptr<ModbusMaster> master;
    QString path; // the device when the port was named by it
    int number = 1;
    int baud = 9600;
    int parity = 0;
    int portFailure = -1;     // the PortFailure of the exchange under way, -1 for none
    bool repeats = false;
    bool stopWaits = false;
    QElapsedTimer sinceReply; // since the last exchange ended; invalid before the first
};
