// Reception of the device's information stream while the information-channel page is shown:
// find the 134-byte frame behind its header, check its CRC and hand it to the decoder.
#include "main/TForm1.h"
#include "platform/MessageBoxes.h"
#include "platform/TComPort.h"
#include "platform/TTimer.h"
#include "port/Crc16.h"

#include <algorithm>

namespace {
constexpr int kScanLength = 268;   // two frames' worth: one whole frame is always inside
constexpr int kInfoFrameLength = 134;
const uint8_t kHeader[5] = {0x55, 0xAA, 0x01, 0x80, 0x86};
} // namespace

void TForm1::InfoChannelReception(int count) {
    if (ComPort->inBuffer() < kScanLength) return;
    const int wanted = std::min<int>(std::max(count, kScanLength), int(RxFrame.size()));
    if (ComPort->read(RxFrame.data(), wanted) < 0)
        ShowMessage(QStringLiteral(" Ошибка приема информации !"));
    for (int at = 0; at + int(sizeof kHeader) <= kScanLength; ++at) {
        if (!std::equal(std::begin(kHeader), std::end(kHeader), RxFrame.begin() + at)) continue;
        const int n = std::min(kInfoFrameLength + 1, kScanLength - at);
        std::copy_n(RxFrame.begin() + at, n, InfoFrame.begin());
        break;
    }
    if (Crc16(InfoFrame.data(), kInfoFrameLength) != 0) {
        ShowStatusMessage(QStringLiteral("  Ошибка контрольной суммы !"));
    } else {
        TimerChanInfo->setEnabled(false);
        DecodeInfoFrame(InfoFrame.data() + 5);
    }
    ComPort->flushInput();
    TimerChanInfo->setEnabled(true);
}
