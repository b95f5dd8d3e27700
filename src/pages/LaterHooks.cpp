// Hooks that the request cycle and the calibration links call into the pages of the
// external indicator, the metrology readings, the scheme and ratios and the current
// outputs. Each does what its controls built so far allow; the rest of each page extends
// them.
#include "main/TForm1.h"
#include "platform/TRadioGroup.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>

void TForm1::xNoInfoInd(int) {}
void TForm1::EnableCalibControls(bool) {}
void TForm1::ShowMaxValues(const uint8_t*) {}
void TForm1::PresetCurrentValues(int) {}

void TForm1::EnableSchemeGroup(bool on) { GroupBoxNetSchKp->setEnabled(on); }

void TForm1::ApplyScheme() {
    const bool threeWire = ComboBoxSetSch->currentIndex() == 0;
    PageControl2or3Elem->setTabVisible(PageControl2or3Elem->indexOf(TabSheet3), !threeWire);
    PageControl2or3Elem->setTabVisible(PageControl2or3Elem->indexOf(TabSheet4), threeWire);
}

void TForm1::EnableCurrentControls(bool on) {
    sComboBoxSelHwCurr->setEnabled(!on);
    sBitBtnSaveSelHwCurr->setEnabled(!on);
    sRadioGroupHwCurr->setEnabled(on);
    BitBtnSeveHwCurrInfo->setEnabled(on);
}
