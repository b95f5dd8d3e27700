// Reception of the device's information stream: find the 134-byte frame behind its header,
// check its CRC and hand it on.
#include "platform/TComPort.h"
#include "port/InfoFrame.h"
#include "port/ModbusLog.h"
#include "port/ModbusMaster.h"

#include <algorithm>

void ModbusMaster::infoChannelReception(int count) {
    if (comPort->inBuffer() < kInfoScanLength) return;
    const int wanted = std::min<int>(std::max(count, kInfoScanLength), int(rxFrame.size()));
    const int received = comPort->read(rxFrame.data(), wanted);
    if (received < 0) emit portFailed(PortFailure::Receive);
    // Only a frame taken from these bytes is news: without one nothing is shown again.
    switch (TakeInfoFrame(rxFrame.data(), std::max(received, 0), infoFrame.data())) {
    case InfoScan::NoFrame:
        qCDebug(lcModbus, "information stream: no whole frame in %d bytes", received);
        break;
    case InfoScan::BadCrc:
        qCDebug(lcModbus, "information frame with a bad CRC");
        emit infoFrameCrcError();
        break;
    case InfoScan::Good: {
        const QByteArray frame(reinterpret_cast<const char*>(infoFrame.data()), kInfoFrameLength);
        qCDebug(lcModbus, "information frame: %s", frame.toHex(' ').constData());
        emit infoFrameReceived(frame);
        break;
    }
    }
    comPort->flushInput();
}
