/*
 * Converts between the device clock's six words and QDateTime, and turns clock readings and the
 * gap between device and PC into text. The word arrays come from a read's answer data or from a PC
 * time. ClockDateTime and ClockText read them back. ClockOffsetSeconds and ClockOffsetText work as
 * a pair: the first gives a signed count of seconds and the second shows it.
 */
#include "device/ClockValues.h"

#include "device/RegisterData.h"
#include "port/Crc16.h"

#include <cstdlib>

namespace {
QString twoDigits(int v) {
    return LeadingZero(QString::number(v));
}
} // namespace

std::array<uint16_t, 6> ClockWordsFrom(RegisterBytes data) {
    std::array<uint16_t, 6> w{};
    // Word i of the answer data goes to slot i, so the array keeps the register order, seconds
    // first.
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
    // QDate takes year, month, day, so the words are read from the end. A day 31 with month 2
    // gives an invalid date, and so an invalid QDateTime.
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
    // The sign is lost and whole days are dropped: a device 1 day and 5 s away shows 00:00:05.
    const qint64 seconds = std::abs(device.msecsTo(now)) / 1000 % 86400;
    return twoDigits(int(seconds / 3600)) + u':' + twoDigits(int(seconds / 60 % 60)) + u':' +
           twoDigits(int(seconds % 60));
}

qint64 ClockOffsetSeconds(const QDateTime& now, const QDateTime& device) {
    if (!now.isValid() || !device.isValid()) return 0;
    const qint64 nowMs = now.toMSecsSinceEpoch();
    // Whole seconds down, also before 1970.
    const qint64 nowSeconds = nowMs / 1000 - (nowMs % 1000 < 0 ? 1 : 0);
    return device.toSecsSinceEpoch() - nowSeconds;
}

QString ClockOffsetText(qint64 seconds) {
    const qint64 magnitude = seconds < 0 ? -seconds : seconds;
    const qint64 days = magnitude / 86400;
    const qint64 rest = magnitude % 86400;
    QString text = twoDigits(int(rest / 3600)) + u':' + twoDigits(int(rest / 60 % 60)) + u':' +
                   twoDigits(int(rest % 60));
    // For -93600 s: days 1, rest 7200, so the text is "1 сут 02:00:00" before the sign is added.
    if (days > 0) text = QString::number(days) + QStringLiteral(" сут ") + text;
    if (seconds == 0) return text;
    return seconds > 0 ? QStringLiteral("+%1 (прибор спешит)").arg(text)
                       : QStringLiteral("-%1 (прибор отстаёт)").arg(text);
}
