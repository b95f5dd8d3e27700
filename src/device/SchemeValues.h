#pragma once
// The arithmetic of the connection scheme and transformer ratios: the standard voltages a
// typed value snaps to, and the nominal powers the metrology calibration takes.
#include <QString>
#include <QStringList>

// The primary voltages offered, in order.
extern const QStringList kPrimaryVoltages;

// The standard voltage whose +-0.2 % interval holds `v` (compared in single precision,
// bounds exclusive), else `v` rounded to an integer.
QString SnapNominal(float v);

struct MaxPower {
    float perPhase; // MaxValP
    float sum;      // MaxValPSum
};
// From the primary voltage and current floats as read (1.3 times the shown values).
MaxPower ComputeMaxPowerValues(float maxValU, float maxValI, bool threeWire);
