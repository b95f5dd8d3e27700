// The main-parameters tab: its layout, the write buttons and the rules of its edit fields.
#include "pages/settings/MainParamsTab.h"

#include "pages/InputChecks.h"
#include "pages/PageHost.h"
#include "device/LineSettings.h"
#include "device/CalibrationSequence.h"
#include "pages/settings/DisplayRowsGroup.h"
#include "device/RequestKinds.h"
#include "device/SettingsTables.h"
#include "widgets/Controls.h"
#include "widgets/Handlers.h"
#include "widgets/MessageBoxes.h"
#include "port/ModbusMaster.h"
#include "device/Registers.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The caption of every write button on this tab.
const QString kWrite = QStringLiteral("Запись");

// A group with a selector (or edit) and its "Запись" button side by side.
QGroupBox* writeGroup(QWidget* parent, const QString& caption, QWidget* field, QPushButton* button) {
    // The group takes over the field and the button from their first parent. The field gets
    // stretch 1, so the button keeps its natural width.
    auto* g = new QGroupBox(caption, parent);
    auto* row = new QHBoxLayout(g);
    field->setParent(g);
    button->setParent(g);
    row->addWidget(field, 1);
    row->addWidget(button);
    return g;
}
} // namespace

// BuildLayout runs first because WireWrites and EnableChannel2 use the widgets it creates. The
// second channel starts disabled until a version reply in MainParamChainStep2 shows the device has
// one.
MainParamsTab::MainParamsTab(PageHost& host, CalibrationSequence& sequence)
    : host(host), sequence(sequence) {
    Named(this, "TSSetParam", QStringLiteral("Насторойка основных параметров"));
    BuildLayout();
    WireWrites();
    EnableChannel2(false);
    // The chain's second and third steps go out through the sequence.
    sequence.setReceiver(kind::MainParamBlock, [this](const ModbusReply& r) { MainParamChainStep3(r); });
    sequence.setReceiver(kind::DisplayRowsRead, [this](const ModbusReply& r) { MainParamChainStep4(r); });
    // A refused step outside a link has stopped the sequence: the chain ends.
    On(&sequence, &CalibrationSequence::refusedOutsideLink, this, [this] { EndMainParamChain(); });
    // Whatever request ran, its end gives the read button back.
    ModbusMaster* m = &host.Master();
    On(m, &ModbusMaster::frameReceived, this, [this] { BitBtnMainParam->setEnabled(true); });
    On(m, &ModbusMaster::timedOut, this, [this] { BitBtnMainParam->setEnabled(true); });
}

