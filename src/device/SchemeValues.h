#pragma once
// The arithmetic of the connection scheme and transformer ratios: the standard voltages a
// typed value snaps to, and the nominal powers the metrology calibration takes.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>

// The connection schemes as the scheme selector lists them: three-wire first.
extern const QStringList kSchemeItems;
// The scheme register (528): 0 four-wire, any other value three-wire.
inline bool IsThreeWire(uint16_t word) { return word != 0; }
inline const QString& SchemeText(bool threeWire) { return kSchemeItems[threeWire ? 0 : 1]; }

// The transformer ratios as read from register 2048: the device keeps each primary (voltage
// and current) times 1.3, the secondaries as they are.
struct TransformerRatios {
    float maxValU = 0;    // MaxValU: the primary voltage times 1.3
    float secondaryU = 0;
    float maxValI = 0;    // MaxValI: the primary current times 1.3
    float secondaryI = 0;
    double primaryU() const;
    double primaryI() const;
};
// `data`: the data of the ratios' function-3 answer (four floats).
TransformerRatios DecodeRatios(std::span<const uint8_t> data);
// A ratio's value as its field shows it: a whole number, dot as the decimal point.
QString RatioText(double v);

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
