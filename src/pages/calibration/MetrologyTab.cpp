/*
 * Builds the metrology tab and drives its link through the shared CalibrationSequence, which holds
 * the link state, the queued request and the pending-store flag. The start press sends the scheme
 * read; its answer queues the ratio read, whose answer shows the sub-tabs and starts a readings
 * poll that re-queues itself after each answer. The store press points the sequence at the store
 * command and holds the poll with the pending flag until the answer arrives. WireMaster routes
 * answers by kind to the handlers here, and the master's time-outs and exception answers restore
 * the controls and release the start press's locks.
 */
#include "pages/calibration/MetrologyTab.h"

#include "pages/PageHost.h"
#include "pages/LineTarget.h"
#include "device/RequestKinds.h"
#include "device/CalibrationSequence.h"
#include "pages/calibration/LinkPanel.h"
#include "pages/calibration/SchemeGroup.h"
#include "device/SchemeValues.h"
#include "pages/calibration/TForm2.h"
#include "platform/Controls.h"
#include "platform/Handlers.h"
#include "platform/TStatusLight.h"
#include "platform/TTimer.h"
#include "port/ModbusMaster.h"
#include "device/RegisterData.h"
#include "device/Registers.h"

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// The order matters: the widgets and the link panel are built before the start-up visibility is
// set, and the handlers and WireMaster come last because their callbacks use those widgets.
MetrologyTab::MetrologyTab(PageHost& host, CalibrationSequence& sequence) : host(host), sequence(sequence) {
    Named(this, "TSSetMetrol", QStringLiteral("Настройка метрологии"));
    auto* column = new QVBoxLayout(this);
    GroupBoxNetSchKp = new SchemeGroup(host, sequence, this);
    column->addWidget(GroupBoxNetSchKp);
    PageControl2or3Elem = Named(new QTabWidget(this), "PageControl2or3Elem", QStringLiteral("Схема подключения"));
    TabSheet4 = Named(new QWidget, "TabSheet4", QStringLiteral("Трехпроводная"));
    TabSheet3 = Named(new QWidget, "TabSheet3", QStringLiteral("Четырехпроводная"));
    PageControl2or3Elem->addTab(TabSheet4, QStringLiteral("Трехпроводная"));
    PageControl2or3Elem->addTab(TabSheet3, QStringLiteral("Четырехпроводная"));
    BuildSubTabs();
    column->addWidget(PageControl2or3Elem, 1);
    column->addStretch(0);
    const LinkPanel panel = BuildLinkPanel(this, "BitBtnSetNet", "ApdStatusLight1", "BitBtnSeveSetInfo",
                                           QStringLiteral("Лампа связи метрологии"));
    column->addWidget(panel.box);
    BitBtnSetNet = panel.start;
    ApdStatusLight1 = panel.light;
    BitBtnSeveSetInfo = panel.save;
    LightOnSteps(sequence, ApdStatusLight1, this);

    // The four-wire sub-tab is shown until a link reads the scheme; the readings appear
    // with the link.
    PageControl2or3Elem->setTabVisible(PageControl2or3Elem->indexOf(TabSheet3), true);
    // Only the four-wire sub-tab is visible at start, and the whole page control stays hidden
    // until RatiosAtLinkStart shows it.
    PageControl2or3Elem->setTabVisible(PageControl2or3Elem->indexOf(TabSheet4), false);
    PageControl2or3Elem->hide();
    EnableSchemeGroup(true);
    EnableCalibControls(true);

    On(BitBtnSetNet, &QPushButton::clicked, this, [this] { BitBtnSetNetClick(); });
    On(BitBtnSeveSetInfo, &QPushButton::clicked, this, [this] { BitBtnSeveSetInfoClick(); });
    WireMaster();
}

