#pragma once
// The simulated transducer's memory and its Modbus answers, without any I/O.
//
// Register numbering follows the device: within a block, value word i has the number
// start + 2 i, so a read of N words from S returns the words numbered S, S+2, ..., and
// single values are read or written by their own number (for example the connection
// scheme, word 8 of the block at 512, is 528).
#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>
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
    void setNoInfo(int n, bool on);
    // Program version: 200 and above has the second RS-485 channel (17-word block).
    void setVersion(uint16_t v) { words[512] = v; }
    void setDrift(bool on) { drift = on; }
    // The channel-1 speed once the PC has written one: the device then answers only a line
    // at that speed.
    // How often the calibration was stored (767 := 0).
    int storedCalibrations() const { return calibrationStores; }
    int writtenSpeed() const;

    // Profile files for function 20: 0 the 3-minute, 10 the 30-minute profile.
    static constexpr int kProfileRecordSize = 18;

private:
    QByteArray exception(uint8_t function, uint8_t code) const;
    QByteArray readHolding(const QByteArray& rq);
    QByteArray writeSingle(const QByteArray& rq);
    QByteArray writeMultiple(const QByteArray& rq);
    QByteArray readProfile(const QByteArray& rq);
    void refreshMeasured();
    void refreshClock();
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
    bool speedWritten = false;
    int calibrationStores = 0;
    QRandomGenerator rng{4416};
    QDateTime clockBase = QDateTime::currentDateTime();
    qint64 clockOffsetSecs = 0;
};

QByteArray WithCrc(QByteArray frame);

} // namespace sim
