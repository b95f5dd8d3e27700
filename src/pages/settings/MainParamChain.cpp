// Reading the main parameters in three steps (kinds 2, 3, 5) and the single-register writes
// (kind 18) with their follow-ups.
#include "device/LineSettings.h"
#include "device/RequestKinds.h"
#include "device/CalibrationSequence.h"
#include "pages/settings/DisplayRowsGroup.h"
#include "pages/settings/MainParamsTab.h"
#include "device/SettingsTables.h"
#include "platform/Conversions.h"
#include "widgets/MessageBoxes.h"
#include "platform/TTimer.h"
#include "port/ModbusMaster.h"
#include "device/MainParamRead.h"
#include "device/RegisterData.h"
#include "device/Registers.h"

#include "pages/PageHost.h"
#include "pages/LineTarget.h"
#include "port/Inquiry.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
bool IsChainKind(std::optional<uint8_t> k) {
    return k == kind::MainParamVersion || k == kind::MainParamBlock || k == kind::DisplayRowsRead;
}

int itemOrNone(const QComboBox* combo, int value) { return value < combo->count() ? value : -1; }
} // namespace

void MainParamsTab::writeMainParams() {
    chain.start(uint16_t(host.Target().DeviceAddress()));
    // The whole chain is the sequence's: its steps replace each other, never a write.
    if (!sequence.requests().send(&ModbusMaster::SendInquiry, chain.request(), [this](const ModbusReply& r) {
            if (r.answered()) return MainParamChainStep2(r);
            // Refused, the chain ends; outside a link nothing else may keep the sequence going.
            if (r.status == ReplyStatus::Exception && !sequence.linkOpen()) EndMainParamChain();
        }))
        chain.cancel();
}

void MainParamsTab::QueueChainStep() {
    // The later steps go out through the sequence, each its own copy of the chain's record.
    sequence.queue(chain.request());
}

void MainParamsTab::MainParamChainStep2(const ModbusReply& answer) {
    // The second channel's controls follow the version even when the chain was left.
    if (!chain.running()) return EnableChannel2(VersionHasSecondChannel(answer));
    chain.take(answer);
    EnableChannel2(chain.secondChannel());
    QueueChainStep();
    sequence.start();
}

void MainParamsTab::MainParamChainStep3(const ModbusReply& answer) {
    if (!chain.running()) {
        // The chain was left while the block was on its way: it is shown, nothing follows.
        if (const auto p = DecodeMainParams(answer.data())) ShowMainParam(*p);
        return;
    }
    if (chain.take(answer) != MainParamRead::Step::DisplayRows) return EndMainParamChain();
    ShowMainParam(chain.params());
    QueueChainStep();
}

void MainParamsTab::MainParamChainStep4(const ModbusReply& answer) {
    displayRowsGroup->ShowIndParam(answer.data());
    BitBtnMainParam->setEnabled(true);
    sequence.stop();
    chain.cancel();
}

void MainParamsTab::EndMainParamChain() {
    if (!chain.running()) return;
    chain.cancel();
    if (IsChainKind(sequence.queuedKind())) sequence.clearQueue();
    if (!sequence.linkOpen()) sequence.stopSending();
    BitBtnMainParam->setEnabled(true);
}

void MainParamsTab::ShowMainParam(const MainParams& p) {
    StaticTextVersPrg->setText(QString::number(p.programVersion));
    StaticTextNumMeasureParam->setText(QString::number(p.measuredCount));
    EditReadLog->setText(QString::number(p.logicalAddress));
    QComboBox* brightness = displayRowsGroup->brightnessSelector();
    brightness->setCurrentIndex(itemOrNone(brightness, p.brightness));
    EditNumDev->setText(QString::number(p.deviceNumber));
    EditReadYear->setText(QString::number(p.year));
    if (const int item = SpeedItemOfRate(p.channel1Rate); item >= 0) ComboBoxBaudComA->setCurrentIndex(item);
    ComboBoxParComA->setCurrentIndex(itemOrNone(ComboBoxParComA, p.channel1Parity));
    StaticTextSchInp->setText(p.scheme == 0 ? QStringLiteral("четырехпроводная")
                                            : QStringLiteral("трехпроводная"));
    StaticTextVersDev->setText(DeviceTypeText(p.deviceType));
    if (!p.secondChannel) return;
    sComboBoxStatComB->setCurrentIndex(itemOrNone(sComboBoxStatComB, p.channel2Mode));
    if (const int item = SpeedItemOfRate(p.channel2Rate); item >= 0) ComboBoxBaudComB->setCurrentIndex(item);
    ComboBoxParComB->setCurrentIndex(itemOrNone(ComboBoxParComB, p.channel2Parity));
    EnableChannel2Pair(sComboBoxStatComB->currentIndex() != 0);
}

void MainParamsTab::WriteMainParam(uint16_t r, int value) {
    // A write is a request of its own, sent once per press and never replaced by another
    // (each waits its turn); a running chain goes on.
    TInquiry q;
    q.Address = uint16_t(host.Target().DeviceAddress());
    q.StartRegister = r;
    Prepare(q, kind::SingleWrite);
    q.WordValue = uint16_t(value);
    host.Master().SendInquiryWrite06(q, OnAnswer([this, r](const ModbusReply&) { WriteAcknowledged(r); }));
}

void MainParamsTab::WriteAcknowledged(uint16_t written) {
    emit writeConfirmed();
    ShowInformation(QStringLiteral("Информация записана "));
    switch (written) {
    case reg::LogicalAddress:
        host.Target().SetDeviceAddressText(EditReadLog->text());
        break;
    case reg::Channel1Speed:
        host.Target().SelectSpeed(ComboBoxBaudComA->currentIndex());
        break;
    case reg::Channel1Parity:
        host.Target().SelectParity(ComboBoxParComA->currentIndex());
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