void MetrologyTab::WireMaster() {
    // Answers are routed by their request kind. The reference and store handlers ignore the reply
    // data.
    sequence.SetReceiver(kind::LinkScheme, [this](const ModbusReply& r) { MetrologyLinkStarted(r.data()); });
    sequence.SetReceiver(kind::LinkRatios, [this](const ModbusReply& r) { RatiosAtLinkStart(r.data()); });
    sequence.SetReceiver(kind::CalibValues, [this](const ModbusReply& r) { CalibValuesAnswered(r.data()); });
    sequence.SetReceiver(kind::CalibReference, [this](const ModbusReply&) { ReferenceAccepted(); });
    sequence.SetReceiver(kind::CalibrationStore, [this](const ModbusReply&) { CalibrationSaved(); });
    ModbusMaster* m = &host.Master();
    LightOnAnswers(*m, ApdStatusLight1, this);
    // An exception answer re-enables the scheme group unconditionally and hides the light. A
    // time-out keeps the scheme group locked while the link is open and leaves the light as it is.
    On(m, &ModbusMaster::exceptionAnswer, this, [this](uint8_t k, uint8_t) {
        EnableCalibControls(true);
        EnableSchemeGroup(true);
        GroupBoxNetSchKp->HideSaveProgress();
        ApdStatusLight1->hide();
        // Both calls check the failed kind themselves, so any failure can be passed to them.
        LinkOpeningFailed(k);
        ResumePollAfterFailedStore(k);
    });
    On(m, &ModbusMaster::timedOut, this, [this](uint8_t k) {
        EnableCalibControls(true);
        if (sequence.MetrologyLink() != LinkState::Open) EnableSchemeGroup(true);
        GroupBoxNetSchKp->HideSaveProgress();
        LinkOpeningFailed(k);
        ResumePollAfterFailedStore(k);
    });
}

// The other pages and "Выход" are locked through the host instead of being listed here.
void MetrologyTab::LockForMetrologyLink(bool locked) {
    BitBtnSeveSetInfo->setEnabled(locked);
    host.LockOtherPages(locked);
}

void MetrologyTab::BitBtnSetNetClick() {
    sequence.TimerSetAuto->setInterval(1000);
    if (sequence.MetrologyLink() != LinkState::Open) {
        sequence.SequenceInquiry = &sequence.LinkSchemeInquiry;
        // Nothing is locked when the opening read could not even be sent.
        if (!sequence.SendNow(sequence.LinkSchemeInquiry)) return;
        sequence.SetMetrologyLink(LinkState::Opening);
        LockForMetrologyLink(true);
        return;
    }
    StopMetrologyLink();
    LockForMetrologyLink(false);
}

void MetrologyTab::StopMetrologyLink() {
    PageControl2or3Elem->hide();
    BitBtnSetNet->setText(kLinkStart);
    sequence.TimerSetAuto->setEnabled(false);
    // Nothing goes out after the link: what the sequence had waiting or unanswered goes.
    sequence.DropRequest();
    sequence.ResetLinkFailures();
    sequence.SetMetrologyLink(LinkState::Closed);
    // A reference, step or store still queued goes with the link: the adjustment controls
    // come back, and the first readings of the next link judge the "Ввод" buttons.
    sequence.SetCalibWritePending(false);
    EnableCalibControls(true);
    CloseEntryDialog();
    EnableSchemeGroup(true);
    ApdStatusLight1->hide();
    GroupBoxNetSchKp->HideSaveProgress();
    host.EnableExit(true);
}

// As with the scheme read, a word of 0 means four-wire. ShowLinkScheme sets the scheme before
// ApplyScheme reads it back.
void MetrologyTab::MetrologyLinkStarted(const uint8_t* data) {
    BitBtnSetNet->setText(kLinkStop);
    sequence.SetMetrologyLink(LinkState::Open);
    const bool fourWire = RegisterWord(data, 0) == 0;
    GroupBoxNetSchKp->ShowLinkScheme(fourWire);
    ApplyScheme();
    EnableSchemeGroup(false);
    sequence.SequenceInquiry = &sequence.LinkMaxValInquiry;
    sequence.TimerSetAuto->setEnabled(true);
}

