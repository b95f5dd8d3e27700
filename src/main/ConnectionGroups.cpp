// The "Связь" group of each page: port selector, speed (selector or fixed text), the hidden
// parity selector with its fixed text, and the logical number where the page sends requests.
#include "main/TForm1.h"
#include "platform/Controls.h"
#include "platform/Errors.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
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

QStringList portItems() {
    QStringList items;
    for (int i = 1; i <= 16; ++i) items << QStringLiteral("Comm%1").arg(i);
    return items;
}

const QStringList kSpeedItems = {"1200", "2400", "4800", "9600", "19200", "38400"};
const QStringList kParityItems = {"отключен", "нечетный", "четный"};
} // namespace

QGroupBox* TForm1::BuildConnectionGroup(int page) {
    const ConnectionGroupDef& d = kGroups[page];
    QWidget* host = PageControl1->widget(page);
    auto* group = new QGroupBox(QStringLiteral("Связь"), host);
    auto* column = new QVBoxLayout(group);
    auto* portGroup = new QGroupBox(QStringLiteral("Настройки порта"), group);
    auto* form = new QFormLayout(portGroup);
    column->addWidget(portGroup);

    const QString portCaption = QStringLiteral("Порт");
    QComboBox* port = NewCombo(portGroup, d.port, portCaption, portItems());
    form->addRow(portCaption, port);
    PortSelectors[size_t(page)] = port;

    const QString speedCaption = QStringLiteral("Скорость");
    if (d.speed) {
        QComboBox* speed = NewCombo(portGroup, d.speed, speedCaption, kSpeedItems);
        form->addRow(speedCaption, speed);
        (page == 0 ? ComboBoxBaud1 : page == 1 ? ComboBoxBaud2 : ComboBoxBaud4) = speed;
    } else if (d.speedAsField) {
        auto* field = Named(new QLineEdit(QString::fromLatin1(d.fixedSpeed), portGroup),
                            "EditBaudInfo", speedCaption);
        field->setReadOnly(true);
        form->addRow(speedCaption, field);
    } else {
        form->addRow(speedCaption, new QLabel(QString::fromLatin1(d.fixedSpeed), portGroup));
    }

    const QString parityCaption = QStringLiteral("Паритет");
    form->addRow(parityCaption, new QLabel(kParityItems[0], portGroup));
    if (d.parity) {
        QComboBox* parity = NewCombo(portGroup, d.parity, parityCaption, kParityItems);
        parity->hide();
        (page == 0 ? ComboBoxPar1 : page == 1 ? ComboBoxPar2 : ComboBoxPar4) = parity;
    }

    if (d.address) {
        const QString caption = QStringLiteral("Логический номер:");
        auto* row = new QFormLayout;
        QLineEdit* edit = NewEdit(group, d.address, caption, QStringLiteral("1"));
        edit->setMaximumWidth(60);
        row->addRow(caption, edit);
        column->addLayout(row);
        (page == 0 ? Edit1 : page == 1 ? Edit2 : Edit12) = edit;
    }
    return group;
}

void TForm1::BuildConnectionGroups() {
    QGroupBox* groups[5];
    for (int page = 0; page < 5; ++page) groups[page] = BuildConnectionGroup(page);
    ComboBoxPort1 = PortSelectors[0];
    ComboBoxPort3 = PortSelectors[1];
    ComboBoxPort2 = PortSelectors[2];
    ComboBoxPort4 = PortSelectors[3];
    ComboBoxPort5 = PortSelectors[4];
    ConnectionGroupBoxes = {groups[0], groups[1], groups[2], groups[3], groups[4]};

    On(ComboBoxPort1, &QComboBox::activated, this, [this] { ComboBoxPort1Change(); });
    On(ComboBoxPort2, &QComboBox::activated, this, [this] { ComboBoxPort2Change(); });
    On(ComboBoxPort3, &QComboBox::activated, this, [this] { ComboBoxPort3Change(); });
    On(ComboBoxPort4, &QComboBox::activated, this, [this] { ComboBoxPort4Change(); });
    On(ComboBoxPort5, &QComboBox::activated, this, [this] { ComboBoxPort5Change(); });
    On(ComboBoxBaud1, &QComboBox::activated, this, [this] { ComboBoxBaud1Change(); });
    On(ComboBoxBaud2, &QComboBox::activated, this, [this] { ComboBoxBaud2Change(); });
    On(ComboBoxBaud4, &QComboBox::activated, this, [this] { ComboBoxBaud4Change(); });
    On(ComboBoxPar1, &QComboBox::activated, this, [this] { ComboBoxPar1Change(); });
    On(ComboBoxPar2, &QComboBox::activated, this, [this] { ComboBoxPar2Change(); });
    On(ComboBoxPar4, &QComboBox::activated, this, [this] { ComboBoxPar2Change(); });
    On(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
    On(Edit2, &QLineEdit::textChanged, this, [this] { Edit2Change(); });
    On(Edit12, &QLineEdit::textChanged, this, [this] { Edit12Change(); });
}

void TForm1::LayOutPages() {
    // Each page: the "Связь" column on the left, the page's own content on the right.
    QWidget* content[5] = {nullptr, PageControlSetAllParam, PageControl3, nullptr, sPageControlEn};
    for (int page = 1; page < 5; ++page) {
        auto* row = new QHBoxLayout(PageControl1->widget(page));
        auto* left = new QVBoxLayout;
        left->addWidget(ConnectionGroupBoxes[size_t(page)]);
        left->addStretch(1);
        row->addLayout(left);
        if (content[page]) row->addWidget(content[page], 1);
        else row->addStretch(1);
    }
}
