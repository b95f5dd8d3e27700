#pragma once
// The items of the line's speed and parity selectors, on the connection groups and for the
// device's own RS-485 channels: an item's position is the code the device takes.
#include <QStringList>

inline const QStringList kSpeedItems = {"1200", "2400", "4800", "9600", "19200", "38400"};
inline const QStringList kParityItems = {"отключен", "нечетный", "четный"};

// Position of a speed in baud among kSpeedItems, or -1 for any other rate.
inline int SpeedItemOfRate(int rate) { return int(kSpeedItems.indexOf(QString::number(rate))); }