// Column 0 holds the channel group across rows 0–2. Column 1 stacks identity, number and year, and
// the display rows. Row 3 takes the spare height so the groups stay at the top.
void MainParamsTab::BuildLayout() {
    auto* grid = new QGridLayout(this);
    auto* channels = new QGroupBox(QStringLiteral("Настройки каналов связи"), this);
    auto* chCol = new QVBoxLayout(channels);
    EditReadLog = NewEdit(channels, "EditReadLog", QStringLiteral("Логический номер"));
    BitBtnWriteLog = NewButton(channels, "BitBtnWriteLog", kWrite);
    chCol->addWidget(writeGroup(channels, QStringLiteral("Логический номер"), EditReadLog, BitBtnWriteLog));
    // One entry per channel selector: the pointer fields let the loop fill the member pointers.
    // group is set only for the two parity rows.
    struct ComboRow {
        const char* combo;
        const char* button;
        const char* caption;
        const char* which; // what its "Запись" writes
        const QStringList* items;
        QComboBox** comboField;
        QPushButton** buttonField;
        QGroupBox** group;
    };
    const ComboRow rows[] = {
        {"ComboBoxBaudComA", "BitBtnWriteBaudComA", "Скорость (Rs485_1)", "скорость канала 1", &kSpeedItems,
         &ComboBoxBaudComA, &BitBtnWriteBaudComA, nullptr},
        {"ComboBoxParComA", "BitBtnWriteParComA", "Паритет (Rs485_1)", "паритет канала 1", &kParityItems,
         &ComboBoxParComA, &BitBtnWriteParComA, &GroupBoxParComA},
        {"sComboBoxStatComB", "sBitBtnWriteStatysComB", "Конфигурация Rs485_2", "конфигурация канала 2",
         &kChannel2ModeItems, &sComboBoxStatComB, &sBitBtnWriteStatysComB, nullptr},
        {"ComboBoxBaudComB", "BitBtnWriteBaudComB", "Скорость  (Rs485_2)", "скорость канала 2", &kSpeedItems,
         &ComboBoxBaudComB, &BitBtnWriteBaudComB, nullptr},
        {"ComboBoxParComB", "BitBtnWriteParComB", "Паритет (Rs485_2)", "паритет канала 2", &kParityItems,
         &ComboBoxParComB, &BitBtnWriteParComB, &GroupBoxParComB},
    };
    // The address button is made outside the table, so it is named here.
    NameWhich(BitBtnWriteLog, QStringLiteral("логический номер"));
    for (const ComboRow& r : rows) {
        const QString caption = QString::fromUtf8(r.caption);
        *r.comboField = NewCombo(channels, r.combo, caption, *r.items);
        *r.buttonField = NewButton(channels, r.button, kWrite);
        NameWhich(*r.buttonField, QString::fromUtf8(r.which));
        // writeGroup moves the selector and its button out of channels into the new group.
        QGroupBox* g = writeGroup(channels, caption, *r.comboField, *r.buttonField);
        chCol->addWidget(g);
        if (r.group) {
            *r.group = g;
            // Hiding the group hides its selector and button too. ShowMainParam, EnableChannel2
            // and the parity write wiring still set them.
            g->hide(); // laid out, never shown
        }
    }
    chCol->addStretch(1);
    grid->addWidget(channels, 0, 0, 3, 1);

    auto* identity = new QGroupBox(this);
    auto* idForm = new QFormLayout(identity);
    StaticTextVersPrg = NewValueLabel(identity, "StaticTextVersPrg");
    StaticTextNumMeasureParam = NewValueLabel(identity, "StaticTextNumMeasureParam");
    StaticTextSchInp = NewValueLabel(identity, "StaticTextSchInp");
    StaticTextVersDev = NewValueLabel(identity, "StaticTextVersDev");
    idForm->addRow(QStringLiteral("Версия программы:"), StaticTextVersPrg);
    idForm->addRow(QStringLiteral("Количество измеряемых параметров:"), StaticTextNumMeasureParam);
    idForm->addRow(QStringLiteral("Схема подключения:"), StaticTextSchInp);
    idForm->addRow(QStringLiteral("Версия прибора:"), StaticTextVersDev);
    // The & marks Ч as the button's keyboard mnemonic.
    BitBtnMainParam = NewButton(identity, "BitBtnMainParam", QStringLiteral("     &Читать"));
    idForm->addRow(BitBtnMainParam);
    grid->addWidget(identity, 0, 1);

    auto* device = new QGroupBox(this);
    auto* devCol = new QVBoxLayout(device);
    EditNumDev = NewEdit(device, "EditNumDev", QStringLiteral("Номер прибора"));
    BitBtnSaveNumDev = NewButton(device, "BitBtnSaveNumDev", kWrite);
    NameWhich(BitBtnSaveNumDev, QStringLiteral("номер прибора"));
    devCol->addWidget(writeGroup(device, QStringLiteral("Номер прибора"), EditNumDev, BitBtnSaveNumDev));
    EditReadYear = NewEdit(device, "EditReadYear", QStringLiteral("Год выпуска"));
    BitBtnWriteYear = NewButton(device, "BitBtnWriteYear", kWrite);
    NameWhich(BitBtnWriteYear, QStringLiteral("год выпуска"));
    devCol->addWidget(writeGroup(device, QStringLiteral("Год выпуска"), EditReadYear, BitBtnWriteYear));
    grid->addWidget(device, 1, 1);
    // The display group must exist before WireWrites takes its brightness accessors.
    displayRowsGroup = new DisplayRowsGroup(host, this);
    grid->addWidget(displayRowsGroup, 2, 1);
    grid->setRowStretch(3, 1);
}

void MainParamsTab::WireWrites() {
    // Reading starts the three-step chain; every other button sends one single-register write.
    On(BitBtnMainParam, &QPushButton::clicked, this, [this] { writeMainParams(); });
    On(BitBtnWriteLog, &QPushButton::clicked, this, [this] {
        // An empty address is refused with a message; otherwise addressEdited and addressLeft keep
        // the text numeric for StrToInt.
        if (EditReadLog->text().isEmpty()) {
            ShowMessage(QStringLiteral("Информация не задана"));
            return;
        }
        WriteMainParam(reg::LogicalAddress, StrToInt(EditReadLog->text()));
    });
    QComboBox* brightness = displayRowsGroup->brightnessSelector();
    // The brightness written is the selector's item index at the moment of the press.
    On(displayRowsGroup->brightnessWriteButton(), &QPushButton::clicked, this, [this, brightness] {
        if (ControlInfoCombo(brightness))
            WriteMainParam(reg::Brightness, brightness->currentIndex());
    });
    // Pairs each edit field's button with the field it reads and the register it writes.
    const std::pair<QPushButton*, std::pair<QLineEdit*, uint16_t>> edits[] = {
        {BitBtnSaveNumDev, {EditNumDev, reg::DeviceNumber}}, {BitBtnWriteYear, {EditReadYear, reg::Year}}};
    for (const auto& [button, target] : edits) {
        On(button, &QPushButton::clicked, this, [this, field = target.first, r = target.second] {
            // A field that was never focused may hold no number yet: refuse like the address.
            int value = 0;
            // TryStrToInt fails on empty or non-numeric text, and then nothing is sent.
            if (!TryStrToInt(field->text(), value)) {
                ShowMessage(QStringLiteral("Информация не задана"));
                return;
            }
            WriteMainParam(r, value);
        });
    }
    const std::pair<QPushButton*, std::pair<QComboBox*, uint16_t>> combos[] = {
        {BitBtnWriteBaudComA, {ComboBoxBaudComA, reg::Channel1Speed}},
        {BitBtnWriteParComA, {ComboBoxParComA, reg::Channel1Parity}},
        {sBitBtnWriteStatysComB, {sComboBoxStatComB, reg::Channel2Mode}},
        {BitBtnWriteBaudComB, {ComboBoxBaudComB, reg::Channel2Speed}},
        {BitBtnWriteParComB, {ComboBoxParComB, reg::Channel2Parity}}};
    for (const auto& [button, target] : combos) {
        On(button, &QPushButton::clicked, this, [this, combo = target.first, r = target.second] {
            // Each selector's item index becomes the register value, once ControlInfoCombo accepts
            // it.
            if (ControlInfoCombo(combo)) WriteMainParam(r, combo->currentIndex());
        });
    }
    // textChanged also fires on setText and clear, so each handler's own correction calls it
    // again. An empty or valid text then returns without a change.
    On(EditReadLog, &QLineEdit::textChanged, this, [this] { addressEdited(); });
    On(EditNumDev, &QLineEdit::textChanged, this, [this] { deviceNumberEdited(); });
    On(EditReadYear, &QLineEdit::textChanged, this, [this] { yearEdited(); });
    // Only these three edits have focus rules, so only they are filtered.
    for (QLineEdit* e : {EditReadLog, EditNumDev, EditReadYear}) e->installEventFilter(this);
}

