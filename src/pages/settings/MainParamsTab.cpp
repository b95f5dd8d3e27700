// The tab "Насторойка основных параметров": the device's identity, address, number, year,
// brightness and both RS-485 channels; the three-step read chain and the single writes.
#include "main/TForm1.h"
#include "pages/settings/SettingsTables.h"
#include "platform/Controls.h"
#include "platform/Errors.h"
#include "platform/MessageBoxes.h"
#include "platform/TTimer.h"

#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kWrite = QStringLiteral("Запись");

// A group with a selector (or edit) and its "Запись" button side by side.
QGroupBox* writeGroup(QWidget* parent, const QString& caption, QWidget* field, QPushButton* button) {
    auto* g = new QGroupBox(caption, parent);
    auto* row = new QHBoxLayout(g);
    field->setParent(g);
    button->setParent(g);
    row->addWidget(field, 1);
    row->addWidget(button);
    return g;
}
} // namespace

void TForm1::BuildMainParamTab() {
    QWidget* tab = TSSetParam;
    auto* grid = new QGridLayout(tab);

    auto* channels = new QGroupBox(QStringLiteral("Настройки каналов связи"), tab);
    auto* chCol = new QVBoxLayout(channels);
    EditReadLog = NewEdit(channels, "EditReadLog", QStringLiteral("Логический номер"));
    BitBtnWriteLog = NewButton(channels, "BitBtnWriteLog", kWrite);
    chCol->addWidget(writeGroup(channels, QStringLiteral("Логический номер"), EditReadLog, BitBtnWriteLog));
    struct ComboRow {
        const char* combo;
        const char* button;
        const char* caption;
        const QStringList* items;
        QComboBox** comboField;
        QPushButton** buttonField;
        QGroupBox** group;
    };
    const ComboRow rows[] = {
        {"ComboBoxBaudComA", "BitBtnWriteBaudComA", "Скорость (Rs485_1)", &kChannelSpeedItems,
         &ComboBoxBaudComA, &BitBtnWriteBaudComA, nullptr},
        {"ComboBoxParComA", "BitBtnWriteParComA", "Паритет (Rs485_1)", &kChannelParityItems,
         &ComboBoxParComA, &BitBtnWriteParComA, &GroupBoxParComA},
        {"sComboBoxStatComB", "sBitBtnWriteStatysComB", "Конфигурация Rs485_2", &kChannel2ModeItems,
         &sComboBoxStatComB, &sBitBtnWriteStatysComB, nullptr},
        {"ComboBoxBaudComB", "BitBtnWriteBaudComB", "Скорость  (Rs485_2)", &kChannelSpeedItems,
         &ComboBoxBaudComB, &BitBtnWriteBaudComB, nullptr},
        {"ComboBoxParComB", "BitBtnWriteParComB", "Паритет (Rs485_2)", &kChannelParityItems,
         &ComboBoxParComB, &BitBtnWriteParComB, &GroupBoxParComB},
    };
    for (const ComboRow& r : rows) {
        const QString caption = QString::fromUtf8(r.caption);
        *r.comboField = NewCombo(channels, r.combo, caption, *r.items);
        *r.buttonField = NewButton(channels, r.button, kWrite);
        QGroupBox* g = writeGroup(channels, caption, *r.comboField, *r.buttonField);
        chCol->addWidget(g);
        if (r.group) {
            *r.group = g;
            g->hide(); // laid out, never shown
        }
    }
    chCol->addStretch(1);
    grid->addWidget(channels, 0, 0, 3, 1);

    auto* identity = new QGroupBox(tab);
    auto* idForm = new QFormLayout(identity);
    StaticTextVersPrg = NewValueLabel(identity, "StaticTextVersPrg");
    StaticTextNumMeasureParam = NewValueLabel(identity, "StaticTextNumMeasureParam");
    StaticTextSchInp = NewValueLabel(identity, "StaticTextSchInp");
    StaticTextVersDev = NewValueLabel(identity, "StaticTextVersDev");
    idForm->addRow(QStringLiteral("Версия программы:"), StaticTextVersPrg);
    idForm->addRow(QStringLiteral("Количество измеряемых параметров:"), StaticTextNumMeasureParam);
    idForm->addRow(QStringLiteral("Схема подключения:"), StaticTextSchInp);
    idForm->addRow(QStringLiteral("Версия прибора:"), StaticTextVersDev);
    BitBtnMainParam = NewButton(identity, "BitBtnMainParam", QStringLiteral("     Читать"));
    idForm->addRow(BitBtnMainParam);
    grid->addWidget(identity, 0, 1);

    auto* device = new QGroupBox(tab);
    auto* devCol = new QVBoxLayout(device);
    EditNumDev = NewEdit(device, "EditNumDev", QStringLiteral("Номер прибора"));
    BitBtnSaveNumDev = NewButton(device, "BitBtnSaveNumDev", kWrite);
    devCol->addWidget(writeGroup(device, QStringLiteral("Номер прибора"), EditNumDev, BitBtnSaveNumDev));
    EditReadYear = NewEdit(device, "EditReadYear", QStringLiteral("Год выпуска"));
    BitBtnWriteYear = NewButton(device, "BitBtnWriteYear", kWrite);
    devCol->addWidget(writeGroup(device, QStringLiteral("Год выпуска"), EditReadYear, BitBtnWriteYear));
    grid->addWidget(device, 1, 1);
    grid->addWidget(BuildDisplayRowsGroup(tab), 2, 1);
    grid->setRowStretch(3, 1);

    On(BitBtnMainParam, &QPushButton::clicked, this, [this] { BitBtnMainParamClick(); });
    On(BitBtnWriteLog, &QPushButton::clicked, this, [this] {
        if (EditReadLog->text().isEmpty()) {
            ShowMessage(QStringLiteral("Информация не задана"));
            return;
        }
        WriteMainParam(0x204, StrToInt(EditReadLog->text()));
    });
    On(BitBtnWriteBrightness, &QPushButton::clicked, this, [this] {
        if (ControlInfoCombo(ComboBoxBrightness)) WriteMainParam(0x206, ComboBoxBrightness->currentIndex());
    });
    const std::pair<QPushButton*, std::pair<QLineEdit*, uint16_t>> edits[] = {
        {BitBtnSaveNumDev, {EditNumDev, 0x208}}, {BitBtnWriteYear, {EditReadYear, 0x20A}}};
    for (const auto& [button, target] : edits) {
        On(button, &QPushButton::clicked, this, [this, field = target.first, reg = target.second] {
            // A field that was never focused may hold no number yet: refuse like the address.
            int value = 0;
            if (!TryStrToInt(field->text(), value)) {
                ShowMessage(QStringLiteral("Информация не задана"));
                return;
            }
            WriteMainParam(reg, value);
        });
    }
    const std::pair<QPushButton*, std::pair<QComboBox*, uint16_t>> combos[] = {
        {BitBtnWriteBaudComA, {ComboBoxBaudComA, 0x20C}}, {BitBtnWriteParComA, {ComboBoxParComA, 0x20E}},
        {sBitBtnWriteStatysComB, {sComboBoxStatComB, 0x21C}}, {BitBtnWriteBaudComB, {ComboBoxBaudComB, 0x21E}},
        {BitBtnWriteParComB, {ComboBoxParComB, 0x220}}};
    for (const auto& [button, target] : combos) {
        On(button, &QPushButton::clicked, this, [this, combo = target.first, reg = target.second] {
            if (ControlInfoCombo(combo)) WriteMainParam(reg, combo->currentIndex());
        });
    }
    On(EditReadLog, &QLineEdit::textChanged, this, [this] { EditReadLogChange(); });
    On(EditNumDev, &QLineEdit::textChanged, this, [this] { EditNumDevChange(); });
    On(EditReadYear, &QLineEdit::textChanged, this, [this] { EditReadYearChange(); });
    for (QLineEdit* e : {EditReadLog, EditNumDev, EditReadYear}) e->installEventFilter(this);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // Enter and Exit of the validated edit fields.
    if (watched == EditReadLog || watched == EditNumDev || watched == EditReadYear) {
        auto* edit = static_cast<QLineEdit*>(watched);
        if (event->type() == QEvent::FocusIn) SavedEditText = edit->text();
        if (event->type() == QEvent::FocusOut) {
            RunGuarded([&] {
                if (edit == EditReadLog) EditReadLogExit();
                else if (edit == EditNumDev) EditNumDevExit();
                else EditReadYearExit();
            });
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TForm1::ControlInfoCombo(QComboBox* combo) {
    if (combo->currentIndex() >= 0) return true;
    ShowMessage(QStringLiteral("Информация не корректна"));
    return false;
}

void TForm1::WriteMainParam(uint16_t reg, int value) {
    MainInquiry.Address = uint16_t(StrToInt(Edit2->text()));
    MainInquiry.StartRegister = reg;
    MainInquiry.Kind = 18;
    MainInquiry.WordValue = uint16_t(value);
    SendInquiryWrite06(MainInquiry);
}

void TForm1::EnableChannel2(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{sComboBoxStatComB, sBitBtnWriteStatysComB,
                                                     ComboBoxBaudComB, BitBtnWriteBaudComB,
                                                     ComboBoxParComB, BitBtnWriteParComB})
        w->setEnabled(on);
}

void TForm1::EnableChannel2Pair(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{ComboBoxBaudComB, ComboBoxParComB,
                                                     BitBtnWriteBaudComB, BitBtnWriteParComB})
        w->setEnabled(on);
}

void TForm1::EditReadLogChange() {
    const QString text = EditReadLog->text();
    int value = 0;
    if (text.isEmpty()) return;
    if (!TryStrToInt(text, value)) EditReadLog->clear();
    else if (value > 65535) EditReadLog->setText(QString::number(value / 10));
}

void TForm1::EditNumDevChange() {
    int value = 0;
    if (!EditNumDev->text().isEmpty() && !TryStrToInt(EditNumDev->text(), value))
        EditNumDev->setText(SavedEditText);
}

void TForm1::EditReadYearChange() {
    int value = 0;
    if (!EditReadYear->text().isEmpty() && !TryStrToInt(EditReadYear->text(), value))
        EditReadYear->setText(SavedEditText);
}

void TForm1::EditReadLogExit() {
    int value = 0;
    if (!TryStrToInt(EditReadLog->text(), value)) EditReadLog->setText(QStringLiteral("1"));
}

void TForm1::EditNumDevExit() {
    int value = 0;
    if (!TryStrToInt(EditNumDev->text(), value)) EditNumDev->setText(QStringLiteral("0"));
}

void TForm1::EditReadYearExit() {
    int value = 0;
    if (!TryStrToInt(EditReadYear->text(), value)) EditReadYear->setText(QStringLiteral("2008"));
}
