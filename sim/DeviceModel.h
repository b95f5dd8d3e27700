#pragma once
// The simulated transducer's memory and its Modbus answers, without any I/O.
//
// Register numbering follows the device: within a block, value word i has the number
// start + 2 i, so a read of N words from S returns the words numbered S, S+2, ..., and
// single values are read or written by their own number (for example the connection
// scheme, word 8 of the block at 512, is 528).
#include "EnergyStore.h"
#include "PowerProfiles.h"
#include "device/Registers.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>
#include <array>
#include <cstdint>
#include <optional>

namespace sim {

class DeviceModel {
public:
    DeviceModel();

    uint8_t address() const { return slaveAddress; }
    void setAddress(uint8_t a) { slaveAddress = a; }

    // The answer to one complete request frame (CRC already checked), or nothing when the
    // device stays silent (another address, broadcast).
    std::optional<QByteArray> handle(const QByteArray& request);

    bool has(int number) const { return words.contains(number); }
    uint16_t word(int number) const { return words.value(number); }
    void setWord(int number, uint16_t value) { words[number] = value; }
    void setFloat(int number, float value); // words number and number + 2
    float readFloat(int number) const;

    // Measured value n (0..28); `noInfo` sends FF FF FF FF for it instead.
    void setMeasured(int n, float value);
    // Nominal three-phase values of `volts` per phase and `amps` per phase (cos 0.9, 50 Hz);
    // a new model has 220 V and 5 A.
    void setNominal(float volts, float amps);
    void setNoInfo(int n, bool on);
    bool isNoInfo(int n) const { return noInfo.contains(n); }
    // The 29 values as a read of the measured block would give them now (drift included);
    // a value without information reads as a NaN.
    std::array<float, 29> measuredNow();
    // Program version: 200 and above has the second RS-485 channel (17-word block).
    void setVersion(uint16_t v) { words[512] = v; }
    void setDrift(bool on) { drift = on; }
    bool drifts() const { return drift; }
    // The channel-1 speed once the PC has written one: the device then answers only a line
    // at that speed.
    // How often the calibration was stored (767 := 0).
    int storedCalibrations() const { return calibrationStores; }
    int writtenSpeed() const;
    // The channel-1 parity once the PC has written one (0 none, 1 odd, 2 even), else -1.
    int writtenParity() const;

    // The clock's seven words (seconds, minutes, hours, day, month, four-digit year, day of
    // the week) read exactly as given, whatever they denote, until unfrozen.
    void freezeClock(std::array<uint16_t, 7> words) { frozenClock = words; }
    void unfreezeClock() { frozenClock.reset(); }
    // The device's running clock: the PC's moved by `ms` (as a write of the clock moves it).
    // The profiles number their records from the interval running on this clock.
    void setClockOffset(qint64 ms) { clockOffsetMs = ms; }
    QDateTime clockNow() const { return QDateTime::currentDateTime().addMSecs(clockOffsetMs); }

    // The energy information (EnergyStore): cleared 2 days and 3 hours before the model was
    // made, counted from the total powers (values 21 and 22), cleared by 538 := 0.
    QDateTime clearingDate() const { return energy.clearingDate(); }
    void setClearingDate(const QDateTime& local) { energy.setClearingDate(local); }
    void setClearingWords(const std::array<uint16_t, 7>& w) { energy.setClearingWords(w); }
    int clearings() const { return energy.clearings(); }
    void setReverseShare(double share) { energy.setReverseShare(share); }
    // A+ Wh, A- Wh, R+ varh, R- varh as a read at `now` gives them.
    std::array<float, 4> energyCounters(const QDateTime& now) const;

    // The power profiles of function 20 (PowerProfiles): file 0 the 3-minute, file 10 the
    // 30-minute profile; record k as a request at `now` (the device's clock) gets it.
    void setProfileOutage(int file, int firstK, int lastK) { profiles.setOutage(file, firstK, lastK); }
    void setProfileNoInfo(int file, int k) { profiles.setNoInfo(file, k); }
    ProfileRecordWords profileRecord(int file, int k, const QDateTime& now) const;

private:
    QByteArray exception(uint8_t function, uint8_t code) const;
    QByteArray readHolding(const QByteArray& rq);
    QByteArray writeSingle(const QByteArray& rq);
    QByteArray writeMultiple(const QByteArray& rq);
    QByteArray readProfile(const QByteArray& rq);
    void refreshMeasured();
    void refreshClock();
    void refreshEnergy();
    // The clearing command 538 := 0; false (refused) for any other value.
    bool clearingCommand(uint16_t value);
    // Sets the fields of the running clock that a write covers; false when the result is
    // no valid date and time.
    bool setClock(int start, const QList<uint16_t>& values);
    static bool inClock(int number) { return number >= reg::Clock && number < reg::Clock + 12; }
    bool writable(int number) const;
    // What a float written at `number` does beyond being stored.
    void calibrate(int number, float value);
    void addBlock(int start, int count, uint16_t fill = 0);

    uint8_t slaveAddress = 1;
    QMap<int, uint16_t> words;
    QSet<int> writableSingles;
    float base[29] = {};
    QSet<int> noInfo;
    bool drift = true;
    bool parityWritten = false;
    bool speedWritten = false;
    int calibrationStores = 0;
    QRandomGenerator rng{4416};
    qint64 clockOffsetMs = 0; // the device's clock minus the PC's
    std::optional<std::array<uint16_t, 7>> frozenClock;
    EnergyStore energy{QDateTime::currentDateTime()};
    PowerProfiles profiles;
};

QByteArray WithCrc(QByteArray frame);

} // namespace sim
