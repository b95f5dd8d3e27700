#pragma once
// The group at the top of the metrology tab (GroupBoxNetSchKp): the connection scheme and
// the ratios of the voltage and current transformers. "Прочитать  " reads them (kinds 28,
// then 26 through the calibration sequence); "Записать  " writes the scheme and the four
// ratios step by step (RatioSave) with TimerSaveMaxVal's pauses and stores them.
#include "device/CalibValues.h"
#include "device/RatioSave.h"

#include <span>
#include <QGroupBox>
#include <cstdint>

class CalibrationSequence;
class QComboBox;
class QProgressBar;
class QPushButton;
class PageHost;
class TTimer;

class SchemeGroup : public QGroupBox {
    Q_OBJECT
public:
    SchemeGroup(PageHost& host, CalibrationSequence& sequence, QWidget* parent);

    // Floats 0 and 2 of the ratio block as read, and the nominal powers from them, with the
    // scheme last read: the bases of the metrology readings' deviations.
    NominalBases Nominals() const;
    float MaxValU() const { return maxValU; }
    float MaxValI() const { return maxValI; }
    float MaxValP() const { return maxValP; }
    // 1 when the scheme last read is three-wire.
    uint16_t ThreeWireScheme() const { return threeWireScheme; }
    // The scheme the metrology link found on opening, shown as if read.
    void ShowLinkScheme(bool fourWire);
    // Whether the selector shows the three-wire scheme.
    bool ThreeWireSelected() const;
    // Both voltage fields snapped to the standard voltage each is near.
    void SnapVoltages();
    // A ratio save is pausing between its steps.
    bool SaveRunning() const;

    void EnableSchemeGroup(bool on);
    void FillVoltageList();
    void ShowMaxValues(std::span<const uint8_t> data);
    void ComputeMaxPower();
    void showVoltagesInGeneralFormat();
    void readScheme();
    void saveScheme();
    void sendSaveStep();
    void SchemeRead(std::span<const uint8_t> data);  // kind 28
    void RatiosRead(std::span<const uint8_t> data);  // kind 26
    void RatiosStored();
    // The save's progress bar goes away (an exchange failed, or a write was acknowledged).
    void HideSaveProgress();

signals:
    // The user chose a scheme: the readings show its sub-tab.
    void schemeChosen();
    // A step of the ratio save was refused (or not answered, or the port failed): the save
    // ended there.
    void saveFailed(bool refused);

private:
    void BuildLayout();
    // The save's next step after a reply, after TimerSaveMaxVal's pause.
    void SaveStepReplied(const ModbusReply& r);

    PageHost& host;
    CalibrationSequence& sequence;
    RatioSave save;
    QComboBox* ComboBoxSetSch = nullptr;
    QComboBox* ComboBoxMaxValU = nullptr;
    QComboBox* ComboBoxMaxValU_ = nullptr;
    QComboBox* ComboBoxMaxValI = nullptr;
    QComboBox* ComboBoxMaxValI_ = nullptr;
    QPushButton* BitBtnReadSchKp = nullptr;
    QPushButton* BitBtnSaveSchKp = nullptr;
    QProgressBar* sProgressBarSchKp = nullptr;
    TTimer* TimerSaveMaxVal = nullptr;
    float maxValU = 0, maxValI = 0, maxValP = 0, maxValPSum = 0;
    uint16_t threeWireScheme = 0;
};
