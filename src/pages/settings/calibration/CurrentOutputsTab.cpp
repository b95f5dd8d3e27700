/*
 * Builds the current-outputs tab, wires its buttons and runs the start and stop of the
 * current-output link. "Старт" asks the calibration sequence to open the link, and the answer of
 * kind 30 reaches CurrentLinkStarted. That handler fills the variant, presets the fields, unlocks
 * the adjustment controls, queues the test-mode write and starts the sequence. Later answers of
 * kinds 32, 33 and 14 reach their handlers through the receivers set in WireMaster. Stopping
 * closes the link, locks the controls again and writes normal mode straight through the master.
 * The host's "Выход" comes back only when the metrology link is closed as well.
 */
#include "pages/settings/calibration/CurrentOutputsTab.h"

#include "device/SettingsTables.h"

#include "pages/PageHost.h"
#include "pages/LineTarget.h"
#include "pages/Pages.h"
#include "port/Inquiry.h"
#include "device/RequestKinds.h"
#include "device/CalibrationSequence.h"
#include "pages/settings/calibration/LinkPanel.h"
#include "pages/settings/calibration/MetrologyTab.h"
#include "pages/settings/calibration/ValueEntryDialog.h"
#include "pages/InputChecks.h"
#include "widgets/Controls.h"
#include "widgets/Handlers.h"
#include "widgets/TRadioGroup.h"
#include "widgets/TStatusLight.h"
#include "platform/TTimer.h"
#include "port/ModbusMaster.h"
#include "device/RegisterData.h"
#include "device/Registers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

// The widgets must exist before the signals are connected, so BuildLayout runs first.
CurrentOutputsTab::CurrentOutputsTab(PageHost& host, CalibrationSequence& sequence)
    : host(host), sequence(sequence) {
    Named(this, "TSSetCurrent", QStringLiteral("Настройка токовых выходов"));
    BuildLayout();
    // Middle is selected before the controls are locked, so the first ApplyLimit sees a valid
    // limit.
    sRadioGroupHwCurr->setItemIndex(1);
    EnableCurrentControls(false);
    On(sRadioGroupHwCurr, &TRadioGroup::clicked, this, [this] { writeLimit(); });
    On(sBitBtnSetCurr, &QPushButton::clicked, this, [this] { startOrStopLink(); });
    On(BitBtnSeveHwCurrInfo, &QPushButton::clicked, this, [this] { storeCalibration(); });
    On(sBitBtnSaveSelHwCurr, &QPushButton::clicked, this, [this] { writeOutputVariant(); });
    // WireMaster uses currentOutputsLamp, which BuildLayout creates.
    WireMaster();
}

void CurrentOutputsTab::BuildLayout() {
    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    const QString variantCaption = QStringLiteral("Аппаратная реализация");
    QGroupBox* variant = NewGroup(this, "sGroupBox12", variantCaption);
    auto* variantRow = new QHBoxLayout(variant);
    sComboBoxSelHwCurr = NewCombo(variant, "sComboBoxSelHwCurr", variantCaption, kCurrentVariantItems);
    sBitBtnSaveSelHwCurr = NewButton(variant, "sBitBtnSaveSelHwCurr", QStringLiteral("&Запись"));
    variantRow->addWidget(sComboBoxSelHwCurr, 1);
    variantRow->addWidget(sBitBtnSaveSelHwCurr);
    top->addWidget(variant);
    const QString limits = QStringLiteral("Пределы");
    sRadioGroupHwCurr = Named(new TRadioGroup(limits,
                                              {QStringLiteral("Верхний предел"),
                                               QStringLiteral("Средний предел"),
                                               QStringLiteral("Нижний предел")},
                                              this),
                              "sRadioGroupHwCurr", limits);
    top->addWidget(sRadioGroupHwCurr);
    top->addStretch(1);
    column->addLayout(top);
    auto* outputs = new QHBoxLayout;
    // The three output groups fill the per-output arrays that EnableCurrentControls and ApplyLimit
    // walk.
    for (int n = 1; n <= 3; ++n) outputs->addWidget(BuildOutputGroup(n));
    column->addLayout(outputs);
    column->addStretch(1);
    const LinkPanel panel = BuildLinkPanel(this, "sBitBtnSetCurr", "ApdStatusLight2", "BitBtnSeveHwCurrInfo",
                                           QStringLiteral("Лампа связи токовых выходов"));
    column->addWidget(panel.box);
    sBitBtnSetCurr = panel.start;
    currentOutputsLamp = panel.light;
    BitBtnSeveHwCurrInfo = panel.save;
    // The same lamp is driven twice: by the sequence's steps here and by the master's answers in
    // WireMaster.
    LightOnSteps(sequence, currentOutputsLamp, this);
}

