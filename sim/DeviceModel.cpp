/*
 * A simulated instrument on the serial line, which answers Modbus requests from a map of register
 * words keyed by register number, with numbers two apart inside a block. handle() checks the
 * address and hands the request to one of four function handlers; every answer or exception frame
 * is finished by WithCrc. A read first brings its words up to date from the model's state:
 * measured values from the base values with optional drift, the clock from its offset or frozen
 * words, and the energy words from the energy object. A write passes writable() and the range
 * checks before any word is stored, and some writes then move the clock, clear energy, recalibrate
 * or change the slave address.
 */
#include "DeviceModel.h"
#include "platform/FloatBits.h"

#include "port/Crc16.h"
#include "device/Registers.h"

#include <cmath>

namespace sim {

namespace {
// Big-endian: bytes 0x01, 0x02 at `at` give 0x0102; nothing is bounds-checked, so callers test the
// frame size first.
uint16_t be16(const QByteArray& b, int at) {
    return uint16_t(uint8_t(b[at]) << 8 | uint8_t(b[at + 1]));
}
void put16(QByteArray& b, uint16_t v) {
    b.append(char(v >> 8));
    b.append(char(v & 0xFF));
}

// Nominal three-phase values: u volts and i amperes per phase, cos 0.9 lagging, 50 Hz.
void nominalValues(float* v, float u = 220.0f, float i = 5.0f) {
    // With cos 0.9 the sine is sqrt(0.19), about 0.436; for 220 V and 5 A each phase gets P 990, Q
    // about 479.6, S 1100 and a line voltage of about 381.
    const float cosf = 0.9f, sinf = std::sqrt(1 - cosf * cosf);
    for (int p = 0; p < 3; ++p) {
        v[p] = u;                     // Ua..Uc
        v[3 + p] = i;                 // Ia..Ic
        v[6 + p] = u * std::sqrt(3.0f); // Uab..Uca
        v[9 + p] = u * i * cosf;      // Pa..Pc
        v[12 + p] = u * i * sinf;     // Qa..Qc
        v[15 + p] = u * i;            // Sa..Sc
        v[18 + p] = cosf;             // Kpa..Kpc
    }
    // Totals are three times phase A; slots 26 to 28 repeat the phase voltage, the current and the
    // line voltage.
    v[21] = 3 * v[9];
    v[22] = 3 * v[12];
    v[23] = 3 * v[15];
    v[24] = cosf;
    v[25] = 50.0f;
    v[26] = u;
    v[27] = i;
    v[28] = v[6];
}
} // namespace

// The CRC goes after the frame, high byte first and low byte second, as the code writes them.
QByteArray WithCrc(QByteArray frame) {
    const uint16_t crc = Crc16(reinterpret_cast<const uint8_t*>(frame.constData()), int(frame.size()));
    frame.append(char(crc >> 8));
    frame.append(char(crc & 0xFF));
    return frame;
}

// nominalValues fills base before refreshMeasured reads it, and every block must be added before a
// read, since readHolding answers exception 2 for any register number missing from the map.
DeviceModel::DeviceModel() {
    nominalValues(base);
    addBlock(reg::MeasuredValues, reg::MeasuredCount);
    // Main parameters: version, parameter count, address, brightness, device number, year,
    // channel-1 speed and parity, scheme, type, 4 unused, channel-2 mode, speed, parity.
    const uint16_t main[17] = {200, 29, 1, 0, 1234, 2008, 9600, 0, 0, 0, 0, 0, 0, 0, 1, 9600, 0};
    // The seventeen main parameters sit at every second register number from MainParams.
    for (int i = 0; i < 17; ++i) words[reg::MainParams + 2 * i] = main[i];
    words[reg::CurrentStatus] = 0;  // also word 10 of the block
    words[reg::CurrentVariant] = 0;
    for (int n : {reg::LogicalAddress, reg::Brightness, reg::DeviceNumber, reg::Year,
                  reg::Channel1Speed, reg::Channel1Parity, reg::Scheme, reg::CurrentVariantWrite,
                  reg::PulseOutput, reg::ClearEnergy, reg::Channel2Mode, reg::Channel2Speed,
                  reg::Channel2Parity, reg::PowerStepUp, reg::PowerStepDown, reg::CurrentStepUp,
                  reg::CurrentStepDown, reg::CurrentTestMode, reg::StoreCalibration})
        writableSingles.insert(n);
    // These writable registers are given a word so that reading them finds an entry instead of
    // raising exception 2.
    for (int n : {reg::PowerStepUp, reg::PowerStepDown, reg::CurrentStepUp, reg::CurrentStepDown,
                  reg::CurrentTestMode, reg::StoreCalibration})
        words[n] = 0;
    addBlock(reg::DisplayRows, 6);
    words[reg::DisplayRows] = 0;
    words[reg::DisplayRows + 2] = 3;
    words[reg::DisplayRows + 4] = 9;
    addBlock(reg::References, 17);
    addBlock(reg::OutputCurrents, 17);
    addBlock(reg::Ratios, 8);
    // 100 V / 100 V and 5 A / 5 A; the device keeps the primaries times 1.3.
    const float ratios[4] = {130.0f, 100.0f, 6.5f, 5.0f};
    // Each float takes two words, so the four ratios start four register numbers apart: Ratios,
    // +4, +8 and +12.
    for (int k = 0; k < 4; ++k) setFloat(reg::Ratios + 4 * k, ratios[k]);
    addBlock(reg::Clock, 7);
    addBlock(reg::ClearingDate, 7);
    addBlock(reg::EnergyCounters, 8);
    refreshMeasured();
    refreshEnergy();
}

void DeviceModel::addBlock(int start, int count, uint16_t fill) {
    for (int i = 0; i < count; ++i) words[start + 2 * i] = fill;
}

// The high half of the float's bits goes to `number` and the low half to `number + 2`, the same
// pair that readFloat joins again.
void DeviceModel::setFloat(int number, float value) {
    const uint32_t w = FloatBits(value);
    words[number] = uint16_t(w >> 16);
    words[number + 2] = uint16_t(w & 0xFFFF);
}

float DeviceModel::readFloat(int number) const {
    const uint32_t w = uint32_t(words.value(number)) << 16 | words.value(number + 2);
    return BitsFloat(w);
}

void DeviceModel::setMeasured(int n, float value) {
    base[n] = value;
    refreshMeasured();
}

void DeviceModel::setNominal(float volts, float amps) {
    nominalValues(base, volts, amps);
    refreshMeasured();
}

void DeviceModel::setNoInfo(int n, bool on) {
    if (on) noInfo.insert(n);
    else noInfo.remove(n);
    refreshMeasured();
}

// The refresh comes first, so with drift on each call returns fresh values; they are read back
// through the words, so a value marked as having no information comes back as the float whose bits
// are all ones.
std::array<float, 29> DeviceModel::measuredNow() {
    refreshMeasured();
    std::array<float, 29> v{};
    for (int n = 0; n < 29; ++n) v[size_t(n)] = readFloat(4 * n);
    return v;
}

// A value with no information gets 0xFFFF in both of its words. Otherwise, with drift on, the
// factor stays within 1 ± 0.00025, because generateDouble gives a number in [0, 1).
void DeviceModel::refreshMeasured() {
    for (int n = 0; n < 29; ++n) {
        if (noInfo.contains(n)) {
            words[4 * n] = words[4 * n + 2] = 0xFFFF;
            continue;
        }
        // A drift of a few hundredths of a percent, the way a live network moves.
        const float wobble = drift ? float(1.0 + (rng.generateDouble() - 0.5) * 0.0005) : 1.0f;
        setFloat(4 * n, base[n] * wobble);
    }
}

// The counters come only from the total active and total reactive power, base[21] and base[22].
std::array<float, 4> DeviceModel::energyCounters(const QDateTime& now) const {
    return energy.counters(base[21], base[22], now);
}

// Writes the seven clearing-date words and the four counter floats; readHolding calls it only when
// a read overlaps either block.
void DeviceModel::refreshEnergy() {
    const std::array<uint16_t, 7> date = energy.clearingWords();
    for (int i = 0; i < 7; ++i) words[reg::ClearingDate + 2 * i] = date[size_t(i)];
    const std::array<float, 4> counters = energyCounters(QDateTime::currentDateTime());
    for (int i = 0; i < 4; ++i) setFloat(reg::EnergyCounters + 4 * i, counters[size_t(i)]);
}

// Only the value 0 clears the counters; any other value is refused, and the callers answer it with
// exception 3.
bool DeviceModel::clearingCommand(uint16_t value) {
    if (value != 0) return false;
    energy.clear(QDateTime::currentDateTime());
    return true;
}

ProfileRecordWords DeviceModel::profileRecord(int file, int k, const QDateTime& now) const {
    return profiles.record(file, k, now, energy.clearingDate(), energy.directed(base[21], base[22]));
}

// A frozen clock replays its seven stored words. The running clock maps Qt's Sunday, which is 7,
// to 0 by `% 7`.
void DeviceModel::refreshClock() {
    if (frozenClock) {
        for (int i = 0; i < 7; ++i) words[reg::Clock + 2 * i] = (*frozenClock)[size_t(i)];
        return;
    }
    const QDateTime now = clockNow();
    const uint16_t clock[7] = {uint16_t(now.time().second()), uint16_t(now.time().minute()),
                               uint16_t(now.time().hour()),   uint16_t(now.date().day()),
                               uint16_t(now.date().month()),  uint16_t(now.date().year()),
                               uint16_t(now.date().dayOfWeek() % 7)};
    for (int i = 0; i < 7; ++i) words[reg::Clock + 2 * i] = clock[i];
}

// Starts from the running time, the wall clock plus the offset, and replaces only the fields the
// write touches: a single write to clock word 5 changes just the year. Word 6, the day of week,
// lies outside offsets 0 to 10 and is ignored.
bool DeviceModel::setClock(int start, const QList<uint16_t>& values) {
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime running = now.addMSecs(clockOffsetMs);
    int f[6] = {running.time().second(), running.time().minute(), running.time().hour(),
                running.date().day(),    running.date().month(),  running.date().year()};
    for (int i = 0; i < values.size(); ++i) {
        const int offset = start + 2 * i - reg::Clock; // word k of the clock at 2304 + 2 k
        if (offset >= 0 && offset < 12 && offset % 2 == 0) f[offset / 2] = values[i];
    }
    // Years 2000 to 2099 only, so a year without its century is refused; the fields must
    // name an existing moment.
    const QDate date(f[5], f[4], f[3]);
    const QTime time(f[2], f[1], f[0]);
    if (f[5] < 2000 || f[5] > 2099 || !date.isValid() || !time.isValid()) return false;
    // The written second starts at the write: a read right after it gives the written time.
    clockOffsetMs = now.msecsTo(QDateTime(date, time));
    return true;
}

// After channel-1 speed code 3 is written this gives 9600, the stored rate; before any such write
// it gives 0, and the parity accessor gives -1.
int DeviceModel::writtenSpeed() const { return speedWritten ? words.value(reg::Channel1Speed) : 0; }

int DeviceModel::writtenParity() const { return parityWritten ? words.value(reg::Channel1Parity) : -1; }

// Block sizes are in words, so inBlock(References, 34) covers 68 register numbers. The clock
// allows only its first six words, which leaves the day of week read-only.
bool DeviceModel::writable(int number) const {
    auto inBlock = [number](int start, int words) { return number >= start && number < start + 2 * words; };
    return writableSingles.contains(number) || inBlock(reg::DisplayRows, 6) ||
           inBlock(reg::References, 34) || inBlock(reg::OutputCurrents, 34) ||
           inBlock(reg::Ratios, 8) || inBlock(reg::Clock, 6);
}

// Five bytes: the current slave address, the function with bit 7 set, the code and the CRC. Here
// code 1 answers an unknown function, 2 a register that is missing or not writable, and 3 a bad
// size or value.
QByteArray DeviceModel::exception(uint8_t function, uint8_t code) const {
    QByteArray a;
    a.append(char(slaveAddress));
    a.append(char(function | 0x80));
    a.append(char(code));
    return WithCrc(a);
}

std::optional<QByteArray> DeviceModel::handle(const QByteArray& rq) {
    // A frame shorter than four bytes or one for another address gets no answer at all, not an
    // exception.
    if (rq.size() < 4 || uint8_t(rq[0]) != slaveAddress) return std::nullopt;
    switch (uint8_t(rq[1])) {
    case 0x03: return readHolding(rq);
    case 0x06: return writeSingle(rq);
    case 0x10: return writeMultiple(rq);
    case 0x14: return readProfile(rq);
    default: return exception(uint8_t(rq[1]), 1);
    }
}

// A read refreshes measured values or the clock only when it starts exactly at that block. The
// energy words are refreshed when the read merely overlaps them, so start ClearingDate - 2 with
// count 2 also refreshes.
QByteArray DeviceModel::readHolding(const QByteArray& rq) {
    if (rq.size() != 8) return exception(3, 3);
    const int start = be16(rq, 2), count = be16(rq, 4);
    if (count < 1 || count > 125) return exception(3, 3);
    if (start == reg::MeasuredValues) refreshMeasured();
    if (start == reg::Clock) refreshClock();
    // Register numbers step by 2 within a block: the read covers start .. start + 2 count - 1.
    auto covers = [&](int block, int blockWords) {
        return start < block + 2 * blockWords && block < start + 2 * count;
    };
    if (covers(reg::ClearingDate, 7) || covers(reg::EnergyCounters, 8)) refreshEnergy();
    // One missing word anywhere in the range refuses the whole read, so a partial answer is never
    // sent.
    for (int i = 0; i < count; ++i)
        if (!words.contains(start + 2 * i)) return exception(3, 2);
    QByteArray a;
    a.append(char(slaveAddress));
    a.append(char(0x03));
    a.append(char(2 * count));
    for (int i = 0; i < count; ++i) put16(a, words.value(start + 2 * i));
    return WithCrc(a);
}

// Every check runs before any word is stored, so a refused write leaves the model unchanged. The
// echo is the request's first six bytes with a new CRC.
QByteArray DeviceModel::writeSingle(const QByteArray& rq) {
    if (rq.size() != 8) return exception(6, 3);
    const int number = be16(rq, 2);
    const uint16_t value = be16(rq, 4);
    if (!writable(number)) return exception(6, 2);
    static const uint16_t rates[6] = {1200, 2400, 4800, 9600, 19200, 38400};
    const bool speed = number == reg::Channel1Speed || number == reg::Channel2Speed;
    const bool parity = number == reg::Channel1Parity || number == reg::Channel2Parity;
    if (number == reg::LogicalAddress && (value < 1 || value > 247)) return exception(6, 3);
    if ((speed && value > 5) || (parity && value > 2)) return exception(6, 3);
    if (number == reg::CurrentTestMode && value > 3) return exception(6, 3); // 0 normal, 1..3 a limit
    if (number == reg::StoreCalibration && value != 0) return exception(6, 3); // only 0 stores
    if (number == reg::PulseOutput && value > 4) return exception(6, 3); // five modes, 0..4
    if (number == reg::CurrentVariantWrite) {
        // Two variants; written at 530, read back at 534 (530 reads the device type).
        if (value > 1) return exception(6, 3);
        words[reg::CurrentVariant] = value;
        return WithCrc(rq.left(6));
    }
    // A clock write is checked through setClock; the raw word is stored as well, but the next
    // clock read overwrites it from the offset.
    if (inClock(number) && !setClock(number, {value})) return exception(6, 3);
    if (number == reg::ClearEnergy && !clearingCommand(value)) return exception(6, 3);
    if (number == reg::StoreCalibration) ++calibrationStores;
    const QByteArray echo = WithCrc(rq.left(6));
    if (speed) {
        // Speeds are read back as the rate, written as its code.
        words[number] = rates[value];
        if (number == reg::Channel1Speed) speedWritten = true;
    } else {
        words[number] = value;
        if (number == reg::Channel1Parity) parityWritten = true;
    }
    if (number == reg::LogicalAddress) slaveAddress = uint8_t(value); // answers the write, then moves
    // value % 3 picks the phase: code 4 raises phase B by 1%, so 990 becomes 999.9 and the total P
    // is summed again. Q and S are left as they are.
    if (number == reg::PowerStepUp || number == reg::PowerStepDown) {
        // One step of a phase's active power: codes 0 to 2 small, 3 to 5 ten times larger.
        const int phase = value % 3;
        const float step = (value < 3 ? 0.001f : 0.01f) * (number == reg::PowerStepUp ? 1 : -1);
        base[9 + phase] *= 1 + step;
        base[21] = base[9] + base[10] + base[11];
        refreshMeasured();
    }
    return echo;
}

QByteArray DeviceModel::writeMultiple(const QByteArray& rq) {
    if (rq.size() < 9) return exception(0x10, 3);
    const int start = be16(rq, 2), count = be16(rq, 4);
    const int byteCount = uint8_t(rq[6]);
    // The data words are counted from the frame size less 7 header bytes and 2 CRC bytes: a
    // 13-byte frame carries 2 words, whatever `count` says.
    const int dataWords = (int(rq.size()) - 9) / 2;
    if (count < 1 || byteCount != 2 * count || dataWords < 1) {
        // The ratio writes send a count of 8 with four data bytes; the device takes the
        // words that are there.
        if (!(dataWords == 2 && count >= 2)) return exception(0x10, 3);
    }
    for (int i = 0; i < dataWords; ++i)
        if (!writable(start + 2 * i)) return exception(0x10, 2);
    QList<uint16_t> values;
    for (int i = 0; i < dataWords; ++i) values << be16(rq, 7 + 2 * i);
    if (inClock(start) && !setClock(start, values)) return exception(0x10, 3);
    // The index of ClearEnergy among the written words; it applies only when that register falls
    // on the write's step of 2 and inside the data.
    const int clearAt = (reg::ClearEnergy - start) / 2;
    if (reg::ClearEnergy >= start && (reg::ClearEnergy - start) % 2 == 0 && clearAt < dataWords &&
        !clearingCommand(values[clearAt]))
        return exception(0x10, 3);
    for (int i = 0; i < dataWords; ++i) words[start + 2 * i] = values[i];
    // Every two-word write is taken as one float and handed to calibrate.
    if (dataWords == 2) calibrate(start, readFloat(start));
    return WithCrc(rq.left(6));
}

// Writing 100 to a ratio primary, at Ratios or Ratios + 8, stores 130. A write at References + 4k
// with k below 9 sets the measured value at table entry k, so k = 3 sets value 6.
void DeviceModel::calibrate(int number, float value) {
    // The primaries of the ratios are kept times 1.3, as the device reads them back.
    if (number == reg::Ratios || number == reg::Ratios + 8) setFloat(number, value * 1.3f);
    // A reference value makes its channel read the reference from now on.
    static const int kReferenceValue[9] = {0, 1, 2, 6, 7, 8, 3, 4, 5}; // 1792, 1796, ... 1824
    const int k = (number - reg::References) / 4;
    if (number >= reg::References && (number - reg::References) % 4 == 0 && k < 9)
        setMeasured(kReferenceValue[k], value);
}

QByteArray DeviceModel::readProfile(const QByteArray& rq) {
    // The request must be exactly 11 bytes with 0x0C at byte 2; file, record and length follow as
    // big-endian words.
    if (rq.size() != 11 || uint8_t(rq[2]) != 0x0C) return exception(0x14, 3);
    const int file = be16(rq, 3), record = be16(rq, 5), length = be16(rq, 7);
    // The length must be a multiple of 8 and name 1 to 10 records: length 16 gives 2 records and a
    // byte count of 32.
    const int records = length / 8;
    if (PowerProfiles::intervalSecs(file) == 0 || length % 8 != 0 || records < 1 || records > 10)
        return exception(0x14, 2);
    // Address, function, 0x0C, 16 per record, 6, the records, CRC.
    QByteArray a;
    a.append(char(slaveAddress));
    a.append(char(0x14));
    a.append(char(0x0C));
    a.append(char(records * 16));
    a.append(char(0x06));
    // Numbered from the interval running on the device's own clock at this request.
    const QDateTime now = clockNow();
    for (int r = 0; r < records; ++r) a += profileRecord(file, record + r, now).bytes();
    return WithCrc(a);
}

} // namespace sim
