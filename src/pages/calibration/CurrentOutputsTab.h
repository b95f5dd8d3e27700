#pragma once
// The tab "Настройка токовых выходов" (TSSetCurrent): the outputs' hardware variant, the
// limit to adjust, and the current-output link (kind 30, then the mode write 33 and the
// status poll 31 through the sequence).
#include <QWidget>
#include <cstdint>

class CalibrationSequence;
class QComboBox;
class QPushButton;
class TForm1;
class TRadioGroup;
class TStatusLight;

class CurrentOutputsTab : public QWidget {
    Q_OBJECT
public:
    CurrentOutputsTab(TForm1& form, CalibrationSequence& sequence);

    QComboBox* sComboBoxSelHwCurr = nullptr;
    QPushButton* sBitBtnSaveSelHwCurr = nullptr;
    TRadioGroup* sRadioGroupHwCurr = nullptr;
    QPushButton* sBitBtnSetCurr = nullptr;
    TStatusLight* ApdStatusLight2 = nullptr;
    QPushButton* BitBtnSeveHwCurrInfo = nullptr;

    void sBitBtnSetCurrClick();
    void StopCurrentLink();
    void BitBtnSeveHwCurrInfoClick();
    void sBitBtnSaveSelHwCurrClick();
    void CurrentLinkStarted(const uint8_t* data); // kind 30
    void CurrentWriteDone(const uint8_t* answer); // kind 33
    // The adjustment fields' start values for the variant.
    void PresetCurrentValues(int variant);
    // On: the adjustment controls; off: the variant selection.
    void EnableCurrentControls(bool on);

private:
    void BuildLayout();
    void WireMaster();

    TForm1& form;
    CalibrationSequence& sequence;
};
