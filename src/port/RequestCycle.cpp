// The request cycle: send step, port checks, answer reception with its length, address and
// CRC tests, exception answers, the answer time-out and the success tail.
#include "main/TForm1.h"
#include "platform/MessageBoxes.h"
#include "platform/TComPort.h"
#include "platform/TStatusLight.h"
#include "platform/TTimer.h"
#include "port/Crc16.h"
#include "port/DeviceErrors.h"

#include <QDateTime>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>

namespace {

// Skips a null pointer, so buttons that may be null can be listed together.
void enable(QWidget* w) {
    if (w) w->setEnabled(true);
}
} // namespace

// Returns true when the output flush fails, after showing the port error and re-enabling Start so
// the user can try again; callers must then not send.
bool TForm1::ComPortFailed() {
    if (ComPort->flushOutput()) return false;
    ShowMessage(PortErrorText());
    BitBtnStart->setEnabled(true);
    return true;
}

// AwaitingAnswer, the expected length, the time-out timer and SendTime are set only after a
// successful write, so a failed write leaves no time-out running and no answer awaited.
bool TForm1::SendFrame(const uint8_t* frame, int length, int answerLength) {
    if (ComPortFailed()) return false;
    if (!ComPort->write(frame, length)) {
        ShowMessage(PortErrorText());
        BitBtnStart->setEnabled(true);
        return false;
    }
    ExpectedAnswerLength = uint16_t(answerLength);
    TimerWaitAnsw->setEnabled(true);
    SendTime = QDateTime::currentMSecsSinceEpoch();
    AwaitingAnswer = true;
    emit frameSent(QByteArray(reinterpret_cast<const char*>(frame), length));
    return true;
}

// When the input flush fails, the output flush is not attempted. On page index 3 the form falls
// back to the measure page.
void TForm1::FlushComPort() {
    if (!ComPort->flushInput()) {
        ShowMessage(PortErrorText());
        if (PageControl1->currentIndex() == 3) FallBackToMeasurePage();
        return;
    }
    ComPort->flushOutput();
}

void TForm1::ComPortTriggerAvail(int count) {
    TimerWaitAnsw->setInterval(3000);
    if (InfoChannelMode) {
        InfoChannelReception(count);
        return;
    }
    // A function byte of 0x80 or more marks a Modbus exception answer: address, function|0x80,
    // code and CRC, which is 5 bytes. For example, a read expecting 21 bytes that gets back a
    // 5-byte exception completes at 5 instead of waiting for the time-out.
    if (AwaitingAnswer && count > 4 && ComPort->peek(1) >= 0x80) ExpectedAnswerLength = 5;
    if (ComPort->inBuffer() < ExpectedAnswerLength || !AwaitingAnswer) return;

    for (QPushButton* b : {BitBtnStart, sBitBtnWriteTime, BitBtnRead, BitBtnMainParam}) enable(b);
    for (int row = 0; row < 3; ++row) xNoInfoInd(row);

    // Never more than the buffer holds, never less than the decoder will read.
    const int wanted = std::min<int>(std::max<int>(count, ExpectedAnswerLength), int(RxFrame.size()));
    int received = ComPort->read(RxFrame.data(), wanted);
    if (received < 0) {
        ShowMessage(QStringLiteral(" Ошибка приема информации !"));
        received = 0;
    }
    // Zero-fills what a short read left, so the CRC and the decoder never see bytes from an
    // earlier answer.
    std::fill(RxFrame.begin() + received, RxFrame.begin() + wanted, uint8_t(0));

    // A Modbus CRC taken over a frame including its own CRC is 0 when the frame is intact.
    // AwaitingAnswer and the timer stay as they were, so a bad frame leaves the exchange to the
    // time-out.
    if (received < 2 || Crc16(RxFrame.data(), wanted) != 0) {
        ClearMeasuredValues();
        ++CrcErrorCount;
        StaticTextErrCRC->setText(QString::number(CrcErrorCount));
        ShowStatusMessage(QStringLiteral("  Ошибка контрольной суммы !"));
        // Link failures count only while the metrology or current link is open; SuccessTail resets
        // the count.
        if (MetrologyLinkOpen || CurrentLinkOpen) ++LinkFailures;
        FlushComPort();
        return;
    }
    if (RxFrame[0] != TxFrame[0]) {
        // A correct frame from another address is no answer to this request: drop it and
        // keep waiting, so the time-out reports the missing answer.
        FlushComPort();
        return;
    }

    ApdStatusLight1->show();
    ApdStatusLight1->setLit(true);
    ApdStatusLight2->show();
    ApdStatusLight2->setLit(true);
    ApdStatusLight3->setLitColor(kLampLime);
    ApdStatusLight3->setLit(true);
    AwaitingAnswer = false;
    TimerWaitAnsw->setEnabled(false);
    enable(BitBtnSaveIndParam);

    // An exception answer's third byte is the device's code. Unless a calibration write was
    // pending, the sequence moves to reading calibration values; the pending flag is cleared
    // either way.
    if (RxFrame[1] >= 0x81) {
        if (!CalibWritePending) SequenceInquiry = &CalibValuesInquiry;
        CalibWritePending = false;
        EnableCalibControls(true);
        EnableSchemeGroup(true);
        if (sProgressBarSchKp) sProgressBarSchKp->hide();
        ApdStatusLight1->hide();
        LinkOpeningFailed();
        ShowDeviceError(RxFrame[2]);
    } else {
        DispatchAnswer();
        SuccessTail();
    }
    // Both branches end by flushing stray bytes, then signal the end of the exchange.
    FlushComPort();
    emit exchangeEnded();
}

