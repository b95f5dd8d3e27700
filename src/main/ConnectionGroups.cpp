// The "Связь" group of each page: port selector, speed (selector or fixed text), the hidden
// parity selector with its fixed text, and the logical number where the page sends requests;
// the selectors' and the address fields' handlers.
#include "main/ConnectionGroups.h"

#include "device/LineSettings.h"
#include "main/PortItemDelegate.h"
#include "platform/Settings.h"
#include "main/MainWindow.h"
#include "pages/LineTarget.h"
#include "widgets/Controls.h"
#include "widgets/Handlers.h"
#include "widgets/MessageBoxes.h"
#include "platform/SerialDevices.h"
#include "platform/TComPort.h"
#include "platform/TIniFile.h"
#include "port/ModbusMaster.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
// One row per page, saying which controls its group gets. The names are passed to NewCombo, Named
// or NewEdit as the controls' names.
struct ConnectionGroupDef {
    const char* port;
    const char* speed;      // selector name, or nullptr for a fixed speed
    const char* fixedSpeed; // text shown when the speed is fixed
    bool speedAsField;      // the fixed speed sits in a read-only field
    const char* parity;     // hidden selector, or nullptr
    const char* address;    // logical-number field, or nullptr
};

// By page index 0..4.
const ConnectionGroupDef kGroups[5] = {
    {"ComboBoxPort1", "ComboBoxBaud1", nullptr, false, "ComboBoxPar1", "Edit1"},
    {"ComboBoxPort3", "ComboBoxBaud2", nullptr, false, "ComboBoxPar2", "Edit2"},
    {"ComboBoxPort2", nullptr, "9600", false, nullptr, nullptr},
    {"ComboBoxPort4", nullptr, "       9600", true, nullptr, nullptr},
    {"ComboBoxPort5", "ComboBoxBaud4", nullptr, false, "ComboBoxPar4", "Edit12"},
};

// Item i stands for port i+1, matching the item + 1 in PortSelectorChanged.
QStringList portItems() {
    QStringList items;
    for (int i = 1; i <= 16; ++i) items << QStringLiteral("Comm%1").arg(i);
    return items;
}

void selectIn(const std::initializer_list<QComboBox*> combos, int item) {
    for (QComboBox* c : combos) c->setCurrentIndex(item);
}
} // namespace

// Groups must exist before the aliases are copied and before Wire connects to the selectors and
// fields that BuildGroup stored.
ConnectionGroups::ConnectionGroups(MainWindow& form) : QObject(&form), form(form) {
    for (int page = 0; page < 5; ++page) groups[size_t(page)] = BuildGroup(page);
    // Aliases follow page order, so page 1's selector is ComboBoxPort3 and page 2's is
    // ComboBoxPort2.
    ComboBoxPort1 = portSelectors[0];
    ComboBoxPort3 = portSelectors[1];
    ComboBoxPort2 = portSelectors[2];
    ComboBoxPort4 = portSelectors[3];
    ComboBoxPort5 = portSelectors[4];
    Wire();
    ShowPortDevices();
}

// Only pages with a parity selector (0, 1 and 4) add a label, and the texts follow that page
// order.
QStringList ConnectionGroups::ParityTexts() const {
    QStringList texts;
    for (const QLabel* l : parityLabels)
        texts << l->text();
    return texts;
}

