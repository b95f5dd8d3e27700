#pragma once
// The main parameters of the device and the three-step read that fetches them: the
// program version (whose low byte says whether a second RS-485 channel exists), then the
// main-parameter block of 10 or 17 registers, then the display rows. The object holds the
// read's state; its user sends each step's request when it chooses (the window paces the
// later steps with the calibration sequence's timer, the command line sends them at once)
// and hands each reply back.
#include "port/Inquiry.h"
#include "port/ModbusReply.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

struct MainParams {
    uint16_t programVersion = 0;
    uint16_t measuredCount = 0; // measured parameters the device has
    uint16_t logicalAddress = 0;
    uint16_t brightness = 0;    // item of the brightness list
    uint16_t deviceNumber = 0;
    uint16_t year = 0;          // of manufacture
    uint16_t channel1Rate = 0;  // baud
    uint16_t channel1Parity = 0; // item of the parity list
    uint16_t scheme = 0;        // 0 four-wire, any other value three-wire
    uint16_t deviceType = 0;
    bool secondChannel = false; // the block had the 17 registers of a second channel
    uint16_t channel2Mode = 0;  // item of the channel-2 mode list
    uint16_t channel2Rate = 0;
    uint16_t channel2Parity = 0;
    std::array<uint16_t, 3> displayRows{}; // the display-row words, top to bottom
};

// The data of the main-parameter block: 10 registers (20 bytes) or, with the second
// channel, 17 (34 bytes). Nothing when fewer than 10 registers are there.
std::optional<MainParams> DecodeMainParams(std::span<const uint8_t> data);

// Whether the answer to the version read names a program with the second channel.
bool VersionHasSecondChannel(const ModbusReply& version);

class MainParamRead {
public:
    enum class Step { Idle, Version, Block, DisplayRows, Done, Failed };

    // Begins with the version read of the device at `address`.
    void start(uint16_t address);
    // Gives up the read: nothing more is asked for.
    void cancel() { current = Step::Idle; }
    Step step() const { return current; }
    bool running() const { return current == Step::Version || current == Step::Block || current == Step::DisplayRows; }
    // The request of the present step.
    TInquiry request() const;
    // Takes the reply to the present step's request and goes on to the next step, or to
    // Failed when the device refused or did not answer (failure() tells how).
    Step take(const ModbusReply& reply);

    // Known after the version step.
    bool secondChannel() const { return second; }
    // Complete when the read is Done; the block's part after the block step.
    const MainParams& params() const { return values; }
    const ModbusReply& failure() const { return failed; }

private:
    Step current = Step::Idle;
    uint16_t address = 0;
    bool second = false;
    MainParams values;
    ModbusReply failed;
};