void MetrologyTab::RatiosAtLinkStart(const uint8_t* data) {
    ShowMaxValues(data);
    PageControl2or3Elem->show();
    ApplyScheme();
    sequence.SequenceInquiry = &sequence.CalibValuesInquiry;
    sequence.TimerSetAuto->setEnabled(true);
}

// Each answer is decoded first; the poll re-queues itself only when no store is pending.
void MetrologyTab::CalibValuesAnswered(const uint8_t* data) {
    DecodeCalibValues(data);
    if (!sequence.CalibWritePending()) sequence.SequenceInquiry = &sequence.CalibValuesInquiry;
}

// The store command's address comes from the host's target, and the command waits 5000 ms for its
// answer. The pending flag keeps CalibValuesAnswered from re-queueing the poll over it.
void MetrologyTab::BitBtnSeveSetInfoClick() {
    TInquiry& q = sequence.CalibCommandInquiry;
    q.Address = uint16_t(host.Target().DeviceAddress());
    q.StartRegister = reg::StoreCalibration;
    q.WordValue = 0;
    q.Kind = kind::CalibrationStore;
    q.AnswerWait = 5000; // the device writes its memory before it answers
    sequence.SequenceInquiry = &q;
    sequence.SetCalibWritePending(true);
    EnableCalibControls(false);
}

void MetrologyTab::CalibrationSaved() {
    sequence.SetCalibWritePending(false);
    EnableCalibControls(true);
    sequence.SequenceInquiry = &sequence.CalibValuesInquiry;
    // The longer wait applies once, to the first readings after the store.
    sequence.WaitLongerOnce(5000);
    sequence.TimerSetAuto->setEnabled(true);
}

void MetrologyTab::ResumePollAfterFailedStore(uint8_t k) {
    // A store or power step stops the sequence until its answer; without one the link
    // would stay silent for good, so the readings poll resumes (the step is not repeated).
    if (k != kind::CalibrationStore || sequence.MetrologyLink() != LinkState::Open) return;
    sequence.SequenceInquiry = &sequence.CalibValuesInquiry;
    sequence.TimerSetAuto->setEnabled(true);
}

void MetrologyTab::LinkOpeningFailed(uint8_t k) {
    // The start press locked the other pages and "Выход"; without an open link there is no
    // stop press to lift the locks, so they are lifted here.
    if (sequence.MetrologyLink() == LinkState::Opening && k == kind::LinkScheme) {
        sequence.SetMetrologyLink(LinkState::Closed);
        LockForMetrologyLink(false);
    }
}

void MetrologyTab::ApplyScheme() {
    // The two sub-tabs are exclusive: exactly one of them is visible for the selected scheme.
    const bool threeWire = GroupBoxNetSchKp->ThreeWireSelected();
    PageControl2or3Elem->setTabVisible(PageControl2or3Elem->indexOf(TabSheet3), !threeWire);
    PageControl2or3Elem->setTabVisible(PageControl2or3Elem->indexOf(TabSheet4), threeWire);
    GroupBoxNetSchKp->SnapVoltages();
}

void MetrologyTab::HideSaveProgress() {
    GroupBoxNetSchKp->HideSaveProgress();
}

bool MetrologyTab::RatioSaveRunning() const {
    return GroupBoxNetSchKp->SaveRunning();
}

void MetrologyTab::CloseEntryDialog() {
    // entryDialog may be null when no entry dialog has been opened.
    if (entryDialog) entryDialog->close();
}

void MetrologyTab::ShowMaxValues(const uint8_t* data) { GroupBoxNetSchKp->ShowMaxValues(data); }


void MetrologyTab::EnableSchemeGroup(bool on) { GroupBoxNetSchKp->EnableSchemeGroup(on); }
