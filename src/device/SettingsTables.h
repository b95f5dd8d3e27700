#pragma once
// Item lists and codes of the main-parameter and display-row controls (the speed and
// parity items are the line's own, main/LineSettings.h).
#include <QStringList>
#include <cstdint>

extern const QStringList kBrightnessItems;
extern const QStringList kChannel2ModeItems;
// The pulse output's modes, by the value of its register.
extern const QStringList kPulseOutputItems;
// The current outputs' hardware variants, by the value of their register.
extern const QStringList kCurrentVariantItems;
// The 29 quantities a display row can show; the position is the row's parameter code.
extern const QStringList kIndicatorParamItems;

// The selection a display-row word gives: its low byte as a signed number, -1 outside 0..28.
int IndRowSelection(uint16_t word);
// The device type word of the main-parameter block (offset 9) as the tool names it.
QString DeviceTypeText(uint16_t type);
// A device's program version with the second RS-485 channel (the low byte counts).
inline bool HasSecondChannel(uint8_t versionLowByte) { return versionLowByte >= 200; }
