#pragma once
// The configurations of the devices of a line, one device after another, as a sequence with
// states: read every device's configuration, compare a file with every device, plan what a
// write of a file would change on every device, or write a file to every device.
//
// A write never sends the identity (device number, year, logical address); on each device
// it first reads the configuration (nothing is written to a device whose read fails), then
// writes the settings that differ in ConfigWrite's order (the line's speed and parity last),
// then reads the device back to check them. One device's failure never stops the others.
//
// Its user (the command line through Line::send, the window through a RequestOwner on its
// master) drives it as it drives ConfigRead and ConfigWrite:
//
//     run.start(LineConfigRun::Job::Write, addresses, portSettings, file);
//     while (run.running()) {
//         if (run.line() != portSettings) set the port to run.line();
//         wait run.pauseBefore() ms;
//         send run.request() with SenderOf(kind);
//         run.take(reply);           // whatever it is; one given up changes nothing
//     }
//     for (const auto& d : run.devices()) show d.address, LineConfigRun::OutcomeText(d);
//
// A device whose write changes its channel-1 speed or parity is followed there for the rest
// of its write and its read back (line() says so); the next device is asked at the settings
// the run started with, and the run ends with line() back at them. stop() ends the run
// after the device being written (a write and its read back are never cut short); a read,
// a compare or a plan, or a write still reading before it writes, ends at once, and its
// device counts as not reached. The present request's reply, when it comes after that, is
// ignored.
#include "device/ConfigCompare.h"
#include "device/ConfigRead.h"
#include "device/ConfigWrite.h"
#include "device/DeviceScan.h"
#include "port/Inquiry.h"
#include "port/ModbusReply.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class LineConfigRun {
public:
    enum class Job {
        Read,    // each device's configuration
        Compare, // the file against each device: the rows and the changes a write would send
        Plan,    // what a write of the file would change on each device, nothing sent
        Write,   // the file written to each device
    };
    enum class Outcome {
        Waiting,     // not asked yet (while the run goes on)
        Read,        // Read: read
        Same,        // Compare: a write would send nothing
        Differs,     // Compare: a write would send `changes`
        Planned,     // Plan: a write would send `changes` (none: nothing to write)
        Written,     // Write: `changes` written and read back with their new values
        Unchanged,   // Write: the device already held the file's settings, nothing sent
        Refused,     // the device refused a request (`failure` its text); a write: `progress`
        NoAnswer,    // no answer (or the port failed: `failure` says); a write: `progress`
        NotWritten,  // Write: its read before the write failed (`failure`), or it was changed
                     // since the plan agreed to (`changedSincePlan`): nothing sent
        NotTaken,    // Write: written, but `notTaken` read back with other values
        NotReadBack, // Write: written, but the read back failed (`failure`)
        NotReached,  // the run was stopped before this device
    };
    struct Device {
        int address = 0;
        Outcome outcome = Outcome::Waiting;
        // Read, Compare, Plan, Write: the configuration read (before the write); for a
        // write read back, the one read back.
        DeviceConfig config;
        bool configRead = false;
        QList<ConfigRow> rows;         // Compare: every setting the device or the file holds
        QList<ConfigChange> changes;   // Compare, Plan: what a write sends; Write: what was sent
        QList<ConfigChange> notTaken;  // NotTaken: the settings read back with other values
        QStringList missing;           // Compare, Plan, Write: the file's settings the device lacks
        QStringList keptByGateway;     // the line's settings left out (setKeepLineSettings)
        QString failure;               // Refused, NoAnswer, NotWritten, NotReadBack: why
        QString progress;              // a write broken off: "Записано: …. Не записано: …."
        bool lineStepUnanswered = false; // the write broke off on the line's speed, parity
        bool changedSincePlan = false;   // NotWritten: `changes` are not those agreed to
        // The channel-1 speed and parity the device is on after its write, when the write
        // changed them (`moved`); otherwise the run's own.
        ScanLine movedTo;
        bool moved = false;
        bool succeeded() const;
    };

    // Through a gateway the line's speed and parity are the gateway's: a plan or a write
    // leaves them out (each device's keptByGateway names them). Before start().
    void setKeepLineSettings(bool keep) { keepLine = keep; }
    // `line` is the speed and parity the port is on; `file` is for every job but Read.
    // Addresses repeated count once.
    void start(Job job, const QList<int>& addresses, ScanLine line, const DeviceConfig& file = {});
    // A write after a plan the user agreed to (a Plan run's devices): only the devices with
    // changes planned are written, and one whose changes are no longer those planned (it was
    // changed since) is not written (NotWritten). With `fresh` (no time passed since the
    // plan: no question was asked) the plan's readings stand for the read before the write;
    // otherwise each device is read again first.
    void startAgreed(const QList<Device>& planned, ScanLine line, const DeviceConfig& file, bool fresh);
    Job job() const { return what; }
    bool running() const { return at < list.size() && !ended; }
    // The present request, and the device's pause before it in ms.
    TInquiry request() const;
    int pauseBefore() const;
    // The speed and parity the present request goes out at; after the run, the start's.
    ScanLine line() const { return now; }
    void take(const ModbusReply& reply);

    // Asked to stop: see the head of the file. Whether it was asked.
    void stop();
    bool stopAsked() const { return stopping; }
    // A device's write (or its read back) is under way: a stop waits for its end.
    bool writing() const;
    // The device being asked (its index in devices()), or -1 when none is.
    int currentIndex() const { return running() ? int(at) : -1; }

    const QList<Device>& devices() const { return list; }
    // The addresses whose outcome is known, and those a stop left.
    QList<int> doneAddresses() const;
    QList<int> notReachedAddresses() const;
    // Every device succeeded: read, compared (same or differs), planned, written or unchanged.
    bool allSucceeded() const;
    // A write after a plan, device by device in the plan's order: the written device's own
    // outcome, or for one the write left out, Unchanged (nothing planned) or NotWritten (its
    // read for the plan failed). Devices a stop left out of the plan are left out.
    static QList<Device> AfterAgreed(const QList<Device>& planned, const QList<Device>& written);

    // The device's outcome in one line, the same words on the command line and in the
    // window: "записано: 2 (Яркость: максим. → низкая; …)", "отказ: <device's text>. Записано:
    // …. Не записано: ….", "Нет ответа от устройства !", "не записано: не прочитан перед
    // записью (…)" …
    static QString OutcomeText(const Device& device);
    // The outcome's word alone ("записано", "без изменений", "отказ", "нет ответа", …).
    static QString OutcomeWord(Outcome outcome);
    // "Сделано: адреса 1, 2. Не выполнено: адреса 3, 4." after a stop.
    QString stopText() const;
    // The changes as one text: "Яркость: максим. → низкая; Строка 2: … → …".
    static QString ChangesText(const QList<ConfigChange>& changes);

private:
    enum class Phase { Reading, Writing, ReadingBack };
    void beginDevice();
    void readEnded();
    void planDevice();
    void writeEnded();
    void readBackEnded();
    void deviceEnded();
    Device& device() { return list[at]; }

    Job what = Job::Read;
    QList<Device> list;
    qsizetype at = 0;
    Phase phase = Phase::Reading;
    ScanLine startLine;
    ScanLine now;
    DeviceConfig file;
    bool keepLine = false;
    bool stopping = false;
    bool ended = true;
    QMap<int, QList<ConfigChange>> agreed; // startAgreed: the changes planned, by address
    QMap<int, DeviceConfig> readings;      // startAgreed with fresh readings: by address
    ConfigRead read;
    ConfigWrite write;
};
