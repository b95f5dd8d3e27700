#pragma once
// Writing the connection scheme and the four transformer ratios, then storing them, as a
// sequence with states: the scheme word, ratio 0 to 3 (the voltage transformer's primary
// and secondary, the current transformer's primary and secondary), the store command. Its
// user sends each step's request when it chooses (the window pauses between them and shows
// its progress) and hands each reply back; a step refused or not answered ends the save.
#include "port/Inquiry.h"
#include "port/ModbusReply.h"

#include <cstdint>

class RatioSave {
public:
    enum class Step { Idle, Scheme, Ratio, Store, Done, Failed };
    static constexpr int kRatios = 4;
    // The device takes a while to write its memory: the scheme and the store wait longer.
    static constexpr int kStoreWaitMs = 5000;
    // The pauses the device is given before each step after the scheme: a short one before
    // every step, and a further second before each of the voltage ratios.
    static constexpr int kStepPauseMs = 100;
    static constexpr int kRatioPauseMs[kRatios] = {1000, 1000, 0, 0};
    // The whole pause before the present step.
    int pauseBefore() const {
        if (current == Step::Ratio) return kStepPauseMs + kRatioPauseMs[ratioIndex];
        return current == Step::Store ? kStepPauseMs : 0;
    }

    // Begins with the scheme: `schemeWord` as the device reads it (0 four-wire, 1 three-wire).
    void start(uint16_t address, uint16_t schemeWord);
    void cancel() { current = Step::Idle; }
    Step step() const { return current; }
    bool running() const { return current == Step::Scheme || current == Step::Ratio || current == Step::Store; }
    // The ratio the Ratio step writes next, 0 to 3.
    int ratio() const { return ratioIndex; }
    // The present step's request; `ratioValue` is the value of the ratio being written.
    TInquiry request(float ratioValue = 0) const;
    // Takes the reply to the present step's request and goes on.
    Step take(const ModbusReply& reply);
    const ModbusReply& failure() const { return failed; }

private:
    Step current = Step::Idle;
    uint16_t address = 0;
    uint16_t scheme = 0;
    int ratioIndex = 0;
    ModbusReply failed;
};
