#pragma once
// Item lists and codes of the main-parameter and display-row controls.
#include <QStringList>
#include <cstdint>

// Speed items of both RS-485 channels: the position is the code written to the device.
extern const QStringList kChannelSpeedItems;
extern const QStringList kChannelParityItems;
extern const QStringList kBrightnessItems;
extern const QStringList kChannel2ModeItems;
// The 29 quantities a display row can show; the position is the row's parameter code.
extern const QStringList kIndicatorParamItems;

// Position of a speed in baud among kChannelSpeedItems, or -1 for any other rate.
int SpeedItemOfRate(int rate);
// The selection a display-row word gives: its low byte as a signed number, -1 outside 0..28.
int IndRowSelection(uint16_t word);
// A device's program version with the second RS-485 channel (the low byte counts).
inline bool HasSecondChannel(uint8_t versionLowByte) { return versionLowByte >= 200; }