void CurrentOutputsTab::WireMaster() {
    // Answers are dispatched by request kind; kind 30 passes its register data on, the others need
    // only the event.
    sequence.setReceiver(kind::CurrentLink, [this](const ModbusReply& r) { CurrentLinkStarted(r.data()); });
    sequence.setReceiver(kind::CurrentLimit, [this](const ModbusReply&) { LimitWritten(); });
    sequence.setReceiver(kind::CurrentWrite, [this](const ModbusReply&) { CurrentWriteDone(); });
    sequence.setReceiver(kind::CurrentReference, [this](const ModbusReply&) { ReferenceWritten(); });
    LightOnAnswers(host.Master(), currentOutputsLamp, this);
    // An opening read that ended without opening the link gives "Выход" back.
    On(&sequence, &CalibrationSequence::linkOpeningFailed, this, [this](Link link) {
        // "Выход" comes back only if the metrology link is also closed.
        if (link == Link::CurrentOutputs) host.EnableExit(sequence.linkState(Link::Metrology) == LinkState::Closed);
    });
}

// Opening only disables "Выход". The button text becomes "Стоп" in CurrentLinkStarted, once kind
// 30 answers. A refused openLink leaves everything unchanged.
void CurrentOutputsTab::startOrStopLink() {
    if (sequence.linkState(Link::CurrentOutputs) != LinkState::Open) {
        if (!sequence.openLink(Link::CurrentOutputs)) return;
        host.EnableExit(false);
        return;
    }
    StopCurrentLink();
}

void CurrentOutputsTab::CurrentLinkStarted(std::span<const uint8_t> data) {
    sBitBtnSetCurr->setText(kLinkStop);
    const int variant = RegisterWord(data, 0);
    // A variant word with no matching combo item clears the selection rather than picking a wrong
    // one.
    sComboBoxSelHwCurr->setCurrentIndex(variant < sComboBoxSelHwCurr->count() ? variant : -1);
    PresetCurrentValues(variant);
    EnableCurrentControls(true);
    TInquiry q = Prepared(kind::CurrentWrite);
    q.Address = uint16_t(host.Target().DeviceAddress());
    q.StartRegister = reg::CurrentTestMode;
    // The test mode is written with the same one-based limit code as writeLimit.
    q.WordValue = uint16_t(sRadioGroupHwCurr->itemIndex() + 1);
    sequence.queue(q);
    // The mode write is queued before start, so it is waiting when the sequence begins.
    sequence.start();
    emit linkOpened();
}

void CurrentOutputsTab::CurrentWriteDone() {
    // msleep blocks the calling thread, the GUI event loop included, for that second. The next
    // answer may then take up to 5000 ms once, and the sequence ticks every 2000 ms.
    QThread::msleep(1000); // the outputs settle before the next poll
    sequence.waitLongerOnce(5000);
    sequence.setTickInterval(2000);
    sequence.queuePollAfterAnswer();
}

void CurrentOutputsTab::storeCalibration() {
    // The tick is slowed to 3000 ms before the store request is queued.
    sequence.setTickInterval(3000);
    TInquiry q = Prepared(kind::CurrentWrite);
    q.Address = uint16_t(host.Target().DeviceAddress());
    q.StartRegister = reg::StoreCalibration;
    q.WordValue = 0;
    sequence.queue(q);
}

// closeLink runs before the normal-mode write, so that write is not discarded with the link's
// pending requests. backToNormal = false stops after unlocking "Выход".
void CurrentOutputsTab::StopCurrentLink(bool backToNormal) {
    sBitBtnSetCurr->setText(kLinkStart);
    currentOutputsLamp->hide();
    // What the sequence had waiting or unanswered goes with the link; the return to normal
    // operation below is a request of its own, which nothing replaces.
    sequence.closeLink(Link::CurrentOutputs);
    emit linkClosed();
    EnableCurrentControls(false);
    host.EnableExit(true);
    if (!backToNormal) return;
    // The outputs go back to normal operation.
    TInquiry q = Prepared(kind::CurrentWrite);
    q.Address = uint16_t(host.Target().DeviceAddress());
    q.StartRegister = reg::CurrentTestMode;
    q.WordValue = 0;
    // Sent directly through the master, outside the closed sequence, with the sequence's reply
    // handler.
    host.Master().SendInquiryWrite06(q, sequence.replies());
}

// When ControlInfoCombo rejects the combo, nothing is sent. Otherwise the item's position is
// written outside the sequence, and its answer is reported through writeAcknowledged.
void CurrentOutputsTab::writeOutputVariant() {
    TInquiry q = Prepared(kind::SingleWrite);
    q.Address = uint16_t(host.Target().DeviceAddress());
    q.StartRegister = reg::CurrentVariantWrite;
    if (!ControlInfoCombo(sComboBoxSelHwCurr)) return;
    q.WordValue = uint16_t(sComboBoxSelHwCurr->currentIndex());
    // Acknowledged as a main-parameter write.
    host.Master().SendInquiryWrite06(
        q, OnAnswer([this](const ModbusReply&) { emit writeAcknowledged(reg::CurrentVariantWrite); }));
}


