#pragma once
// The pages and tabs of the main window, each a class of its own, and the calibration
// sequence they share. The window fills this once and wires what one page's event does on
// another; pages do not reach each other.
class CalibrationSequence;
class ClockTab;
class CurrentOutputsTab;
class DisplayRowsGroup;
class EnergyPage;
class ExtDevPage;
class InfoChannelPage;
class MainParamsTab;
class MeasurePage;
class MetrologyTab;
class PollGroup;
class SettingsPage;

struct Pages {
    CalibrationSequence* sequence = nullptr;
    MeasurePage* measure = nullptr;      // TS_4416
    PollGroup* poll = nullptr;           // its group "Опрос"
    SettingsPage* settings = nullptr;    // TStuning
    MainParamsTab* mainParams = nullptr; // TSSetParam
    DisplayRowsGroup* displayRows = nullptr;
    MetrologyTab* metrology = nullptr;   // TSSetMetrol
    CurrentOutputsTab* currentOutputs = nullptr; // TSSetCurrent
    ClockTab* clock = nullptr;           // TSSetTime
    ExtDevPage* extDev = nullptr;        // TS_ExtDev
    InfoChannelPage* infoChannel = nullptr; // sTabSheet4
    EnergyPage* energy = nullptr;        // sTabSheet8
};
