/*
 * Decodes the device's main-parameter block and runs the version, block and display-row read as a
 * state machine. start resets the state, request builds the inquiry for the present step, and take
 * moves to the next step or to Failed. The version step's answer sets the block's length for the
 * following request.
 */
#include "device/MainParamRead.h"

#include "device/RegisterData.h"
#include "device/RequestKinds.h"
#include "device/SettingsTables.h"

namespace {
constexpr int kBlockShort = 10;
constexpr int kBlockLong = 17;
} // namespace

std::optional<MainParams> DecodeMainParams(RegisterBytes data) {
    const int length = int(data.size());
    // Under 10 registers (20 bytes) nothing is decoded; a longer block's extra bytes are simply
    // ignored.
    if (length < 2 * kBlockShort) return std::nullopt;
    auto word = [data](int i) { return RegisterWord(data, i); };
    MainParams p;
    p.programVersion = word(0);
    p.measuredCount = word(1);
    p.logicalAddress = word(2);
    p.brightness = word(3);
    p.deviceNumber = word(4);
    p.year = word(5);
    p.channel1Rate = word(6);
    p.channel1Parity = word(7);
    p.scheme = word(8);
    p.deviceType = word(9);
    // Only 34 bytes or more carry the second channel; words 10 to 13 are not read.
    p.secondChannel = length >= 2 * kBlockLong;
    if (p.secondChannel) {
        p.channel2Mode = word(14);
        p.channel2Rate = word(15);
        p.channel2Parity = word(16);
    }
    return p;
}

bool VersionHasSecondChannel(const ModbusReply& version) {
    // Only the low byte of the version decides.
    return version.dataLength() >= 2 && HasSecondChannel(version.data()[1]);
}

void MainParamRead::start(uint16_t a) {
    address = a;
    second = false;
    values = MainParams{};
    failed = ModbusReply{};
    current = Step::Version;
}

TInquiry MainParamRead::request() const {
    TInquiry q;
    q.Address = address;
    switch (current) {
    case Step::Version:
        Prepare(q, kind::MainParamVersion);
        break;
    case Step::Block: {
        Prepare(q, kind::MainParamBlock);
        const uint16_t n = second ? kBlockLong : kBlockShort;
        q.RegisterCount = n;
        // Address, function, byte count and CRC add 5 bytes to the data: 10 registers expect 25
        // bytes, 17 expect 39.
        q.AnswerLength = uint16_t(2 * n + 5);
        break;
    }
    case Step::DisplayRows:
        Prepare(q, kind::DisplayRowsRead);
        break;
    default:
        break;
    }
    return q;
}

MainParamRead::Step MainParamRead::take(const ModbusReply& reply) {
    // A request given up ends nothing: whoever gave it up stops or sends again.
    if (!running() || reply.abandoned()) return current;
    // A refusal or no answer at any step keeps the reply for failure() and ends the read.
    if (!reply.answered()) {
        failed = reply;
        return current = Step::Failed;
    }
    switch (current) {
    case Step::Version:
        second = VersionHasSecondChannel(reply);
        return current = Step::Block;
    case Step::Block: {
        const auto decoded = DecodeMainParams(reply.data());
        if (!decoded) {
            failed = reply;
            return current = Step::Failed;
        }
        values = *decoded;
        return current = Step::DisplayRows;
    }
    case Step::DisplayRows:
        // A row is taken only when both of its bytes came, so a short answer leaves the later rows
        // at 0.
        for (int r = 0; r < 3 && 2 * r + 1 < reply.dataLength(); ++r)
            values.displayRows[size_t(r)] = RegisterWord(reply.data(), r);
        return current = Step::Done;
    default:
        return current;
    }
}