// Builds one page's group from its kGroups row and stores each control it creates in the member
// for that page.
QGroupBox* ConnectionGroups::BuildGroup(int page) {
    const ConnectionGroupDef& d = kGroups[page];
    // Parented to the window until the page's layout takes it.
    auto* group = new QGroupBox(QStringLiteral("Связь"), &form);
    auto* column = new QVBoxLayout(group);
    auto* portGroup = new QGroupBox(QStringLiteral("Настройки порта"), group);
    auto* rows = new QFormLayout(portGroup);
    column->addWidget(portGroup);

    const QString portCaption = QStringLiteral("Порт:");
    QComboBox* port = NewCombo(portGroup, d.port, portCaption, portItems());
    port->setItemDelegate(new PortItemDelegate(port)); // each item's device beside it
    rows->addRow(portCaption, port);
    portSelectors[size_t(page)] = port;

    const QString speedCaption = QStringLiteral("Скорость:");
    if (d.speed) {
        // Only pages 0, 1 and 4 have a speed selector, so the choice maps page 0 to Baud1, page 1
        // to Baud2 and any other page to Baud4.
        QComboBox* speed = NewCombo(portGroup, d.speed, speedCaption, kSpeedItems);
        rows->addRow(speedCaption, speed);
        (page == 0 ? ComboBoxBaud1 : page == 1 ? ComboBoxBaud2 : ComboBoxBaud4) = speed;
    } else if (d.speedAsField) {
        // Page 3 shows the fixed speed in a read-only field, padded with spaces as kGroups gives
        // it. Page 2 gets a plain label.
        auto* field = Named(new QLineEdit(QString::fromLatin1(d.fixedSpeed), portGroup),
                            "sEdit1", speedCaption);
        field->setReadOnly(true);
        rows->addRow(speedCaption, field);
    } else {
        rows->addRow(speedCaption, new QLabel(QString::fromLatin1(d.fixedSpeed), portGroup));
    }

    const QString parityCaption = QStringLiteral("Паритет:");
    // Every page shows a parity text that starts at the first item. Only labels of pages with a
    // selector join parityLabels and follow ShowParity, so pages 2 and 3 always show the first
    // item.
    auto* parityText = new QLabel(kParityItems[0], portGroup);
    rows->addRow(parityCaption, parityText);
    if (d.parity) parityLabels << parityText;
    // Over a gateway the line's speed and parity are the gateway's own settings.
    QLabel* note = NewValueLabel(portGroup, "LabelGatewayLine", QStringLiteral("Скорость и паритет задаются в шлюзе"));
    note->setWordWrap(true);
    note->hide();
    rows->addRow(note);
    // One note per page, hidden until ShowLineOwner finds a gateway and then shown or hidden
    // together.
    gatewayNotes[size_t(page)] = note;
    if (d.speedAsField) {
        // The parity as a read-only field like the speed's, kept hidden.
        auto* field = Named(new QLineEdit(QStringLiteral("        нет"), portGroup), "sEdit2", parityCaption);
        field->setReadOnly(true);
        field->hide();
    }
    if (d.parity) {
        // The selector stays hidden. Choices reach it through LineTarget::paritySelected, and the
        // label shows the result.
        QComboBox* parity = NewCombo(portGroup, d.parity, parityCaption, kParityItems);
        parity->hide();
        (page == 0 ? ComboBoxPar1 : page == 1 ? ComboBoxPar2 : ComboBoxPar4) = parity;
    }

    if (d.address) {
        const QString caption = QStringLiteral("Логический номер:");
        auto* row = new QFormLayout;
        // Starts at 1, the lowest logical number ControlInfoEdit accepts. Only pages 0, 1 and 4
        // get this field.
        QLineEdit* edit = NewEdit(group, d.address, caption, QStringLiteral("1"));
        edit->setMaximumWidth(60);
        row->addRow(caption, edit);
        column->addLayout(row);
        (page == 0 ? pollAddressEdit : page == 1 ? deviceAddressEdit : energyAddressEdit) = edit;
    }
    return group;
}

// Puts the page's group, and an optional widget below it, in a left column of a new row layout set
// on the page, and returns that row.
QHBoxLayout* ConnectionGroups::LayOutPage(QWidget* page, int index, QWidget* below) const {
    auto* row = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    left->addWidget(Group(index));
    if (below) left->addWidget(below);
    left->addStretch(1);
    row->addLayout(left);
    return row;
}

