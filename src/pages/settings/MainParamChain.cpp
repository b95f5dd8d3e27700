// Reading the main parameters in three steps (kinds 2, 3, 5) and the single-register writes
// (kind 18) with their follow-ups.
#include "device/LineSettings.h"
#include "device/RequestKinds.h"
#include "pages/calibration/CalibrationSequence.h"
#include "pages/calibration/MetrologyTab.h"
#include "pages/calibration/SchemeGroup.h"
#include "pages/energy/EnergyPage.h"
#include "pages/settings/DisplayRowsGroup.h"
#include "pages/settings/MainParamsTab.h"
#include "device/SettingsTables.h"
#include "platform/Conversions.h"
#include "platform/MessageBoxes.h"
#include "platform/TTimer.h"
#include "port/ModbusMaster.h"
#include "device/RegisterData.h"
#include "device/Registers.h"

#include "pages/PageHost.h"
#include "pages/LineTarget.h"
#include "pages/Pages.h"
#include "port/Inquiry.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {
int itemOrNone(const QComboBox* combo, int value) { return value < combo->count() ? value : -1; }
} // namespace

void MainParamsTab::BitBtnMainParamClick() {
    host.MainInquiry().Address = uint16_t(host.Target().DeviceAddress());
    Prepare(host.MainInquiry(), kind::MainParamVersion);
    if (host.Main().send(host.Master(), &ModbusMaster::SendInquiry,
                         OnAnswer([this](const ModbusReply& r) { MainParamChainStep2(r); })))
        MainParamChainRunning = true;
}

void MainParamsTab::MainParamChainStep2(const ModbusReply& answer) {
    // Only the low byte of the version decides: 200 and above has the second channel.
    const bool second = HasSecondChannel(answer.data()[1]);
    EnableChannel2(second);
    if (!MainParamChainRunning) return; // its tab or page was left meanwhile
    const uint16_t n = second ? 17 : 10;
    TInquiry& q = host.MainInquiry();
    q.Address = uint16_t(host.Target().DeviceAddress());
    Prepare(q, kind::MainParamBlock);
    q.RegisterCount = n;
    q.AnswerLength = uint16_t(2 * n + 5);
    sequence.SequenceInquiry = &q;
    sequence.TimerSetAuto->setEnabled(true);
}

void MainParamsTab::MainParamChainStep3(const ModbusReply& answer) {
    ShowMainParam(answer.data(), answer.dataLength());
    Prepare(host.MainInquiry(), kind::DisplayRowsRead);
    sequence.SequenceInquiry = &host.MainInquiry();
}

void MainParamsTab::MainParamChainStep4(const ModbusReply& answer) {
    DisplayRows->ShowIndParam(answer.data());
    BitBtnMainParam->setEnabled(true);
    sequence.TimerSetAuto->setEnabled(false);
    MainParamChainRunning = false;
}

void MainParamsTab::EndMainParamChain() {
    if (!MainParamChainRunning) return;
    MainParamChainRunning = false;
    if (sequence.SequenceInquiry == &host.MainInquiry()) sequence.SequenceInquiry = nullptr;
    if (!sequence.LinkOpen()) sequence.TimerSetAuto->setEnabled(false);
    BitBtnMainParam->setEnabled(true);
}

void MainParamsTab::ShowMainParam(const uint8_t* data, int length) {
    auto value = [data](int i) { return RegisterWord(data, i); };
    StaticTextVersPrg->setText(QString::number(value(0)));
    StaticTextNumMeasureParam->setText(QString::number(value(1)));
    EditReadLog->setText(QString::number(value(2)));
    DisplayRows->ComboBoxBrightness->setCurrentIndex(itemOrNone(DisplayRows->ComboBoxBrightness, value(3)));
    EditNumDev->setText(QString::number(value(4)));
    EditReadYear->setText(QString::number(value(5)));
    if (const int item = SpeedItemOfRate(value(6)); item >= 0) ComboBoxBaudComA->setCurrentIndex(item);
    ComboBoxParComA->setCurrentIndex(itemOrNone(ComboBoxParComA, value(7)));
    StaticTextSchInp->setText(value(8) == 0 ? QStringLiteral("четырехпроводная")
                                            : QStringLiteral("трехпроводная"));
    StaticTextVersDev->setText(DeviceTypeText(value(9)));
    // A 10-word block has no second channel.
    if (length < 2 * 17) return;
    sComboBoxStatComB->setCurrentIndex(itemOrNone(sComboBoxStatComB, value(14)));
    if (const int item = SpeedItemOfRate(value(15)); item >= 0) ComboBoxBaudComB->setCurrentIndex(item);
    ComboBoxParComB->setCurrentIndex(itemOrNone(ComboBoxParComB, value(16)));
    EnableChannel2Pair(sComboBoxStatComB->currentIndex() != 0);
}

QString DeviceTypeText(uint16_t type) { return type == 0 ? QStringLiteral("ИТ4416") : QStringLiteral("4416"); }

void MainParamsTab::WriteMainParam(uint16_t r, int value) {
    // The write takes the shared record: the chain's queued step must not become it.
    EndMainParamChain();
    TInquiry& q = host.MainInquiry();
    q.Address = uint16_t(host.Target().DeviceAddress());
    q.StartRegister = r;
    Prepare(q, kind::SingleWrite);
    q.WordValue = uint16_t(value);
    host.Main().send(host.Master(), &ModbusMaster::SendInquiryWrite06,
                     OnAnswer([this, r](const ModbusReply&) { WriteAcknowledged(r); }));
}

void MainParamsTab::WriteAcknowledged(uint16_t written) {
    host.pages().metrology->GroupBoxNetSchKp->sProgressBarSchKp->hide();
    host.pages().energy->sBitBtnEnClear->setEnabled(true);
    ShowInformation(QStringLiteral("Информация записана "));
    switch (written) {
    case reg::LogicalAddress:
        host.Target().SetDeviceAddressText(EditReadLog->text());
        break;
    case reg::Channel1Speed:
        host.SelectLineSpeed(ComboBoxBaudComA->currentIndex());
        break;
    case reg::Channel1Parity:
        host.SelectLineParity(ComboBoxParComA->currentIndex());
        break;
    case reg::Channel2Mode:
        if (sComboBoxStatComB->currentIndex() != 0) {
            EnableChannel2Pair(true);
        } else {
            ComboBoxBaudComB->setCurrentIndex(3);
            ComboBoxParComB->setCurrentIndex(0);
            EnableChannel2Pair(false);
        }
        break;
    default:
        break;
    }
}