bool MainParamsTab::eventFilter(QObject* watched, QEvent* event) {
    // Enter and Exit of the validated edit fields. Leaving means the focus went to another
    // control of the window: not another window, not a context menu.
    if (watched == EditReadLog || watched == EditNumDev || watched == EditReadYear) {
        auto* edit = static_cast<QLineEdit*>(watched);
        const auto reason = [event] { return static_cast<QFocusEvent*>(event)->reason(); };
        // Entering a field saves its text in the host's one slot. deviceNumberEdited and
        // yearEdited restore that text when the field is left holding a non-number.
        if (event->type() == QEvent::FocusIn) host.SavedEditText() = edit->text();
        if (event->type() == QEvent::FocusOut && reason() != Qt::ActiveWindowFocusReason &&
            reason() != Qt::PopupFocusReason) {
            RunGuarded([&] {
                // Each field has its own fallback when it is left holding no number.
                if (edit == EditReadLog) addressLeft();
                else if (edit == EditNumDev) deviceNumberLeft();
                else yearLeft();
            });
        }
    }
    // The event is passed on, not consumed, so the edits still get their focus handling.
    return QWidget::eventFilter(watched, event);
}

// Covers the mode selector and both speed and parity pairs, all switched together by the version's
// second-channel flag.
void MainParamsTab::EnableChannel2(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{sComboBoxStatComB, sBitBtnWriteStatysComB,
                                                     ComboBoxBaudComB, BitBtnWriteBaudComB,
                                                     ComboBoxParComB, BitBtnWriteParComB})
        w->setEnabled(on);
}

// Leaves the mode selector alone: speed and parity are enabled only while the mode item is not 0.
void MainParamsTab::EnableChannel2Pair(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{ComboBoxBaudComB, ComboBoxParComB,
                                                     BitBtnWriteBaudComB, BitBtnWriteParComB})
        w->setEnabled(on);
}

// Limits the address to 65535 by dropping the last digit, repeated through textChanged. For
// example, 655360 becomes 65536, then 6553; 70000 becomes 7000. Non-numeric text is cleared.
void MainParamsTab::addressEdited() {
    const QString text = EditReadLog->text();
    int value = 0;
    // An empty field is allowed while typing; addressLeft fills it in when focus leaves.
    if (text.isEmpty()) return;
    if (!TryStrToInt(text, value)) EditReadLog->clear();
    else if (value > 65535) EditReadLog->setText(QString::number(value / 10));
}

// Non-numeric text goes back to what the field held when it gained focus; empty text is allowed.
void MainParamsTab::deviceNumberEdited() {
    int value = 0;
    if (!EditNumDev->text().isEmpty() && !TryStrToInt(EditNumDev->text(), value))
        EditNumDev->setText(host.SavedEditText());
}

void MainParamsTab::yearEdited() {
    int value = 0;
    if (!EditReadYear->text().isEmpty() && !TryStrToInt(EditReadYear->text(), value))
        EditReadYear->setText(host.SavedEditText());
}

// An address that is not a number, empty included, becomes 1 when focus leaves.
void MainParamsTab::addressLeft() {
    int value = 0;
    if (!TryStrToInt(EditReadLog->text(), value)) EditReadLog->setText(QStringLiteral("1"));
}

// A device number that is not a number becomes 0 when focus leaves.
void MainParamsTab::deviceNumberLeft() {
    int value = 0;
    if (!TryStrToInt(EditNumDev->text(), value)) EditNumDev->setText(QStringLiteral("0"));
}

// A year that is not a number becomes 2008 when focus leaves.
void MainParamsTab::yearLeft() {
    int value = 0;
    if (!TryStrToInt(EditReadYear->text(), value)) EditReadYear->setText(QStringLiteral("2008"));
}