void ConnectionGroups::Wire() {
    // The line target follows the address fields before their own handlers copy the text
    // on, and what the pages set in it comes back into the fields.
    LineTarget& target = form.Target();
    // Seeds the target with the fields' starting text before any change connection exists.
    target.SetPollAddressText(pollAddressEdit->text());
    target.SetDeviceAddressText(deviceAddressEdit->text());
    On(pollAddressEdit, &QLineEdit::textChanged, &target, [&target](const QString& t) { target.SetPollAddressText(t); });
    On(deviceAddressEdit, &QLineEdit::textChanged, &target, [&target](const QString& t) { target.SetDeviceAddressText(t); });
    On(&target, &LineTarget::pollAddressTextChanged, pollAddressEdit, [this](const QString& t) { pollAddressEdit->setText(t); });
    On(&target, &LineTarget::deviceAddressTextChanged, deviceAddressEdit, [this](const QString& t) { deviceAddressEdit->setText(t); });
    // Locking disables only the poll field. The other fields stay editable, and
    // AddressFieldChanged still copies their text into it.
    On(&target, &LineTarget::pollAddressLockChanged, pollAddressEdit, [this](bool locked) { pollAddressEdit->setEnabled(!locked); });
    // Target choices go through Baud1 and Par1, whose handlers then set the other selectors, the
    // port and the file.
    On(&target, &LineTarget::speedSelected, this, [this](int item) {
        ComboBoxBaud1->setCurrentIndex(item);
        SpeedSelected(ComboBoxBaud1);
    });
    On(&target, &LineTarget::paritySelected, this, [this](int item) {
        ComboBoxPar1->setCurrentIndex(item);
        ParitySelected(ComboBoxPar1);
    });
    // The port's line as it is in force, after every change of it.
    TComPort& port = form.Master().Port();
    // The speed is read back as an item index through SpeedItemOfRate, so the target holds item
    // indices, not rates.
    auto keep = [this, &port] { form.Target().SetLine(port.portNumber(), SpeedItemOfRate(port.baud()), port.parity()); };
    connect(&port, &TComPort::lineChanged, this, keep);
    // Run once now so the target starts with the line already in force, not only after the first
    // change.
    keep();
    // Connected after keep, and Qt calls slots in connection order, so each change updates the
    // target before the gateway notes.
    connect(&port, &TComPort::lineChanged, this, [this] { ShowLineOwner(); });
    // The port lists by page: those of the external devices and the energy page show 0 when
    // their port cannot be used.
    for (int page = 0; page < int(portSelectors.size()); ++page)
        On(portSelectors[size_t(page)], &QComboBox::activated, this, [this, page] { PortSelectorChanged(page, page >= 3); });
    // activated fires only on a user's choice, so the setCurrentIndex calls in SpeedSelected and
    // ParitySelected do not re-enter these handlers.
    for (QComboBox* speed : {ComboBoxBaud1, ComboBoxBaud2, ComboBoxBaud4})
        On(speed, &QComboBox::activated, this, [this, speed] { SpeedSelected(speed); });
    for (QComboBox* parity : {ComboBoxPar1, ComboBoxPar2, ComboBoxPar4})
        On(parity, &QComboBox::activated, this, [this, parity] { ParitySelected(parity); });
    On(pollAddressEdit, &QLineEdit::textChanged, this, [this] { pollAddressEdited(); });
    On(deviceAddressEdit, &QLineEdit::textChanged, this, [this] { deviceAddressEdited(); });
    // energyAddressEdit has no target connection; it only takes part in the copying among the
    // three fields.
    On(energyAddressEdit, &QLineEdit::textChanged, this, [this] { energyAddressEdited(); });
}

