#pragma once
// The transducer's register numbers, named once for the tool and the simulator. Within a
// block, value word i has the number start + 2 i: consecutive floats are 4 apart, and a
// single value is read or written by its own number.
#include <cstdint>

namespace reg {
constexpr uint16_t MeasuredValues = 0;     // 29 floats
constexpr uint16_t MeasuredCount = 58;     // registers of the measured-values block
constexpr uint16_t MainParams = 512;       // program version, then the main-parameter block
constexpr uint16_t LogicalAddress = 516;
constexpr uint16_t Brightness = 518;
constexpr uint16_t DeviceNumber = 520;
constexpr uint16_t Year = 522;
constexpr uint16_t Channel1Speed = 524;    // written as the speed's code, read as the rate
constexpr uint16_t Channel1Parity = 526;
constexpr uint16_t Scheme = 528;           // 0 four-wire, any other value three-wire
constexpr uint16_t CurrentVariantWrite = 530;
constexpr uint16_t CurrentStatus = 532;
constexpr uint16_t CurrentVariant = 534;
constexpr uint16_t PulseOutput = 536;
constexpr uint16_t ClearEnergy = 538;
constexpr uint16_t Channel2Mode = 540;
constexpr uint16_t Channel2Speed = 542;
constexpr uint16_t Channel2Parity = 544;
constexpr uint16_t PowerStepUp = 640;
constexpr uint16_t PowerStepDown = 641;
constexpr uint16_t CurrentStepUp = 642;
constexpr uint16_t CurrentStepDown = 643;
constexpr uint16_t CurrentTestMode = 766;  // 0 normal operation, 1..3 a limit
constexpr uint16_t StoreCalibration = 767; // written 0
constexpr uint16_t DisplayRows = 1024;
constexpr uint16_t References = 1792;      // voltage and current references (floats)
constexpr uint16_t OutputCurrents = 1920;  // measured output currents (floats)
constexpr uint16_t Ratios = 2048;          // transformer ratios (four floats)
constexpr uint16_t Clock = 2304;
constexpr uint16_t ClearingDate = 2318;
constexpr uint16_t EnergyCounters = 2560;  // four floats

// Files of the device's function 20.
constexpr uint16_t Profile3min = 0;
constexpr uint16_t Profile30min = 10;
} // namespace reg
