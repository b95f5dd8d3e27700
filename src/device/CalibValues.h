#pragma once
// The calibrated readings of the metrology tab: which value of the readings block each one
// shows, its nominal, its reference register and controls, and how a reading is shown.
#include <QString>
#include <array>
#include <cstdint>

enum class Nominal { PhaseVoltage, LineVoltage, Current, Power, PowerSum };

struct CalibChannelDef {
    int channel;           // the reading's Tag
    const char* reading;   // the reading's name
    const char* deviation; // its deviation label, or nullptr
    const char* button;    // its "Ввод" button, or nullptr
    int value;             // position in the readings block
    Nominal nominal;
    int reference;         // register of its reference value, 0 for none
    bool dialog;           // a double click opens the value-entry dialog
    int dialogLeft, dialogTop;
    bool fourWire;         // on the four-wire sub-tab, else the three-wire one
    const char* caption;   // the row's caption
};

constexpr int kCalibChannelCount = 16;
extern const std::array<CalibChannelDef, kCalibChannelCount> CalibChannels;
// The row of a channel number, or nullptr.
const CalibChannelDef* CalibChannelOf(int channel);
// The reading a channel shows and its unit, as the value-entry dialog names it: "Ua, В".
QString ReadingCaption(const CalibChannelDef& c);

// The nominal bases of the scheme group, as read.
struct NominalBases {
    float maxValU = 0, maxValI = 0, maxValP = 0, maxValPSum = 0;
    bool threeWire = false;
};
// The channel's nominal, computed in extended precision and stored as a single.
float NominalValue(Nominal n, const NominalBases& b);

// A reading strictly between -0.01 and 0.01 counts as zero (compared in double precision,
// so a reading of 0.01 as single, just below 0.01, is zero too).
float ZeroBand(float x);
// A reference is taken only while the reading exceeds 60 % of the channel's nominal; the
// product and the comparison are made in extended precision, not in single.
bool ReferenceAllowed(float x, float nominal);

// Six characters of the value in units, thousands or millions, cut, not rounded again:
// 57.735, 6.0000 for 6000, -1.5000, 0.2500; "0.0" for 0.
QString FormatReading(float x);
// " W", "kW", "MW" by the size of the power, or the empty text.
QString PowerUnit(float x);
