// Reception of the device's information stream: find the 134-byte frame behind its header,
// check its CRC and hand it on.
#include "platform/TComPort.h"
#include "port/Crc16.h"
#include "port/ModbusLog.h"
#include "port/ModbusMaster.h"

#include <algorithm>

namespace {
constexpr int kScanLength = 268; // two frames' worth: one whole frame is always inside
const uint8_t kHeader[5] = {0x55, 0xAA, 0x01, 0x80, 0x86};
} // namespace

void ModbusMaster::infoChannelReception(int count) {
    if (ComPort->inBuffer() < kScanLength) return;
    const int wanted = std::min<int>(std::max(count, kScanLength), int(RxFrame.size()));
    if (ComPort->read(RxFrame.data(), wanted) < 0) emit portFailed(PortFailure::Receive);
    for (int at = 0; at + int(sizeof kHeader) <= kScanLength; ++at) {
        if (!std::equal(std::begin(kHeader), std::end(kHeader), RxFrame.begin() + at)) continue;
        const int n = std::min(kInfoFrameLength + 1, kScanLength - at);
        std::copy_n(RxFrame.begin() + at, n, InfoFrame.begin());
        break;
    }
    const QByteArray frame(reinterpret_cast<const char*>(InfoFrame.data()), kInfoFrameLength);
    if (Crc16(InfoFrame.data(), kInfoFrameLength) != 0) {
        qCDebug(lcModbus, "information frame with a bad CRC");
        emit infoFrameCrcError();
    } else {
        qCDebug(lcModbus, "information frame: %s", frame.toHex(' ').constData());
        emit infoFrameReceived(frame);
    }
    ComPort->flushInput();
}
