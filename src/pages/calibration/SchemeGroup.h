#pragma once
// The group at the top of the metrology tab (GroupBoxNetSchKp): the connection scheme and
// the ratios of the voltage and current transformers. "Прочитать  " reads them (kinds 28,
// then 26 through the calibration sequence); "Записать  " writes the scheme and the four
// ratios step by step (RatioSave) with TimerSaveMaxVal's pauses and stores them.
#include "device/RatioSave.h"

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

    QComboBox* ComboBoxSetSch = nullptr;
    QComboBox* ComboBoxMaxValU = nullptr;
    QComboBox* ComboBoxMaxValU_ = nullptr;
    QComboBox* ComboBoxMaxValI = nullptr;
    QComboBox* ComboBoxMaxValI_ = nullptr;
    QPushButton* BitBtnReadSchKp = nullptr;
    QPushButton* BitBtnSaveSchKp = nullptr;
    QProgressBar* sProgressBarSchKp = nullptr;
    TTimer* TimerSaveMaxVal = nullptr;
    // Floats 0 and 2 of the ratio block as read, and the nominal powers from them.
    float MaxValU = 0, MaxValI = 0, MaxValP = 0, MaxValPSum = 0;
    // 1 when the scheme last read is three-wire.
    uint16_t ThreeWireScheme = 0;

    void EnableSchemeGroup(bool on);
    void FillVoltageList();
    void ShowMaxValues(const uint8_t* data);
    void ComputeMaxPower();
    void ComboBoxSetSchChange();
    void BitBtnReadSchKpClick();
    void BitBtnSaveSchKpClick();
    void TimerSaveMaxValTimer();
    void SchemeRead(const uint8_t* data);  // kind 28
    void RatiosRead(const uint8_t* data);  // kind 26
    void RatiosStored();

private:
    void BuildLayout();
    // The save's next step after a reply, after TimerSaveMaxVal's pause.
    void SaveStepReplied(const ModbusReply& r);

    PageHost& host;
    CalibrationSequence& sequence;
    RatioSave save;
};
