// The two calibration links: the metrology link (scheme, ratios, then the readings poll) and
// the current-output link (variant, mode, then the status poll). Both queue their requests
// for the sequence timer through SequenceInquiry.
#include "main/TForm1.h"
#include "platform/Errors.h"
#include "platform/TRadioGroup.h"
#include "platform/TStatusLight.h"
#include "platform/TTimer.h"
#include "pages/measure/MeasuredValues.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>

namespace {
// The captions carry the same leading spaces as the start button's initial text.
const QString kStart = QStringLiteral("   Старт");
const QString kStop = QStringLiteral("   Стоп");
} // namespace

// Works in both directions: locking enables the save button and disables the other pages and
// "Выход", and unlocking reverses all of it. The save button is therefore usable only while a link
// holds the lock.
void TForm1::LockForMetrologyLink(bool locked) {
    BitBtnSeveSetInfo->setEnabled(locked);
    for (QWidget* w : {TSSetParam, TS_4416, TS_ExtDev, static_cast<QWidget*>(BitBtnExit)})
        w->setEnabled(!locked);
}

// The one-second interval applies to both branches. When no link is open, SequenceInquiry points
// at the scheme read, which is also sent at once. The opening flag and the locks are set only
// after that send succeeds; a press during an open link stops it and unlocks.
void TForm1::BitBtnSetNetClick() {
    TimerSetAuto->setInterval(1000);
    if (!MetrologyLinkOpen) {
        SequenceInquiry = &LinkSchemeInquiry;
        // Nothing is locked when the opening read could not even be sent.
        if (!SendInquiryTun(LinkSchemeInquiry)) return;
        MetrologyLinkOpening = true;
        LockForMetrologyLink(true);
        return;
    }
    StopMetrologyLink();
    LockForMetrologyLink(false);
}

// LinkFailures is shared with the current link, and both stop paths reset it to 0.
void TForm1::StopMetrologyLink() {
    PageControl2or3Elem->hide();
    BitBtnSetNet->setText(kStart);
    TimerSetAuto->setEnabled(false);
    LinkFailures = 0;
    MetrologyLinkOpen = false;
    MetrologyLinkOpening = false;
    if (Form2) Form2->close();
    EnableSchemeGroup(true);
    ApdStatusLight1->hide();
    if (sProgressBarSchKp) sProgressBarSchKp->hide();
    BitBtnExit->setEnabled(true);
}

// Handles the kind 27 answer. A word of 0 means four-wire: combo index 1 and ThreeWireScheme 0.
// Any other value, for example 1, selects index 0 and sets ThreeWireScheme to 1.
void TForm1::MetrologyLinkStarted(const uint8_t* data) {
    MetrologyLinkOpening = false;
    BitBtnSetNet->setText(kStop);
    MetrologyLinkOpen = true;
    const bool fourWire = ::RegisterWord(data, 0) == 0;
    ComboBoxSetSch->setCurrentIndex(fourWire ? 1 : 0);
    ThreeWireScheme = fourWire ? 0 : 1;
    // ApplyScheme runs after the combo is set, so the sub-tab it shows matches the scheme just
    // read.
    ApplyScheme();
    EnableSchemeGroup(false);
    // The next timer tick sends the ratio read; its answer reaches RatiosAtLinkStart.
    SequenceInquiry = &LinkMaxValInquiry;
    TimerSetAuto->setEnabled(true);
}

// The sub-tabs appear only once the ratios have arrived, and then the readings poll begins.
void TForm1::RatiosAtLinkStart(const uint8_t* data) {
    ShowMaxValues(data);
    PageControl2or3Elem->show();
    ApplyScheme();
    SequenceInquiry = &CalibValuesInquiry;
    TimerSetAuto->setEnabled(true);
}

// The readings poll re-queues itself after each answer. While a store is pending, SequenceInquiry
// is left on the store command so the poll cannot replace it.
void TForm1::CalibValuesAnswered(const uint8_t*) {
    if (!CalibWritePending) SequenceInquiry = &CalibValuesInquiry;
}

// The store command writes word 0 to register 767 as kind 37. The address is taken from the text
// in Edit2 at the moment of the press.
void TForm1::BitBtnSeveSetInfoClick() {
    CalibCommandInquiry.Address = uint16_t(StrToInt(Edit2->text()));
    CalibCommandInquiry.StartRegister = 767;
    CalibCommandInquiry.WordValue = 0;
    CalibCommandInquiry.Kind = 37;
    SequenceInquiry = &CalibCommandInquiry;
    TimerWaitAnsw->setInterval(5000);
    // This flag holds the poll back until CalibrationSaved clears it.
    CalibWritePending = true;
    EnableCalibControls(false);
}

// After the store answer, the adjustment controls come back and the readings poll resumes, with a
// 5000 ms answer wait.
void TForm1::CalibrationSaved(const uint8_t*) {
    CalibWritePending = false;
    EnableCalibControls(true);
    SequenceInquiry = &CalibValuesInquiry;
    TimerWaitAnsw->setInterval(5000);
    TimerSetAuto->setEnabled(true);
}

