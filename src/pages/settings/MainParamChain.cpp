// Reading the main parameters in three steps (kinds 2, 3, 5) and the acknowledgement of the
// single-register writes (kind 18) with its follow-ups.
#include "main/TForm1.h"
#include "pages/measure/MeasuredValues.h"
#include "pages/settings/SettingsTables.h"
#include "platform/Errors.h"
#include "platform/MessageBoxes.h"
#include "platform/TTimer.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

void TForm1::BitBtnMainParamClick() {
    MainInquiry.Address = uint16_t(StrToInt(Edit2->text()));
    MainInquiry.StartRegister = 512;
    MainInquiry.RegisterCount = 1;
    MainInquiry.AnswerLength = 7;
    MainInquiry.Kind = 2;
    SendInquiry(MainInquiry);
}

void TForm1::MainParamChainStep2(const uint8_t* data) {
    // Only the low byte of the version decides: 200 and above has the second channel.
    const bool second = HasSecondChannel(data[1]);
    EnableChannel2(second);
    const uint16_t n = second ? 17 : 10;
    MainInquiry.Address = uint16_t(StrToInt(Edit2->text()));
    MainInquiry.StartRegister = 512;
    MainInquiry.RegisterCount = n;
    MainInquiry.AnswerLength = uint16_t(2 * n + 5);
    MainInquiry.Kind = 3;
    SequenceInquiry = &MainInquiry;
    TimerSetAuto->setEnabled(true);
}

void TForm1::MainParamChainStep3(const uint8_t* data) {
    ShowMainParam(data);
    MainInquiry.StartRegister = 1024;
    MainInquiry.RegisterCount = 6;
    MainInquiry.AnswerLength = 17;
    MainInquiry.Kind = 5;
    SequenceInquiry = &MainInquiry;
}

void TForm1::MainParamChainStep4(const uint8_t* data) {
    ShowIndParam(data);
    BitBtnMainParam->setEnabled(true);
    TimerSetAuto->setEnabled(false);
}

void TForm1::ShowMainParam(const uint8_t* data) {
    auto value = [data](int i) { return ::RegisterWord(data, i); };
    StaticTextVersPrg->setText(QString::number(value(0)));
    StaticTextNumMeasureParam->setText(QString::number(value(1)));
    EditReadLog->setText(QString::number(value(2)));
    ComboBoxBrightness->setCurrentIndex(value(3) < ComboBoxBrightness->count() ? value(3) : -1);
    EditNumDev->setText(QString::number(value(4)));
    EditReadYear->setText(QString::number(value(5)));
    if (const int item = SpeedItemOfRate(value(6)); item >= 0) ComboBoxBaudComA->setCurrentIndex(item);
    ComboBoxParComA->setCurrentIndex(value(7) < ComboBoxParComA->count() ? value(7) : -1);
    StaticTextSchInp->setText(value(8) == 0 ? QStringLiteral("четырехпроводная")
                                            : QStringLiteral("трехпроводная"));
    StaticTextVersDev->setText(value(9) == 0 ? QStringLiteral("ИТ4416") : QStringLiteral("4416"));
    if (ExpectedAnswerLength < 2 * 17 + 5) return; // a 10-word block has no second channel
    sComboBoxStatComB->setCurrentIndex(value(14) < sComboBoxStatComB->count() ? value(14) : -1);
    if (const int item = SpeedItemOfRate(value(15)); item >= 0) ComboBoxBaudComB->setCurrentIndex(item);
    ComboBoxParComB->setCurrentIndex(value(16) < ComboBoxParComB->count() ? value(16) : -1);
    EnableChannel2Pair(sComboBoxStatComB->currentIndex() != 0);
}

void TForm1::WriteAcknowledged(const uint8_t*) {
    if (sProgressBarSchKp) sProgressBarSchKp->hide();
    if (sBitBtnEnClear) sBitBtnEnClear->setEnabled(true);
    ShowInformation(QStringLiteral("Информация записана "));
    switch (MainInquiry.StartRegister) {
    case 516:
        Edit2->setText(EditReadLog->text());
        break;
    case 524:
        for (QComboBox* c : {ComboBoxBaud1, ComboBoxBaud2, ComboBoxBaud4})
            c->setCurrentIndex(ComboBoxBaudComA->currentIndex());
        ComboBoxBaud1Change();
        break;
    case 526:
        for (QComboBox* c : {ComboBoxPar1, ComboBoxPar2, ComboBoxPar4})
            c->setCurrentIndex(ComboBoxParComA->currentIndex());
        ComboBoxPar1Change();
        break;
    case 540:
        if (sComboBoxStatComB->currentIndex() != 0) {
            EnableChannel2Pair(true);
        } else {
            ComboBoxBaudComB->setCurrentIndex(3);
            ComboBoxParComB->setCurrentIndex(0);
            EnableChannel2Pair(false);
        }
        break;
    default:
        break;
    }
}
