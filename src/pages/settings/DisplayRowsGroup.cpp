/*
 * Builds the display group as a widget of its own: a brightness selector and its button, which the
 * main-parameters tab reaches through accessors, and three row selectors sharing one save button.
 * A user's choice in any row enables the save; writeRows checks every selector, packs their item
 * indices into rowWords and sends them as one block write from reg::DisplayRows to the host
 * target's address. The save button stays disabled while the write is out and comes back on any
 * accepted answer or timeout of the master. RowsWritten shows a confirmation and emits
 * rowsAcknowledged.
 */
#include "pages/settings/DisplayRowsGroup.h"

#include "pages/PageHost.h"
#include "pages/LineTarget.h"
#include "pages/Pages.h"
#include "device/RequestKinds.h"
#include "pages/InputChecks.h"
#include "pages/settings/MainParamsTab.h"
#include "device/SettingsTables.h"
#include "widgets/Controls.h"
#include "widgets/Handlers.h"
#include "widgets/MessageBoxes.h"
#include "port/ModbusMaster.h"
#include "device/RegisterData.h"
#include "device/Registers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

DisplayRowsGroup::DisplayRowsGroup(PageHost& host, QWidget* parent)
    : QGroupBox(QStringLiteral("Параметры индикации"), parent), host(host) {
    setObjectName(QStringLiteral("GroupBoxIndParam"));
    auto* grid = new QGridLayout(this);
    const QString brightness = QStringLiteral("Яркость");
    ComboBoxBrightness = NewCombo(this, "ComboBoxBrightness", brightness, kBrightnessItems);
    BitBtnWriteBrightness = NewButton(this, "BitBtnWriteBrightness", QStringLiteral("Запись"));
    NameWhich(BitBtnWriteBrightness, QStringLiteral("яркость"));
    grid->addWidget(NewCaption(this, brightness, ComboBoxBrightness), 0, 0);
    grid->addWidget(ComboBoxBrightness, 0, 1);
    grid->addWidget(BitBtnWriteBrightness, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Наименование отображаемого параметра"), this), 1, 0, 1, 3);
    const char* names[3] = {"ComboBoxIndParam0", "ComboBoxIndParam1", "ComboBoxIndParam2"};
    for (int r = 0; r < 3; ++r) {
        const QString caption = QStringLiteral("Строка %1").arg(r + 1);
        QComboBox* c = NewCombo(this, names[r], caption, kIndicatorParamItems);
        // Each selector starts on item 0 until a read fills it.
        c->setCurrentIndex(0);
        rowSelectors[size_t(r)] = c;
        grid->addWidget(NewCaption(this, caption, c), 2 + r, 0);
        grid->addWidget(c, 2 + r, 1);
        // activated fires only on a user's choice, so ShowIndParam's setCurrentIndex never enables
        // the save.
        On(c, &QComboBox::activated, this, [this] { rowChosen(); });
    }
    BitBtnSaveIndParam = NewButton(this, "BitBtnSaveIndParam", QStringLiteral("Запись"));
    NameWhich(BitBtnSaveIndParam, QStringLiteral("строки индикации"));
    // Save starts disabled; only rowChosen or the master's signals below turn it on.
    BitBtnSaveIndParam->setEnabled(false);
    grid->addWidget(BitBtnSaveIndParam, 4, 2);
    On(BitBtnSaveIndParam, &QPushButton::clicked, this, [this] { writeRows(); });

    // Whatever request ran, its end gives the row write back.
    ModbusMaster* m = &host.Master();
    On(m, &ModbusMaster::answerAccepted, this, [this] { BitBtnSaveIndParam->setEnabled(true); });
    On(m, &ModbusMaster::timedOut, this, [this] { BitBtnSaveIndParam->setEnabled(true); });
}

// Takes word r of the reply for row r; for example, RegisterWord(data, 2) gives the third row.
// IndRowSelection maps that word to the item index of its selector.
void DisplayRowsGroup::ShowIndParam(std::span<const uint8_t> data) {
    for (int r = 0; r < 3; ++r)
        rowSelectors[size_t(r)]->setCurrentIndex(IndRowSelection(RegisterWord(data, r)));
}

void DisplayRowsGroup::rowChosen() { BitBtnSaveIndParam->setEnabled(true); }

void DisplayRowsGroup::writeRows() {
    for (QComboBox* c : rowSelectors)
        if (!ControlInfoCombo(c)) return;
    for (int r = 0; r < 3; ++r)
        rowWords[size_t(r)] = uint16_t(rowSelectors[size_t(r)]->currentIndex());
    rowsWrite.Address = uint16_t(host.Target().DeviceAddress());
    rowsWrite.StartRegister = reg::DisplayRows;
    rowsWrite.RegisterCount = 3;
    // The request points at rowWords, which is a member array, not a local one.
    rowsWrite.Values = rowWords.data();
    Prepare(rowsWrite, kind::BlockWrite);
    BitBtnSaveIndParam->setEnabled(false);
    // The callback passed through OnAnswer runs RowsWritten once this write is answered.
    host.Master().SendInquiryWrite16(rowsWrite,
                                     OnAnswer([this](const ModbusReply&) { RowsWritten(); }));
}

// Takes no reply data, so confirmations routed in from other pages, such as the clock in
// SettingsPage, also reach every listener of rowsAcknowledged.
void DisplayRowsGroup::RowsWritten() {
    ShowInformation(QStringLiteral("Информация записана "));
    emit rowsAcknowledged();
}
