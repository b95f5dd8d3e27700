#include "DeviceModel.h"

#include "port/Crc16.h"

#include <cmath>
#include <cstring>

namespace sim {

namespace {
uint16_t be16(const QByteArray& b, int at) {
    return uint16_t(uint8_t(b[at]) << 8 | uint8_t(b[at + 1]));
}
void put16(QByteArray& b, uint16_t v) {
    b.append(char(v >> 8));
    b.append(char(v & 0xFF));
}

// Nominal three-phase values: 220 V phases, 5 A, cos 0.9 lagging, 50 Hz.
void nominalValues(float* v) {
    const float u = 220.0f, i = 5.0f, cosf = 0.9f, sinf = std::sqrt(1 - cosf * cosf);
    for (int p = 0; p < 3; ++p) {
        v[p] = u;                     // Ua..Uc
        v[3 + p] = i;                 // Ia..Ic
        v[6 + p] = u * std::sqrt(3.0f); // Uab..Uca
        v[9 + p] = u * i * cosf;      // Pa..Pc
        v[12 + p] = u * i * sinf;     // Qa..Qc
        v[15 + p] = u * i;            // Sa..Sc
        v[18 + p] = cosf;             // Kpa..Kpc
    }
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

QByteArray WithCrc(QByteArray frame) {
    const uint16_t crc = Crc16(reinterpret_cast<const uint8_t*>(frame.constData()), int(frame.size()));
    frame.append(char(crc >> 8));
    frame.append(char(crc & 0xFF));
    return frame;
}

DeviceModel::DeviceModel() {
    nominalValues(base);
    addBlock(0, 58);   // measured values
    // Main parameters: version, parameter count, address, brightness, device number, year,
    // channel-1 speed and parity, scheme, type, 4 unused, channel-2 mode, speed, parity.
    const uint16_t main[17] = {200, 29, 1, 0, 1234, 2008, 9600, 0, 0, 0, 0, 0, 0, 0, 1, 9600, 0};
    for (int i = 0; i < 17; ++i) words[512 + 2 * i] = main[i];
    words[532] = 0; // current-output status (also word 10 of the block)
    words[534] = 0; // current-output variant
    for (int n : {516, 518, 520, 522, 524, 526, 528, 530, 536, 538, 540, 542, 544, 640, 641, 642,
                  643, 766, 767})
        writableSingles.insert(n);
    for (int n : {640, 641, 642, 643, 766, 767}) words[n] = 0;
    addBlock(1024, 6);                 // display rows
    words[1024] = 0;
    words[1026] = 3;
    words[1028] = 9;
    addBlock(1792, 17);                // voltage and current references (floats)
    addBlock(1920, 17);                // measured output currents (floats)
    addBlock(2048, 8);                 // transformer ratios (4 floats)
    for (int k = 0; k < 4; ++k) setFloat(2048 + 4 * k, 1.0f);
    addBlock(2304, 7);                 // clock
    addBlock(2318, 7);                 // date of the last clearing
    const QDate cleared = QDate::currentDate().addDays(-2);
    const uint16_t clearing[7] = {0, 0, 0, uint16_t(cleared.day()), uint16_t(cleared.month()),
                                  uint16_t(cleared.year() % 100), 0};
    for (int i = 0; i < 7; ++i) words[2318 + 2 * i] = clearing[i];
    addBlock(2560, 8);                 // energy counters (4 floats)
    refreshMeasured();
}

void DeviceModel::addBlock(int start, int count, uint16_t fill) {
    for (int i = 0; i < count; ++i) words[start + 2 * i] = fill;
}

void DeviceModel::setFloat(int number, float value) {
    uint32_t w;
    std::memcpy(&w, &value, 4);
    words[number] = uint16_t(w >> 16);
    words[number + 2] = uint16_t(w & 0xFFFF);
}

float DeviceModel::readFloat(int number) const {
    const uint32_t w = uint32_t(words.value(number)) << 16 | words.value(number + 2);
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

void DeviceModel::setMeasured(int n, float value) {
    base[n] = value;
    refreshMeasured();
}

void DeviceModel::setNoInfo(int n, bool on) {
    if (on) noInfo.insert(n);
    else noInfo.remove(n);
    refreshMeasured();
}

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
    const float energy = float(QDateTime::currentSecsSinceEpoch() % 1000000) / 3600.0f;
    setFloat(2560, energy * base[21] / 1000.0f);
    setFloat(2564, 0.0f);
    setFloat(2568, energy * base[22] / 1000.0f);
    setFloat(2572, 0.0f);
}

void DeviceModel::refreshClock() {
    const QDateTime now = QDateTime::currentDateTime().addSecs(clockOffsetSecs);
    const uint16_t clock[7] = {uint16_t(now.time().second()), uint16_t(now.time().minute()),
                               uint16_t(now.time().hour()),   uint16_t(now.date().day()),
                               uint16_t(now.date().month()),  uint16_t(now.date().year() % 100),
                               uint16_t(now.date().dayOfWeek() % 7)};
    for (int i = 0; i < 7; ++i) words[2304 + 2 * i] = clock[i];
}

bool DeviceModel::writable(int number) const {
    return writableSingles.contains(number) || (number >= 1024 && number <= 1034) ||
           (number >= 1792 && number <= 1858) || (number >= 1920 && number <= 1986) ||
           (number >= 2048 && number <= 2062) || (number >= 2304 && number <= 2314);
}

QByteArray DeviceModel::exception(uint8_t function, uint8_t code) const {
    QByteArray a;
    a.append(char(slaveAddress));
    a.append(char(function | 0x80));
    a.append(char(code));
    return WithCrc(a);
}

std::optional<QByteArray> DeviceModel::handle(const QByteArray& rq) {
    if (rq.size() < 4 || uint8_t(rq[0]) != slaveAddress) return std::nullopt;
    switch (uint8_t(rq[1])) {
    case 0x03: return readHolding(rq);
    case 0x06: return writeSingle(rq);
    case 0x10: return writeMultiple(rq);
    case 0x14: return readProfile(rq);
    default: return exception(uint8_t(rq[1]), 1);
    }
}

QByteArray DeviceModel::readHolding(const QByteArray& rq) {
    if (rq.size() != 8) return exception(3, 3);
    const int start = be16(rq, 2), count = be16(rq, 4);
    if (count < 1 || count > 125) return exception(3, 3);
    if (start == 0) refreshMeasured();
    if (start == 2304) refreshClock();
    for (int i = 0; i < count; ++i)
        if (!words.contains(start + 2 * i)) return exception(3, 2);
    QByteArray a;
    a.append(char(slaveAddress));
    a.append(char(0x03));
    a.append(char(2 * count));
    for (int i = 0; i < count; ++i) put16(a, words.value(start + 2 * i));
    return WithCrc(a);
}

QByteArray DeviceModel::writeSingle(const QByteArray& rq) {
    if (rq.size() != 8) return exception(6, 3);
    const int number = be16(rq, 2);
    const uint16_t value = be16(rq, 4);
    if (!writable(number)) return exception(6, 2);
    static const uint16_t rates[6] = {1200, 2400, 4800, 9600, 19200, 38400};
    if (number == 516 && (value < 1 || value > 247)) return exception(6, 3);
    if ((number == 524 || number == 542) && value > 5) return exception(6, 3);
    if ((number == 526 || number == 544) && value > 2) return exception(6, 3);
    if (number == 766 && value > 3) return exception(6, 3); // 0 normal, 1..3 a limit
    if (number == 767 && value != 0) return exception(6, 3); // only 0 stores
    if (number == 767) ++calibrationStores;
    const QByteArray echo = WithCrc(rq.left(6));
    if (number == 524 || number == 542) {
        // Speeds are read back as the rate, written as its code.
        words[number] = rates[value];
        if (number == 524) speedWritten = true;
    } else {
        words[number] = value;
    }
    if (number == 516) slaveAddress = uint8_t(value); // answers the write, then moves
    return echo;
}

QByteArray DeviceModel::writeMultiple(const QByteArray& rq) {
    const int start = be16(rq, 2), count = be16(rq, 4);
    const int byteCount = uint8_t(rq[6]);
    const int dataWords = (int(rq.size()) - 9) / 2;
    if (count < 1 || byteCount != 2 * count || dataWords < 1) {
        // The ratio writes send a count of 8 with four data bytes; the device takes the
        // words that are there.
        if (!(dataWords == 2 && count >= 2)) return exception(0x10, 3);
    }
    for (int i = 0; i < dataWords; ++i)
        if (!writable(start + 2 * i)) return exception(0x10, 2);
    for (int i = 0; i < dataWords; ++i) words[start + 2 * i] = be16(rq, 7 + 2 * i);
    return WithCrc(rq.left(6));
}

QByteArray DeviceModel::readProfile(const QByteArray& rq) {
    if (rq.size() != 11 || uint8_t(rq[2]) != 0x0C) return exception(0x14, 3);
    const int file = be16(rq, 3), record = be16(rq, 5), records = be16(rq, 7) / 8;
    if ((file != 0 && file != 10) || records < 1 || records > 10) return exception(0x14, 2);
    QByteArray a;
    a.append(char(slaveAddress));
    a.append(char(0x14));
    a.append(char(0x0C));
    a.append(char(records * 16));
    a.append(char(0x06));
    const bool summer = QDateTime::currentDateTime().isDaylightTime();
    for (int r = 0; r < records; ++r) {
        const int k = record + r;
        const float scale = file == 0 ? 0.05f : 0.5f; // kWh of one interval at nominal load
        const float wobble = float(1.0 + 0.02 * std::sin(k * 0.7));
        for (float v : {base[21] * scale * wobble / 1000.0f, 0.0f,
                        base[22] * scale * wobble / 1000.0f, 0.0f}) {
            uint32_t w;
            std::memcpy(&w, &v, 4);
            put16(a, uint16_t(w >> 16));
            put16(a, uint16_t(w & 0xFFFF));
        }
        put16(a, uint16_t((summer ? 0x100 : 0) | 0x200 | (k % 100)));
    }
    return WithCrc(a);
}

} // namespace sim
