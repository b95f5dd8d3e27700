#include "pages/settings/calibration/MetrologyTab.h"

#include "pages/PageHost.h"
#include "pages/LineTarget.h"
#include "device/RequestKinds.h"
#include "device/CalibrationSequence.h"
#include "pages/settings/calibration/LinkPanel.h"
#include "pages/settings/calibration/SchemeGroup.h"
#include "device/SchemeValues.h"
#include "pages/settings/calibration/ValueEntryDialog.h"
#include "widgets/Controls.h"
#include "widgets/Handlers.h"
#include "widgets/TStatusLight.h"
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

MetrologyTab::MetrologyTab(PageHost& host, CalibrationSequence& sequence) : host(host), sequence(sequence) {
    Named(this, "TSSetMetrol", QStringLiteral("Настройка метрологии"));
    auto* column = new QVBoxLayout(this);
    GroupBoxNetSchKp = new SchemeGroup(host, sequence, this);
    column->addWidget(GroupBoxNetSchKp);
    PageControl2or3Elem = Named(new QTabWidget(this), "PageControl2or3Elem", QStringLiteral("Схема подключения"));
    threeWireSheet = Named(new QWidget, "TabSheet4", QStringLiteral("Трехпроводная"));
    fourWireSheet = Named(new QWidget, "TabSheet3", QStringLiteral("Четырехпроводная"));
    PageControl2or3Elem->addTab(threeWireSheet, QStringLiteral("Трехпроводная"));
    PageControl2or3Elem->addTab(fourWireSheet, QStringLiteral("Четырехпроводная"));
    BuildSubTabs();
    column->addWidget(PageControl2or3Elem, 1);
    column->addStretch(0);
    const LinkPanel panel = BuildLinkPanel(this, "BitBtnSetNet", "ApdStatusLight1", "BitBtnSeveSetInfo",
                                           QStringLiteral("Лампа связи метрологии"));
    column->addWidget(panel.box);
    BitBtnSetNet = panel.start;
    metrologyLamp = panel.light;
    BitBtnSeveSetInfo = panel.save;
    LightOnSteps(sequence, metrologyLamp, this);

    // The four-wire sub-tab is shown until a link reads the scheme; the readings appear
    // with the link.
    PageControl2or3Elem->setTabVisible(PageControl2or3Elem->indexOf(fourWireSheet), true);
    PageControl2or3Elem->setTabVisible(PageControl2or3Elem->indexOf(threeWireSheet), false);
    PageControl2or3Elem->hide();
    EnableSchemeGroup(true);
    EnableCalibControls(true);

    On(BitBtnSetNet, &QPushButton::clicked, this, [this] { startOrStopLink(); });
    On(BitBtnSeveSetInfo, &QPushButton::clicked, this, [this] { storeCalibration(); });
    WireMaster();
}

void MetrologyTab::WireMaster() {
    sequence.setReceiver(kind::LinkScheme, [this](const ModbusReply& r) { MetrologyLinkStarted(r.data()); });
    sequence.setReceiver(kind::LinkRatios, [this](const ModbusReply& r) { RatiosAtLinkStart(r.data()); });
    sequence.setReceiver(kind::CalibValues, [this](const ModbusReply& r) { CalibValuesAnswered(r.data()); });
    sequence.setReceiver(kind::CalibReference, [this](const ModbusReply&) { ReferenceAccepted(); });
    sequence.setReceiver(kind::CalibrationStore, [this](const ModbusReply&) { CalibrationSaved(); });
    LightOnAnswers(host.Master(), metrologyLamp, this);
    On(GroupBoxNetSchKp, &SchemeGroup::schemeChosen, this, [this] { ApplyScheme(); });
    // A request of the link, or a step of the ratio save, that ended without its answer
    // gives the adjustment controls back.
    On(&sequence, &CalibrationSequence::requestFailed, this, [this](uint8_t, bool refused) { ExchangeFailed(refused); });
    On(GroupBoxNetSchKp, &SchemeGroup::saveFailed, this, [this](bool refused) { ExchangeFailed(refused); });
    // The start press locked the other pages and "Выход"; without an open link there is no
    // stop press to lift the locks, so they are lifted here.
    On(&sequence, &CalibrationSequence::linkOpeningFailed, this, [this](Link link) {
        if (link == Link::Metrology) LockForMetrologyLink(false);
    });
}

