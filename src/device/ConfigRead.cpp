/*
 * Reads a device's configuration in a fixed chain: the main parameters through MainParamRead, then
 * the pulse output, the current-output variant and the transformer ratios. start resets the state
 * and begins the chain. request builds the request for the current step, and take consumes each
 * reply, either moving to the next step or failing and keeping the failing reply.
 */
#include "device/ConfigRead.h"

#include "device/RegisterData.h"
#include "device/RequestKinds.h"
#include "device/SchemeValues.h"
#include "device/SettingsTables.h"

void PutMainParams(DeviceConfig& c, const MainParams& p) {
    c.deviceType = DeviceTypeText(p.deviceType);
    c.programVersion = p.programVersion;
    auto& v = c.values;
    v[setting::LogicalAddress] = p.logicalAddress;
    v[QStringLiteral("deviceNumber")] = p.deviceNumber;
    v[QStringLiteral("year")] = p.year;
    v[setting::Channel1Speed] = p.channel1Rate;
    v[setting::Channel1Parity] = p.channel1Parity;
    // Channel-2 values are stored only for a device with a second channel. A file holding them
    // then shows up in MissingOnDevice.
    if (p.secondChannel) {
        v[QStringLiteral("channel2Mode")] = p.channel2Mode;
        v[QStringLiteral("channel2Speed")] = p.channel2Rate;
        v[QStringLiteral("channel2Parity")] = p.channel2Parity;
    }
    v[QStringLiteral("brightness")] = p.brightness;
    // A row's code is the low byte of its word, as the row selectors read it.
    for (int r = 0; r < 3; ++r)
        v[QStringLiteral("displayRow%1").arg(r + 1)] = int(int8_t(p.displayRows[size_t(r)] & 0xFF));
    v[setting::Scheme] = IsThreeWire(p.scheme) ? 1 : 0;
}

void PutRatios(DeviceConfig& c, std::span<const uint8_t> data) {
    const TransformerRatios t = DecodeRatios(data);
    auto& v = c.values;
    v[setting::VoltagePrimary] = RatioFromDevice(t.maxValU, true);
    v[setting::VoltageSecondary] = RatioFromDevice(t.secondaryU, false);
    v[setting::CurrentPrimary] = RatioFromDevice(t.maxValI, true);
    v[setting::CurrentSecondary] = RatioFromDevice(t.secondaryI, false);
}

void ConfigRead::start(uint16_t a) {
    address = a;
    values = DeviceConfig{};
    failed = ModbusReply{};
    main.start(a);
    current = Step::Main;
}

bool ConfigRead::running() const {
    // Done, Failed and a read never started all count as not running.
    return current == Step::Main || current == Step::PulseOutput || current == Step::CurrentVariant ||
           current == Step::Ratios;
}

TInquiry ConfigRead::request() const {
    if (current == Step::Main) return main.request();
    TInquiry q;
    q.Address = address;
    if (current == Step::PulseOutput) Prepare(q, kind::PulseOutputRead);
    else if (current == Step::CurrentVariant) Prepare(q, kind::CurrentVariantRead);
    else if (current == Step::Ratios) Prepare(q, kind::ReadRatios);
    return q;
}

ConfigRead::Step ConfigRead::fail(const ModbusReply& reply) {
    failed = reply;
    return current = Step::Failed;
}

ConfigRead::Step ConfigRead::take(const ModbusReply& reply) {
    // A request given up ends nothing: whoever gave it up stops or sends again.
    if (!running() || reply.abandoned()) return current;
    if (current == Step::Main) {
        main.take(reply);
        // The main read's own failing reply is kept, not this one.
        if (main.step() == MainParamRead::Step::Failed) return fail(main.failure());
        // The main read needs more exchanges, so the step stays Main.
        if (main.step() != MainParamRead::Step::Done) return current;
        PutMainParams(values, main.params());
        return current = Step::PulseOutput;
    }
    // From here on, every step fails on any unanswered reply.
    if (!reply.answered()) return fail(reply);
    switch (current) {
    case Step::PulseOutput:
        // Fewer than 2 bytes cannot hold the one register word read.
        if (reply.dataLength() < 2) return fail(reply);
        values.values[QStringLiteral("pulseOutput")] = RegisterWord(reply.data(), 0);
        return current = Step::CurrentVariant;
    case Step::CurrentVariant:
        if (reply.dataLength() < 2) return fail(reply);
        values.values[QStringLiteral("currentOutputVariant")] = RegisterWord(reply.data(), 0);
        return current = Step::Ratios;
    case Step::Ratios: {
        // The ratios need 16 bytes of data before DecodeRatios is given them.
        if (reply.dataLength() < 16) return fail(reply);
        PutRatios(values, reply.data());
        return current = Step::Done;
    }
    default:
        return current;
    }
}
