// The group "Параметры индикации": brightness and the three rows of the device's display.
#include "main/TForm1.h"
#include "pages/measure/MeasuredValues.h"
#include "pages/settings/SettingsTables.h"
#include "platform/Controls.h"
#include "platform/Errors.h"
#include "platform/MessageBoxes.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

// Lays the group out in one grid: row 0 holds brightness, row 1 a caption spanning three columns,
// and rows 2–4 the selectors "Строка 1" to "Строка 3". The save button sits in column 2 of grid
// row 4, beside the third selector.
QWidget* TForm1::BuildDisplayRowsGroup(QWidget* parent) {
    auto* group = new QGroupBox(QStringLiteral("Параметры индикации"), parent);
    auto* grid = new QGridLayout(group);
    const QString brightness = QStringLiteral("Яркость");
    ComboBoxBrightness = NewCombo(group, "ComboBoxBrightness", brightness, kBrightnessItems);
    BitBtnWriteBrightness = NewButton(group, "BitBtnWriteBrightness", QStringLiteral("Запись"));
    grid->addWidget(new QLabel(brightness, group), 0, 0);
    grid->addWidget(ComboBoxBrightness, 0, 1);
    grid->addWidget(BitBtnWriteBrightness, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Наименование отображаемого параметра"), group), 1, 0, 1, 3);
    const char* names[3] = {"ComboBoxIndParam0", "ComboBoxIndParam1", "ComboBoxIndParam2"};
    for (int r = 0; r < 3; ++r) {
        const QString caption = QStringLiteral("Строка %1").arg(r + 1);
        QComboBox* c = NewCombo(group, names[r], caption, kIndicatorParamItems);
        // Each selector shows its first item until ShowIndParam fills in the device's rows.
        c->setCurrentIndex(0);
        IndRowSelectors[size_t(r)] = c;
        grid->addWidget(new QLabel(caption, group), 2 + r, 0);
        grid->addWidget(c, 2 + r, 1);
        // All three selectors call the same handler, which only enables the save button.
        // QComboBox::activated fires on a user's choice, not on setCurrentIndex, so showing read
        // rows leaves the button as it was.
        On(c, &QComboBox::activated, this, [this] { ComboBoxIndParam0Change(); });
    }
    BitBtnSaveIndParam = NewButton(group, "BitBtnSaveIndParam", QStringLiteral("Запись"));
    // Save stays disabled until the user picks a row.
    BitBtnSaveIndParam->setEnabled(false);
    grid->addWidget(BitBtnSaveIndParam, 4, 2);
    On(BitBtnSaveIndParam, &QPushButton::clicked, this, [this] { BitBtnSaveIndParamClick(); });
    return group;
}

// Reads word r of the reply for row r, so words 0, 1 and 2 feed rows 1, 2 and 3. IndRowSelection
// turns each word into the item index of its selector.
void TForm1::ShowIndParam(const uint8_t* data) {
    for (int r = 0; r < 3; ++r)
        IndRowSelectors[size_t(r)]->setCurrentIndex(IndRowSelection(::RegisterWord(data, r)));
}

void TForm1::ComboBoxIndParam0Change() { BitBtnSaveIndParam->setEnabled(true); }

void TForm1::BitBtnSaveIndParamClick() {
    // Any selector that fails ControlInfoCombo stops the write before any value is stored or sent.
    for (QComboBox* c : IndRowSelectors)
        if (!ControlInfoCombo(c)) return;
    // The value written for a row is its selector's item index, cast to 16 bits.
    for (int r = 0; r < 3; ++r) IndRowsValues[size_t(r)] = uint16_t(IndRowSelectors[size_t(r)]->currentIndex());
    // The device address comes from Edit2's text.
    IndRowsInquiry.Address = uint16_t(StrToInt(Edit2->text()));
    IndRowsInquiry.StartRegister = 1024;
    IndRowsInquiry.RegisterCount = 3;
    // Values points at the member array filled just above.
    IndRowsInquiry.Values = IndRowsValues.data();
    IndRowsInquiry.Kind = 17;
    // The button stays off until the user chooses a row again.
    BitBtnSaveIndParam->setEnabled(false);
    SendInquiryWrite16(IndRowsInquiry);
}

// The reply bytes are not used: any call shows the confirmation and gives the calibration controls
// back.
void TForm1::RowsWritten(const uint8_t*) {
    ShowInformation(QStringLiteral("Информация записана "));
    EnableCalibControls(true);
}
