#pragma once
// The tab "Настройка токовых выходов" (TSSetCurrent): the outputs' hardware variant, the
// limit to adjust, and the current-output link (kind 30, then the mode write 33 and the
// status poll 31 through the sequence).
#include <span>
#include <QWidget>
#include <array>
#include <cstdint>

class CalibrationSequence;
class QComboBox;
class TDecimalSpinEdit;
class TUpDown;
class QPushButton;
class PageHost;
class TRadioGroup;
class TStatusLight;

class CurrentOutputsTab : public QWidget {
    Q_OBJECT
public:
    CurrentOutputsTab(PageHost& host, CalibrationSequence& sequence);

    void startOrStopLink();
    // Ends the link; `backToNormal` also writes the outputs' normal mode (not when the
    // port's device is gone: nothing could carry it).
    void StopCurrentLink(bool backToNormal = true);
    void storeCalibration();
    void writeOutputVariant();
    void CurrentLinkStarted(std::span<const uint8_t> data); // kind 30
    void CurrentWriteDone();                      // kind 33
    // The adjustment fields' start values for the variant.
    void PresetCurrentValues(int variant);
    // On: the adjustment controls; off: the variant selection.
    void EnableCurrentControls(bool on);
    void writeLimit();
    void stepByOne(TUpDown* upDown, bool upHalf);
    void stepByTen(TUpDown* upDown, bool upHalf);
    void stepByHundred(TUpDown* upDown, bool upHalf);
    void writeReference(QPushButton* button);
    // Queues one step of the output the up-down belongs to.
    void CurrentStep(uint16_t reg, TUpDown* upDown, int offset);
    void LimitWritten();     // kind 32
    void ReferenceWritten(); // kind 14

signals:
    // The link opened: the readings show the scheme's sub-tab; it closed: the value-entry
    // dialog goes.
    void linkOpened();
    void linkClosed();
    // A write acknowledged as a main-parameter write.
    void writeAcknowledged(uint16_t reg);

private:
    void BuildLayout();
    QWidget* BuildOutputGroup(int n);
    void WireMaster();
    // The controls the selected limit allows.
    void ApplyLimit();

    PageHost& host;
    CalibrationSequence& sequence;
    QComboBox* sComboBoxSelHwCurr = nullptr;
    QPushButton* sBitBtnSaveSelHwCurr = nullptr;
    TRadioGroup* sRadioGroupHwCurr = nullptr;
    QPushButton* sBitBtnSetCurr = nullptr;
    TStatusLight* currentOutputsLamp = nullptr;
    QPushButton* BitBtnSeveHwCurrInfo = nullptr;
    // By output 1 to 3: the measured current, its "Ввод", and the steps x 100, x 10, x 1.
    std::array<TDecimalSpinEdit*, 3> sDecimalSpinEditCurr{};
    std::array<QPushButton*, 3> sBitBtnEnterCurr{};
    std::array<TUpDown*, 3> sUpDownSFast{}, sUpDownFast{}, sUpDownCurr{};
};
