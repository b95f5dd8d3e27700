#pragma once
// Finding a transducer on the line: every address of a range is probed at each speed and
// parity of a plan with a one-register read of the program version (register 512), and a
// device that answers is read once more for its identity block (10 registers from 512: the
// device type at offset 9). The scan only reads; it never writes to any device.
//
// It runs its own master on the device of the window's port, so the window's pages see none
// of its exchanges; the window's port must be closed while it runs (it opens itself again
// when next used). Each probe waits for its request and a 1-register answer on the line,
// the silence before the answer, and a margin for the device and the adapter.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <memory>

class ModbusMaster;

struct ScanLine {
    int baud = 9600;
    int parity = 0; // 0 none, 1 odd, 2 even
    bool operator==(const ScanLine&) const = default;
};

struct ScanPlan {
    QList<ScanLine> lines;
    int firstAddress = 1;
    int lastAddress = 247;
    int marginMs = 50;

    int probes() const { return lines.size() * std::max(0, lastAddress - firstAddress + 1); }
    // The time the plan takes when no device answers: the sum of the probes' time-outs.
    qint64 silentLineMs() const;

    // Addresses 1 to 10 at one speed and parity.
    static ScanPlan Quick(ScanLine current);
    // The given speeds and parities with `current` first (the likeliest), then the
    // current parity's other speeds from the fastest down, then the other parities.
    static ScanPlan Full(ScanLine current, const QList<int>& bauds, const QList<int>& parities);
};

// A device that answered a probe.
struct FoundDevice {
    int address = 0;
    ScanLine line;
    int version = -1;   // program version; -1 when the probe got an exception
    int type = -1;      // device type word; -1 when the identity read got no answer
    int exception = 0;  // the exception code the probe got, 0 for a normal answer
    int identityException = 0; // the exception code the identity read got
};

// The columns of the list of devices found, and a device's cells in them: address, speed,
// parity, program version ("—" without one), and its type, or why that is not known (the
// exception its probe or identity read got, or no answer to the identity read).
extern const QStringList kFoundDeviceColumns;
QStringList FoundDeviceCells(const FoundDevice& device);
QString FoundDeviceTypeText(const FoundDevice& device);
// How a scan ended and what it found.
QString ScanEndText(bool cancelled, int found);
// The port failed while the scan ran.
QString ScanPortFailedText(const QString& device, const QString& reason);

class DeviceScan : public QObject {
    Q_OBJECT
public:
    explicit DeviceScan(QString device, QObject* parent = nullptr);
    ~DeviceScan() override;

    // The answer time-out of one probe.
    static int ProbeTimeoutMs(ScanLine line, int marginMs);

    // The device the next start opens.
    void setDevice(const QString& device) { deviceName = device; }
    // Starts the plan; false (and `failed`) when the port cannot be opened. On a port whose
    // speed and parity are not the tool's to set (a gateway's), only the plan's first speed
    // and parity are searched.
    bool start(const ScanPlan& plan);
    // Stops at once; nothing more is sent and `finished(true)` follows.
    void cancel();
    bool running() const { return active; }
    int done() const { return probesDone; }
    int total() const { return plan.probes(); }
    const QList<FoundDevice>& found() const { return devices; }
    // Milliseconds the rest of the plan takes at most (every remaining probe timed out).
    qint64 remainingMs() const;
    ModbusMaster& Master() { return *master; }

signals:
    // Before each probe: the address and line it goes to.
    void probing(int address, ScanLine line);
    void progress(int done, int total);
    // A device answered; a receiver may cancel() the search from here.
    void deviceFound(const FoundDevice& device);
    // The plan ran to its end, or was cancelled.
    void finished(bool cancelled);
    // The port could not be opened or failed; the scan is over (no `finished`). `reason`
    // is the port's own.
    void failed(const QString& reason);

private:
    // The line whose frames' time the waits take: the plan's, or through a gateway the
    // slowest, since its line runs at a speed of its own.
    ScanLine waitLine() const;
    bool gateway = false;
    enum class Step { Probe, Identity };
    void sendNext();
    void probeEnded();
    void report();
    void stop();
    void finish(bool cancelled);

    QString deviceName;
    std::unique_ptr<ModbusMaster> master;
    ScanPlan plan;
    QTimer pause; // the line's silence after an answer
    bool active = false;
    int lineIndex = 0;
    int address = 0;
    int probesDone = 0;
    Step step = Step::Probe;
    FoundDevice candidate;
    QList<FoundDevice> devices;
};
