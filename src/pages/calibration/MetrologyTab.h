#pragma once
// The tab "Настройка метрологии" (TSSetMetrol): the connection scheme and ratios group at
// the top, the sub-tabs of the three-wire and four-wire readings, and the metrology link
// (kinds 27, 25, then the readings poll 29 and the store 37 through the sequence).
#include <QWidget>
#include <cstdint>

class CalibrationSequence;
class SchemeGroup;
class QComboBox;
class QDialog;
class QGroupBox;
class QProgressBar;
class QPushButton;
class QTabWidget;
class TForm1;
class TStatusLight;

class MetrologyTab : public QWidget {
    Q_OBJECT
public:
    MetrologyTab(TForm1& form, CalibrationSequence& sequence);

    SchemeGroup* GroupBoxNetSchKp = nullptr; // the scheme and ratios
    QTabWidget* PageControl2or3Elem = nullptr;
    QWidget* TabSheet4 = nullptr; // three-wire
    QWidget* TabSheet3 = nullptr; // four-wire
    QPushButton* BitBtnSetNet = nullptr;
    TStatusLight* ApdStatusLight1 = nullptr;
    QPushButton* BitBtnSeveSetInfo = nullptr;
    QDialog* Form2 = nullptr; // the value-entry dialog, closed when a link ends

    void BitBtnSetNetClick();
    void StopMetrologyLink();
    void BitBtnSeveSetInfoClick();
    void MetrologyLinkStarted(const uint8_t* data);   // kind 27
    void RatiosAtLinkStart(const uint8_t* data);      // kind 25
    void CalibValuesAnswered(const uint8_t* data);    // kind 29
    void CalibrationSaved(const uint8_t* answer);     // kind 37
    // Locks or unlocks what the link's start press locks.
    void LockForMetrologyLink(bool locked);
    // Shows the sub-tab of the selected scheme and snaps both voltage fields.
    void ApplyScheme();
    // The ratios of a function-3 answer into the ratio fields.
    void ShowMaxValues(const uint8_t* data);
    void EnableCalibControls(bool on);
    void EnableSchemeGroup(bool on);

private:
    void WireMaster();
    // An opening read ended without opening the link (time-out or exception answer).
    void LinkOpeningFailed(uint8_t k);

    TForm1& form;
    CalibrationSequence& sequence;
};