// Opening the current link locks only "Выход", not the other pages. The flag is set only after the
// link read has been sent.
void TForm1::sBitBtnSetCurrClick() {
    if (!CurrentLinkOpen) {
        SequenceInquiry = &CurrLinkInquiry;
        if (!SendInquiryTun(CurrLinkInquiry)) return;
        CurrentLinkOpening = true;
        BitBtnExit->setEnabled(false);
        return;
    }
    BitBtnExit->setEnabled(true);
    StopCurrentLink();
}

void TForm1::CurrentLinkStarted(const uint8_t* data) {
    CurrentLinkOpening = false;
    sBitBtnSetCurr->setText(kStop);
    CurrentLinkOpen = true;
    const int variant = ::RegisterWord(data, 0);
    // A variant the combo cannot show leaves no selection: with two items, a variant of 2 gives
    // index -1. PresetCurrentValues still receives the raw value.
    sComboBoxSelHwCurr->setCurrentIndex(variant < sComboBoxSelHwCurr->count() ? variant : -1);
    PresetCurrentValues(variant);
    EnableCurrentControls(true);
    CurrModeInquiry.Address = uint16_t(StrToInt(Edit2->text()));
    CurrModeInquiry.StartRegister = 766;
    CurrModeInquiry.WordValue = uint16_t(sRadioGroupHwCurr->itemIndex() + 1);
    SequenceInquiry = &CurrModeInquiry;
    TimerSetAuto->setEnabled(true);
    ApplyScheme();
}

void TForm1::CurrentWriteDone(const uint8_t*) {
    QThread::msleep(1000); // the outputs settle before the next poll
    TimerWaitAnsw->setInterval(5000);
    // After the mode write, the status is polled every 2000 ms with a 5000 ms answer wait.
    TimerSetAuto->setInterval(2000);
    SequenceInquiry = &CurrStatusInquiry;
}

// Writes word 0 to register 767 through CurrStepInquiry, with the poll slowed to 3000 ms. Its Kind
// is not set here, so it keeps the value already stored in the inquiry.
void TForm1::BitBtnSeveHwCurrInfoClick() {
    TimerSetAuto->setInterval(3000);
    CurrStepInquiry.Address = uint16_t(StrToInt(Edit2->text()));
    CurrStepInquiry.StartRegister = 767;
    CurrStepInquiry.WordValue = 0;
    SequenceInquiry = &CurrStepInquiry;
}

// The timer is stopped first, so the mode reset that returns the outputs to normal is sent
// directly instead of being queued.
void TForm1::StopCurrentLink() {
    sBitBtnSetCurr->setText(kStart);
    ApdStatusLight2->hide();
    TimerSetAuto->setEnabled(false);
    LinkFailures = 0;
    CurrentLinkOpen = false;
    CurrentLinkOpening = false;
    if (Form2) Form2->close();
    EnableCurrentControls(false);
    // The outputs go back to normal operation.
    CurrModeInquiry.Address = uint16_t(StrToInt(Edit2->text()));
    CurrModeInquiry.StartRegister = 766;
    CurrModeInquiry.WordValue = 0;
    SendInquiryWrite06(CurrModeInquiry);
}

// Each branch fires only for the opening read of its own link (kind 27 or 30), so a failure of any
// other request lifts no locks. "Выход" comes back only when the metrology link is neither open
// nor opening.
void TForm1::LinkOpeningFailed() {
    // The start press locked the other pages and "Выход"; without an open link there is no
    // stop press to lift the locks, so they are lifted here.
    if (MetrologyLinkOpening && InquiryKind == 27) {
        MetrologyLinkOpening = false;
        LockForMetrologyLink(false);
    }
    if (CurrentLinkOpening && InquiryKind == 30) {
        CurrentLinkOpening = false;
        BitBtnExit->setEnabled(!MetrologyLinkOpen && !MetrologyLinkOpening);
    }
}

// Each open link is closed through its start handler's stop branch.
void TForm1::PageControlSetAllParamChange() {
    if (MetrologyLinkOpen) BitBtnSetNetClick();
    if (CurrentLinkOpen) sBitBtnSetCurrClick();
}

// The address, register and kind are filled in first. If ControlInfoCombo rejects the selection,
// nothing is sent; otherwise the combo index is written as the variant word.
void TForm1::sBitBtnSaveSelHwCurrClick() {
    MainInquiry.Address = uint16_t(StrToInt(Edit2->text()));
    MainInquiry.StartRegister = 530;
    MainInquiry.Kind = 18;
    if (!ControlInfoCombo(sComboBoxSelHwCurr)) return;
    MainInquiry.WordValue = uint16_t(sComboBoxSelHwCurr->currentIndex());
    SendInquiryWrite06(MainInquiry);
}
