#include "device/ClockValues.h"

#include "device/RegisterData.h"
#include "port/Crc16.h"

#include <cstdlib>

namespace {
QString twoDigits(int v) {
    return LeadingZero(QString::number(v));
}
} // namespace

std::array<uint16_t, 6> ClockWordsFrom(const uint8_t* data) {
    std::array<uint16_t, 6> w{};
    for (size_t i = 0; i < w.size(); ++i) w[i] = RegisterWord(data, int(i));
    return w;
}

std::array<uint16_t, 6> ClockWordsOf(const QDateTime& t) {
    const QDate d = t.date();
    const QTime c = t.time();
    return {uint16_t(c.second()), uint16_t(c.minute()), uint16_t(c.hour()),
            uint16_t(d.day()),    uint16_t(d.month()),  uint16_t(d.year())};
}

QDateTime ClockDateTime(const std::array<uint16_t, 6>& w) {
    const QDate date(w[5], w[4], w[3]);
    const QTime time(w[2], w[1], w[0]);
    if (!date.isValid() || !time.isValid()) return {};
    return QDateTime(date, time);
}

QString ClockText(const std::array<uint16_t, 6>& w) {
    return twoDigits(w[3]) + u'.' + twoDigits(w[4]) + u'.' + twoDigits(w[5]) + u' ' +
           twoDigits(w[2]) + u':' + twoDigits(w[1]) + u':' + twoDigits(w[0]);
}

QString ClockDifferenceText(const QDateTime& now, const QDateTime& device) {
    if (!now.isValid() || !device.isValid()) return QStringLiteral("—");
    const qint64 seconds = std::abs(device.msecsTo(now)) / 1000 % 86400;
    return twoDigits(int(seconds / 3600)) + u':' + twoDigits(int(seconds / 60 % 60)) + u':' +
           twoDigits(int(seconds % 60));
}
