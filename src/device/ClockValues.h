#pragma once
// The device clock's six words (seconds, minutes, hours, day, month, year with century), as
// registers 2304 to 2309 hold them, and how the tool shows them.
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <span>

// The six clock words of a clock read's answer data.
std::array<uint16_t, 6> ClockWordsFrom(std::span<const uint8_t> data);
// The six clock words that set the device to `t`, seconds first as they are written.
std::array<uint16_t, 6> ClockWordsOf(const QDateTime& t);
// The six clock words (seconds, minutes, hours, day, month, year) as the device's date and
// time; invalid when they form none.
QDateTime ClockDateTime(const std::array<uint16_t, 6>& words);
// "dd.mm.yyyy hh:mm:ss" from the raw words, each part at least two digits.
QString ClockText(const std::array<uint16_t, 6>& words);
// hh:mm:ss of the magnitude of now - device, whole days removed; "—" without a device time.
QString ClockDifferenceText(const QDateTime& now, const QDateTime& device);
// The device's clock minus the PC's in whole seconds, positive when the device is ahead; 0
// without a device time. The device counts whole seconds, so the PC's time is taken the
// same way (its fraction of a second dropped): the difference is that of the two times as
// shown, and a device in step with the PC has 0 (a device read at 10:00:00 by a PC at
// 10:00:01.950 is between 0.95 and 1.95 s behind: -1).
qint64 ClockOffsetSeconds(const QDateTime& now, const QDateTime& device);
// The offset with its sign and whole days, and what it means: "00:00:00",
// "+00:00:30 (прибор спешит)", "-1 сут 02:00:00 (прибор отстаёт)".
QString ClockOffsetText(qint64 seconds);
