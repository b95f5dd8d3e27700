#pragma once
// What the external indicator can show: the 29 parameters of its rows (the position in the
// list is the code sent), the group of each parameter with its setpoint defaults and limits
// in percent, and the six selections of the current converter.
#include <QStringList>

struct SetpointGroup {
    int upperDefault;
    int lowerDefault;
    int upperLimit; // an upper setpoint is at most this
    int lowerLimit; // a lower setpoint is at least this
    bool blankedInThreeWire; // the row's setpoints mean nothing in the three-wire scheme
};

constexpr int kIndicatorParamCount = 29;
extern const QStringList IndicatorParamItems;
extern const QStringList CurrentConverterItems;

// The group of a parameter code (0..28).
const SetpointGroup& SetpointGroupOf(int code);
// Whether the indicator can show the parameter in the three-wire scheme.
bool FitsThreeWire(int code);
