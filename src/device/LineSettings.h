#pragma once
// The items of the line's speed and parity selectors, on the connection groups and for the
// device's own RS-485 channels: an item's position is the code the device takes.
#include <QStringList>

inline const QStringList kSpeedItems = {"1200", "2400", "4800", "9600", "19200", "38400"};
inline const QStringList kParityItems = {"отключен", "нечетный", "четный"};

// Position of a speed in baud among kSpeedItems, or -1 for any other rate.
inline int SpeedItemOfRate(int rate) { return int(kSpeedItems.indexOf(QString::number(rate))); }

// The speed the line runs at for a stored one: a speed with no item of its own (out of
// range, or 600 or 14400 within it) is taken as 9600, the item the selectors then show, so
// the selectors and the line always agree.
inline constexpr int kDefaultSpeed = 9600;
inline int ListedSpeedOr9600(int stored) { return SpeedItemOfRate(stored) >= 0 ? stored : kDefaultSpeed; }
