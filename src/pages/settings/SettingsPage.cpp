#include "pages/settings/SettingsPage.h"

#include "platform/TTimer.h"

#include "pages/PageHost.h"
#include "pages/Pages.h"
#include "device/CalibrationSequence.h"
#include "pages/settings/calibration/CurrentOutputsTab.h"
#include "pages/settings/calibration/MetrologyTab.h"
#include "pages/settings/ClockTab.h"
#include "pages/settings/DisplayRowsGroup.h"
#include "pages/settings/MainParamsTab.h"
#include "widgets/Controls.h"
#include "widgets/Handlers.h"
#include "widgets/TPageControl.h"
#include "port/ModbusMaster.h"

#include <QHBoxLayout>
#include <QTabWidget>

SettingsPage::SettingsPage(PageHost& host, Pages& pages) : host(host), sequence(*pages.sequence) {
    Named(this, "TStuning", QStringLiteral("Настройка"));
    // Tabs as wide as their captions, and never behind scroll arrows: the row asks for the
    // width of all four, which the connection group beside it gives up.
    PageControlSetAllParam =
        Named(new TPageControl(this, 0, 3), "PageControlSetAllParam", QStringLiteral("Вкладки настройки"));
    PageControlSetAllParam->setUsesScrollButtons(false);
    TSSetParam = new MainParamsTab(host, sequence);
    TSSetMetrol = new MetrologyTab(host, sequence);
    TSSetCurrent = new CurrentOutputsTab(host, sequence);
    TSSetTime = new ClockTab(host);
    pages.mainParams = TSSetParam;
    pages.displayRows = TSSetParam->displayRows();
    pages.metrology = TSSetMetrol;
    pages.currentOutputs = TSSetCurrent;
    pages.clock = TSSetTime;
    const std::pair<QWidget*, const char*> tabs[] = {
        {TSSetParam, "Насторойка основных параметров"},
        {TSSetMetrol, "Настройка метрологии"},
        {TSSetCurrent, "Настройка токовых выходов"},
        {TSSetTime, "Прочие настройки"},
    };
    for (const auto& [tab, caption] : tabs) PageControlSetAllParam->addTab(tab, QString::fromUtf8(caption));

    QHBoxLayout* row = host.LayOutPage(this, 1, nullptr);
    row->setContentsMargins(4, 4, 4, 4); // the room the four tabs need
    row->setSpacing(4);
    row->addWidget(PageControlSetAllParam, 1);

    WireTabs();
    On(PageControlSetAllParam, &QTabWidget::currentChanged, this, [this] { tabChanged(); });
    On(&sequence, &CalibrationSequence::failureLimitReached, this, [this] { EndLinksAfterFailures(); });
    On(&host.Master(), &ModbusMaster::portFailed, this, [this](PortFailure where) {
        if (where == PortFailure::Lost) EndSequencesOnLostPort();
    });
}

void SettingsPage::WireTabs() {
    // Writes of the other tabs are acknowledged as main-parameter writes; the clock as the
    // display rows.
    On(TSSetTime, &ClockTab::writeAcknowledged, TSSetParam, [this](uint16_t r) { TSSetParam->WriteAcknowledged(r); });
    On(TSSetCurrent, &CurrentOutputsTab::writeAcknowledged, TSSetParam,
       [this](uint16_t r) { TSSetParam->WriteAcknowledged(r); });
    DisplayRowsGroup* rows = TSSetParam->displayRows();
    On(TSSetTime, &ClockTab::clockWritten, rows, [rows] { rows->RowsWritten(); });
    // A confirmation gives the adjustment controls back, and hides the ratio save's progress.
    On(rows, &DisplayRowsGroup::rowsAcknowledged, TSSetMetrol, [this] { TSSetMetrol->EnableCalibControls(true); });
    On(TSSetParam, &MainParamsTab::writeConfirmed, TSSetMetrol, [this] { TSSetMetrol->HideSaveProgress(); });
    // The current-output link shows the scheme's readings while it runs.
    On(TSSetCurrent, &CurrentOutputsTab::linkOpened, TSSetMetrol, [this] { TSSetMetrol->ApplyScheme(); });
    On(TSSetCurrent, &CurrentOutputsTab::linkClosed, TSSetMetrol, [this] { TSSetMetrol->CloseEntryDialog(); });
}

void SettingsPage::HideClockTab() {
    PageControlSetAllParam->setTabVisible(PageControlSetAllParam->indexOf(TSSetTime), false);
}

void SettingsPage::ShowClockTab() {
    PageControlSetAllParam->setTabVisible(PageControlSetAllParam->indexOf(TSSetTime), true);
}

void SettingsPage::tabChanged() {
    // The main-parameter chain runs only while its tab is shown.
    if (host.PageControl().currentWidget() != this || PageControlSetAllParam->currentWidget() != TSSetParam)
        TSSetParam->EndMainParamChain();
    if (sequence.linkState(Link::Metrology) == LinkState::Open) TSSetMetrol->startOrStopLink();
    if (sequence.linkState(Link::CurrentOutputs) == LinkState::Open) TSSetCurrent->startOrStopLink();
}

void SettingsPage::EndSequencesOnLostPort() {
    // The port's device is gone: the sequence timer would try to send each second, each
    // try with its own message. The chain and the links end here, once; their locks lift.
    TSSetParam->EndMainParamChain();
    if (sequence.linkState(Link::Metrology) != LinkState::Closed) {
        TSSetMetrol->StopMetrologyLink();
        TSSetMetrol->LockForMetrologyLink(false);
    }
    if (sequence.linkState(Link::CurrentOutputs) != LinkState::Closed) TSSetCurrent->StopCurrentLink(false);
}

void SettingsPage::EndLinksAfterFailures() {
    const bool metrologyRan = sequence.linkState(Link::Metrology) == LinkState::Open;
    TSSetMetrol->StopMetrologyLink();
    TSSetCurrent->StopCurrentLink();
    // The stop press lifts the metrology link's locks; a link that the failures ended
    // must lift them too, or the other pages stay locked with no way back.
    if (metrologyRan) TSSetMetrol->LockForMetrologyLink(false);
}

QString SettingsPage::lineUse() const {
    if (sequence.linkOpen() || sequence.ticking()) return QStringLiteral("установлена связь с прибором");
    if (TSSetMetrol->RatioSaveRunning())
        return QStringLiteral("идет запись коэффициентов трансформации");
    return {};
}

void SettingsPage::lockForLink(bool locked) { TSSetParam->setEnabled(!locked); }
