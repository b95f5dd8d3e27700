#pragma once
// The page "Настройка" (TStuning): its connection group and the tabs of
// PageControlSetAllParam: main parameters, metrology, current outputs, and the hidden tab
// of the device clock. A change of tab ends any running calibration link.
#include <QWidget>

class CalibrationSequence;
class ClockTab;
class CurrentOutputsTab;
class MainParamsTab;
class MetrologyTab;
class QTabWidget;
class PageHost;
struct Pages;

class SettingsPage : public QWidget {
    Q_OBJECT
public:
    // Creates the four tabs and enters them in `pages`.
    SettingsPage(PageHost& host, Pages& pages);

    QTabWidget* PageControlSetAllParam = nullptr;
    MainParamsTab* TSSetParam = nullptr;
    MetrologyTab* TSSetMetrol = nullptr;
    CurrentOutputsTab* TSSetCurrent = nullptr;
    ClockTab* TSSetTime = nullptr;

    void PageControlSetAllParamChange();
    void HideClockTab();
    void ShowClockTab();

private:
    // Ten failed exchanges in a row end both links.
    void EndLinksAfterFailures();
    // The port's device went away: the main-parameter chain and both links end at once.
    void EndSequencesOnLostPort();

    PageHost& host;
    CalibrationSequence& sequence;
};
