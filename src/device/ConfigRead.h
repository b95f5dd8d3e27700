#pragma once
// Reading the device's configuration, as a sequence with states: the main parameters with
// the display rows (MainParamRead), then the pulse output, the current outputs' variant
// and the transformer ratios. Its user sends each step's request with SenderOf(kind) and
// hands each reply back; a step refused or not answered ends the read.
#include "device/ConfigSettings.h"
#include "device/MainParamRead.h"
#include "port/Inquiry.h"
#include "port/ModbusReply.h"

#include <cstdint>
#include <span>

class ConfigRead {
public:
    enum class Step { Idle, Main, PulseOutput, CurrentVariant, Ratios, Done, Failed };

    void start(uint16_t address);
    void cancel() { current = Step::Idle; }
    Step step() const { return current; }
    bool running() const;
    TInquiry request() const;
    Step take(const ModbusReply& reply);

    // Complete when Done.
    const DeviceConfig& config() const { return values; }
    const MainParams& mainParams() const { return main.params(); }
    const ModbusReply& failure() const { return failed; }

private:
    Step fail(const ModbusReply& reply);

    Step current = Step::Idle;
    uint16_t address = 0;
    MainParamRead main;
    DeviceConfig values;
    ModbusReply failed;
};

// The main parameters' part of a configuration (the block and the display rows).
void PutMainParams(DeviceConfig& config, const MainParams& p);
// The transformer ratios' part, from the data of their read (four floats).
void PutRatios(DeviceConfig& config, std::span<const uint8_t> ratiosData);