void TForm1::SuccessTail() {
    LinkFailures = 0;
    ShowAnswerTime();
    ShowStatusMessage(QStringLiteral("  Операция завершена успешно"));
    ApdStatusLight1->hide();
    ApdStatusLight2->hide();
    ApdStatusLight3->setLit(false);
}

void TForm1::ShowDeviceError(uint8_t code) {
    if (const auto text = DeviceErrorText(code)) ShowMessage(*text);
}

// Time-out path: it does the same cleanup as the answer path and also restores the 3000 ms
// interval that each arrival of bytes sets.
void TForm1::TimerWaitAnswTimer() {
    TimerWaitAnsw->setEnabled(false);
    ClearMeasuredValues();
    ShowStatusMessage(QStringLiteral("  Нет ответа от устройства !"));
    ++NoAnswerCount;
    StaticTextNoAnsw->setText(QString::number(NoAnswerCount));
    FlushComPort();
    AwaitingAnswer = false;
    enable(BitBtnStart);
    enable(BitBtnRead);
    for (int row = 0; row < 3; ++row) xNoInfoInd(row);
    if (MetrologyLinkOpen || CurrentLinkOpen) ++LinkFailures;
    enable(BitBtnSaveIndParam);
    ApdStatusLight3->setLitColor(kLampRed);
    ApdStatusLight3->setLit(false);
    CalibWritePending = false;
    EnableCalibControls(true);
    if (!MetrologyLinkOpen) EnableSchemeGroup(true);
    if (sProgressBarSchKp) sProgressBarSchKp->hide();
    enable(sBitBtnWriteTime);
    TimerWaitAnsw->setInterval(3000);
    enable(sBitBtnEnClear);
    enable(BitBtnMainParam);
    LinkOpeningFailed();
    emit exchangeEnded();
}

// Seconds are shown modulo 60: 61234 ms reads "1c 234mc". The maximum is clamped to 65535 to fit
// its uint16 field.
void TForm1::ShowAnswerTime() {
    const qint64 elapsed = std::max<qint64>(0, QDateTime::currentMSecsSinceEpoch() - SendTime);
    StaticTextTimeMeasure->setText(
        QStringLiteral("%1c %2mc").arg((elapsed / 1000) % 60).arg(elapsed % 1000));
    if (elapsed > MaxAnswerTime) {
        MaxAnswerTime = uint16_t(std::min<qint64>(elapsed, 65535));
        StaticTextMax->setText(QStringLiteral("%1mc").arg(MaxAnswerTime));
    }
}

// TimerMess later clears the panel through TimerMessTimer.
void TForm1::ShowStatusMessage(const QString& text) {
    StatusPanels[1]->setText(text);
    TimerMess->setEnabled(true);
    emit statusShown(text);
}

void TForm1::TimerMessTimer() {
    TimerMess->setEnabled(false);
    StatusPanels[1]->clear();
}