void MetrologyTab::ExchangeFailed(bool refused) {
    EnableCalibControls(true);
    if (refused || sequence.linkState(Link::Metrology) != LinkState::Open) EnableSchemeGroup(true);
    GroupBoxNetSchKp->HideSaveProgress();
    if (refused) metrologyLamp->hide();
}

void MetrologyTab::LockForMetrologyLink(bool locked) {
    BitBtnSeveSetInfo->setEnabled(locked);
    host.LockOtherPages(locked);
}

void MetrologyTab::startOrStopLink() {
    sequence.setTickInterval(1000);
    if (sequence.linkState(Link::Metrology) != LinkState::Open) {
        // Nothing is locked when the opening read could not even be sent.
        if (!sequence.openLink(Link::Metrology)) return;
        LockForMetrologyLink(true);
        return;
    }
    StopMetrologyLink();
    LockForMetrologyLink(false);
}

void MetrologyTab::StopMetrologyLink() {
    PageControl2or3Elem->hide();
    BitBtnSetNet->setText(kLinkStart);
    // Nothing goes out after the link: what the sequence had waiting or unanswered goes,
    // with a reference, step or store still queued. The adjustment controls come back, and
    // the first readings of the next link judge the "Ввод" buttons.
    sequence.closeLink(Link::Metrology);
    EnableCalibControls(true);
    CloseEntryDialog();
    EnableSchemeGroup(true);
    metrologyLamp->hide();
    GroupBoxNetSchKp->HideSaveProgress();
    host.EnableExit(true);
}

void MetrologyTab::MetrologyLinkStarted(std::span<const uint8_t> data) {
    BitBtnSetNet->setText(kLinkStop);
    const bool fourWire = RegisterWord(data, 0) == 0;
    GroupBoxNetSchKp->ShowLinkScheme(fourWire);
    ApplyScheme();
    EnableSchemeGroup(false);
    sequence.queue(Prepared(kind::LinkRatios));
    sequence.start();
}

void MetrologyTab::RatiosAtLinkStart(std::span<const uint8_t> data) {
    ShowMaxValues(data);
    PageControl2or3Elem->show();
    ApplyScheme();
    sequence.queuePoll();
    sequence.start();
}

void MetrologyTab::CalibValuesAnswered(std::span<const uint8_t> data) {
    DecodeCalibValues(data);
    if (!sequence.calibWritePending()) sequence.queuePoll();
}

void MetrologyTab::storeCalibration() {
    TInquiry q = Prepared(kind::CalibrationStore);
    q.Address = uint16_t(host.Target().DeviceAddress());
    q.StartRegister = reg::StoreCalibration;
    q.WordValue = 0;
    q.AnswerWait = 5000; // the device writes its memory before it answers
    sequence.queueWrite(q);
    EnableCalibControls(false);
}

void MetrologyTab::CalibrationSaved() {
    EnableCalibControls(true);
    sequence.queuePoll(); // the write is no longer pending
    sequence.waitLongerOnce(5000);
    sequence.start();
}

void MetrologyTab::ApplyScheme() {
    const bool threeWire = GroupBoxNetSchKp->ThreeWireSelected();
    PageControl2or3Elem->setTabVisible(PageControl2or3Elem->indexOf(fourWireSheet), !threeWire);
    PageControl2or3Elem->setTabVisible(PageControl2or3Elem->indexOf(threeWireSheet), threeWire);
    GroupBoxNetSchKp->SnapVoltages();
}

void MetrologyTab::HideSaveProgress() {
    GroupBoxNetSchKp->HideSaveProgress();
}

bool MetrologyTab::RatioSaveRunning() const {
    return GroupBoxNetSchKp->SaveRunning();
}

void MetrologyTab::CloseEntryDialog() {
    if (entryDialog) entryDialog->close();
}

void MetrologyTab::ShowMaxValues(std::span<const uint8_t> data) { GroupBoxNetSchKp->ShowMaxValues(data); }


void MetrologyTab::EnableSchemeGroup(bool on) { GroupBoxNetSchKp->EnableSchemeGroup(on); }
