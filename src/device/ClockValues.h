#pragma once
// The device clock's six words (seconds, minutes, hours, day, month, year with century), as
// registers 2304 to 2309 hold them, and how the tool shows them.
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>

// The six clock words of a clock read's answer data.
std::array<uint16_t, 6> ClockWordsFrom(const uint8_t* data);
// The six clock words that set the device to `t`, seconds first as they are written.
std::array<uint16_t, 6> ClockWordsOf(const QDateTime& t);
// The six clock words (seconds, minutes, hours, day, month, year) as the device's date and
// time; invalid when they form none.
QDateTime ClockDateTime(const std::array<uint16_t, 6>& words);
// "dd.mm.yyyy hh:mm:ss" from the raw words, each part at least two digits.
QString ClockText(const std::array<uint16_t, 6>& words);
// hh:mm:ss of the magnitude of now - device, whole days removed; "—" without a device time.
QString ClockDifferenceText(const QDateTime& now, const QDateTime& device);
