// Reception of the device's information stream: find the 134-byte frame behind its header,
// check its CRC and hand it on.
#include "platform/TComPort.h"
#include "port/Crc16.h"
#include "port/ModbusLog.h"
#include "port/ModbusMaster.h"

#include <algorithm>

namespace {
const uint8_t kHeader[5] = {0x55, 0xAA, 0x01, 0x80, 0x86};
} // namespace

bool TakeInfoFrame(const uint8_t* rx, uint8_t* frame) {
    for (int at = 0; at + int(sizeof kHeader) <= kInfoScanLength; ++at) {
        if (!std::equal(std::begin(kHeader), std::end(kHeader), rx + at)) continue;
        std::copy_n(rx + at, std::min(ModbusMaster::kInfoFrameLength + 1, kInfoScanLength - at), frame);
        return true;
    }
    return false;
}

void ModbusMaster::infoChannelReception(int count) {
    if (ComPort->inBuffer() < kInfoScanLength) return;
    const int wanted = std::min<int>(std::max(count, kInfoScanLength), int(RxFrame.size()));
    if (ComPort->read(RxFrame.data(), wanted) < 0) emit portFailed(PortFailure::Receive);
    // Without a header in the scanned bytes the previous frame stays in InfoFrame.
    TakeInfoFrame(RxFrame.data(), InfoFrame.data());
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