// For pages 0 to 2, a failed open throws EError before any selector or the file changes. Pages 3
// and 4 set port 0 and carry on.
void ConnectionGroups::PortSelectorChanged(int page, bool zeroOnFailure) {
    TComPort& port = form.Master().Port();
    const int item = portSelectors[size_t(page)]->currentIndex();
    if (!port.setPortNumber(item + 1)) {
        if (!zeroOnFailure)
            throw EError(PortOpenFailedText(item + 1, port));
        port.setPortNumber(0);
    }
    // Example: a failed Comm5 on page 4 leaves item 4 selected on all five selectors, and the file
    // stores 0.
    for (QComboBox* c : portSelectors)
        c->setCurrentIndex(item);
    form.Ini().WriteInteger(settings::kConnection, settings::kPort, port.portNumber());
}

// StrToInt parses the item's text. All three selectors are built from kSpeedItems, so syncing them
// by index keeps them on the same speed.
void ConnectionGroups::SpeedSelected(QComboBox* chosen) {
    const int speed = StrToInt(chosen->currentText());
    form.Ini().WriteInteger(settings::kConnection, settings::kSpeed, speed);
    selectIn({ComboBoxBaud1, ComboBoxBaud2, ComboBoxBaud4}, chosen->currentIndex());
    form.Master().Port().setBaud(speed);
}

// A port whose setsLine is false is treated as a gateway: the notes show and the speed selectors
// are disabled. The parity selectors are hidden in any case.
void ConnectionGroups::ShowLineOwner() {
    const bool gateway = !form.Master().Port().setsLine();
    for (QLabel* note : gatewayNotes) note->setVisible(gateway);
    for (QComboBox* speed : {ComboBoxBaud1, ComboBoxBaud2, ComboBoxBaud4}) speed->setEnabled(!gateway);
}

// Labels follow Par1 only. An index outside kParityItems, such as -1, shows the first item.
void ConnectionGroups::ShowParity() {
    for (QLabel* l : parityLabels)
        l->setText(kParityItems.value(ComboBoxPar1->currentIndex(), kParityItems[0]));
}

// Every parity change passes through here: labels first, then the port, then the file.
void ConnectionGroups::ApplyParity(int parity) {
    ShowParity();
    form.Master().Port().setParity(parity);
    form.Ini().WriteInteger(settings::kConnection, settings::kParity, parity);
}

void ConnectionGroups::ParitySelected(QComboBox* chosen) {
    // All three selectors follow the chosen one by index.
    selectIn({ComboBoxPar1, ComboBoxPar2, ComboBoxPar4}, chosen->currentIndex());
    ApplyParity(chosen->currentIndex());
}

// Empty text passes silently, text TryStrToInt rejects is cleared without a message, and a number
// outside 1..247 is cleared after the message with focus returned. Clearing raises textChanged
// again, which re-enters with empty text.
void ConnectionGroups::ControlInfoEdit(QLineEdit* field) {
    const QString text = field->text();
    if (text.isEmpty()) return;
    int n = 0;
    if (!TryStrToInt(text, n)) {
        field->clear();
        return;
    }
    if (n >= 1 && n <= 247) return;
    ShowMessage(QStringLiteral("Логический номер должен \rнаходиться в пределах \rот 1 до 247 "));
    field->clear();
    field->setFocus();
}

void ConnectionGroups::AddressFieldChanged(QLineEdit* field) {
    // Validation runs before copying, so a rejected value is cleared first and the other fields
    // receive the empty text.
    ControlInfoEdit(field);
    // setText raises no change for the text a field already holds, so copying stops once
    // all three agree.
    for (QLineEdit* other : {pollAddressEdit, deviceAddressEdit, energyAddressEdit})
        if (other != field) other->setText(field->text());
}

void ConnectionGroups::pollAddressEdited() { AddressFieldChanged(pollAddressEdit); }
void ConnectionGroups::deviceAddressEdited() { AddressFieldChanged(deviceAddressEdit); }
void ConnectionGroups::energyAddressEdited() { AddressFieldChanged(energyAddressEdit); }
