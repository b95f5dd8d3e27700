/*
 * Simulates the indicator's single stored setup. It starts from a default setup frame. A read gets
 * that frame back with the read command in byte 2. A write replaces the frame with the request and
 * is counted. Absence, another address or a wrong length gets silence.
 */
#include "IndicatorModel.h"

#include "DeviceModel.h"
#include "port/IndicatorFrame.h"

namespace sim {

namespace {
constexpr char kIndicatorAddress = 0x03;
}

IndicatorModel::IndicatorModel() {
    // As delivered: Ua, Ia and Pa with the default setpoints of their groups, four-wire.
    IndicatorSetup s;
    s.rows[0] = {0, 1.3f, 0.0f};
    s.rows[1] = {3, 1.2f, 0.0f};
    s.rows[2] = {9, 1.2f, -1.2f};
    s.scheme = 1;
    uint8_t frame[kIndicatorFrameLength];
    // The stored frame is as long as BuildIndicatorWrite reports.
    stored = QByteArray(reinterpret_cast<const char*>(frame), BuildIndicatorWrite(frame, s));
}

bool IndicatorModel::isIndicatorFrame(const QByteArray& f) {
    return f.size() >= 3 && f[1] == 0 &&
           (uint8_t(f[2]) == kIndicatorReadCommand || uint8_t(f[2]) == kIndicatorWriteCommand);
}

std::optional<QByteArray> IndicatorModel::handle(const QByteArray& rq) {
    if (!present || !isIndicatorFrame(rq) || rq[0] != kIndicatorAddress) return std::nullopt;
    const bool read = uint8_t(rq[2]) == kIndicatorReadCommand;
    // A frame with the right command but the wrong length gets no answer, not an error reply.
    if (rq.size() != (read ? kIndicatorReadLength : kIndicatorFrameLength)) return std::nullopt;
    if (refusing) return WithCrc(QByteArray::fromHex("038001"));
    if (read) {
        // Dropping the stored CRC lets WithCrc append one that matches the changed command byte.
        QByteArray a = stored.left(kIndicatorFrameLength - 2);
        a[2] = char(kIndicatorReadCommand);
        return WithCrc(a);
    }
    stored = rq;
    ++writeCount;
    return WithCrc(QByteArray::fromHex("0300E000"));
}

} // namespace sim
