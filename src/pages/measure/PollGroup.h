#pragma once
// The poll group "Опрос" of the measured-values page: the single read, the auto poll and
// the exchange statistics that the master counts.
#include <QGroupBox>

class ModbusMaster;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TForm1;
class TStatusLight;
class TTimer;

class PollGroup : public QGroupBox {
    Q_OBJECT
public:
    PollGroup(TForm1& form, QWidget* parent);

    QLineEdit* EditAuto = nullptr;
    QCheckBox* CheckBoxAuto = nullptr;
    QPushButton* BitBtnStart = nullptr;
    QPushButton* ButtonStatClear = nullptr;
    QLabel* StaticTextTimeMeasure = nullptr;
    QLabel* StaticTextMax = nullptr;
    QLabel* StaticTextAllEnquiry = nullptr;
    QLabel* StaticTextNoAnsw = nullptr;
    QLabel* StaticTextErrCRC = nullptr;
    TStatusLight* ApdStatusLight3 = nullptr;
    TTimer* TimerAuto = nullptr;
    bool AutoPollRunning = false;

    void BitBtnStartClick();
    void TimerAutoTimer();
    void ButtonStatClearClick();
    // Arms the auto poll after a counted request, whichever page sent it.
    void ArmAutoPoll();
    void EditAutoChange();
    void ShowAnswerTime();

private:
    void WireMaster();

    TForm1& form;
    ModbusMaster& master;
};
