#pragma once
// The page "Настройка" (TStuning): its connection group and the tabs of
// PageControlSetAllParam: main parameters, metrology, current outputs, and the hidden tab
// of the device clock. A change of tab ends any running calibration link.
#include "pages/Page.h"

#include <QWidget>

class CalibrationSequence;
class ClockTab;
class CurrentOutputsTab;
class MainParamsTab;
class MetrologyTab;
class QTabWidget;
class PageHost;
struct Pages;

class SettingsPage : public QWidget, public Page {
    Q_OBJECT
public:
    // Creates the four tabs and enters them in `pages`.
    SettingsPage(PageHost& host, Pages& pages);

    // Any page change ends a running calibration link, and the main-parameter chain unless
    // its tab is the one shown.
    void entered() override { tabChanged(); }
    void left() override { tabChanged(); }
    QString lineUse() const override;
    void lockForLink(bool locked) override;

    void tabChanged();
    void HideClockTab();
    void ShowClockTab();

private:
    // What one tab's event does on another.
    void WireTabs();
    // Ten failed exchanges in a row end both links.
    void EndLinksAfterFailures();
    // The port's device went away: the main-parameter chain and both links end at once.
    void EndSequencesOnLostPort();

    PageHost& host;
    CalibrationSequence& sequence;
    QTabWidget* PageControlSetAllParam = nullptr;
    MainParamsTab* TSSetParam = nullptr;
    MetrologyTab* TSSetMetrol = nullptr;
    CurrentOutputsTab* TSSetCurrent = nullptr;
    ClockTab* TSSetTime = nullptr;
};
