#pragma once
// The external indicator on the device's line. It is not a Modbus station: its frames carry
// 0x03 first and 0x00 where Modbus has the function, and it keeps one 65-byte setup that is
// read (03 00 F0 + CRC) and written (03 00 E0, the setup, CRC) whole.
#include <QByteArray>
#include <optional>

namespace sim {

class IndicatorModel {
public:
    IndicatorModel();

    // Whether a frame is the indicator's (function position 0x00, command F0 or E0).
    static bool isIndicatorFrame(const QByteArray& frame);

    // The answer to one of its frames (CRC already checked), or nothing when it stays silent.
    std::optional<QByteArray> handle(const QByteArray& request);

    // The stored setup frame as last written (byte 2 0xE0), CRC included.
    QByteArray setup() const { return stored; }
    int writes() const { return writeCount; }
    // Refusing: every request gets 03 80 01 + CRC.
    void setRefusing(bool on) { refusing = on; }
    // Absent: no answer at all.
    void setPresent(bool on) { present = on; }

private:
    QByteArray stored;
    int writeCount = 0;
    bool refusing = false;
    bool present = true;
};

} // namespace sim
