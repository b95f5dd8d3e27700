// Layout of the two calibration tabs: the scheme group and the metrology sub-tabs, the
// current-output variant and limits, and the link panel at the bottom of each tab.
#include "main/TForm1.h"
#include "platform/Controls.h"
#include "platform/Errors.h"
#include "platform/TRadioGroup.h"
#include "platform/TStatusLight.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// The leading spaces are part of the visible caption, so the accessible name below uses the
// trimmed text instead.
const QString kStart = QStringLiteral("   Старт");

// The bottom panel: "Установить связь:" start button and light, "Сохранить изменения:" save.
QGroupBox* linkPanel(QWidget* parent, const char* startName, QPushButton** start,
                     const char* lightName, TStatusLight** light, const char* saveName,
                     QPushButton** save) {
    // The three widgets come back through the out-parameters so the caller's fields point at them,
    // and the caller places the returned box in its own layout. The light starts hidden and the
    // save button starts disabled.
    auto* panel = new QGroupBox(parent);
    auto* row = new QHBoxLayout(panel);
    const QString connect = QStringLiteral("Установить связь:");
    row->addWidget(new QLabel(connect, panel));
    *start = NewButton(panel, startName, kStart);
    (*start)->setAccessibleName(connect + u' ' + kStart.trimmed());
    row->addWidget(*start);
    *light = Named(new TStatusLight(panel), lightName);
    (*light)->setLitColor(kLampLime);
    (*light)->setNotLitColor(kLampLinkIdle);
    (*light)->hide();
    row->addWidget(*light);
    row->addStretch(1);
    const QString saveCaption = QStringLiteral("Сохранить изменения:");
    row->addWidget(new QLabel(saveCaption, panel));
    *save = Named(new QPushButton(panel), saveName, saveCaption.chopped(1));
    (*save)->setIcon(panel->style()->standardIcon(QStyle::SP_DialogSaveButton));
    (*save)->setEnabled(false);
    row->addWidget(*save);
    return panel;
}
} // namespace

// Fills the existing TSSetMetrol and TSSetCurrent pages and assigns the form's widget fields. The
// click handlers are connected last because each needs its button, which is created along the way.
void TForm1::BuildCalibrationTabs() {
    // Metrology: scheme and ratios on top, the calibration sub-tabs, the link panel.
    auto* metrol = new QVBoxLayout(TSSetMetrol);
    // An untitled outer box holds the titled scheme group, so the stretch in its row keeps the
    // scheme group at the left.
    GroupBoxNetSchKp = NewGroup(TSSetMetrol, "GroupBoxNetSchKp", QString());
    auto* schemeRow = new QHBoxLayout(GroupBoxNetSchKp);
    QGroupBox* schemeGroup = NewGroup(GroupBoxNetSchKp, "sGroupBox19", QStringLiteral("Схема подключения"));
    // The item order carries meaning: index 0 is three-wire and index 1 is four-wire.
    // MetrologyLinkStarted selects index 1 when the device's scheme word is 0.
    ComboBoxSetSch = NewCombo(schemeGroup, "ComboBoxSetSch", QStringLiteral("Схема подключения"),
                              {QStringLiteral("трехпроводная"), QStringLiteral("четырехпроводная")});
    ComboBoxSetSch->setCurrentIndex(0);
    (new QVBoxLayout(schemeGroup))->addWidget(ComboBoxSetSch);
    schemeRow->addWidget(schemeGroup);
    schemeRow->addStretch(1);
    metrol->addWidget(GroupBoxNetSchKp);
    // TabSheet4 (three-wire) is added first and TabSheet3 (four-wire) second, matching the order
    // of the combo items.
    PageControl2or3Elem = Named(new QTabWidget(TSSetMetrol), "PageControl2or3Elem");
    TabSheet4 = Named(new QWidget, "TabSheet4", QStringLiteral("Трехпроводная"));
    TabSheet3 = Named(new QWidget, "TabSheet3", QStringLiteral("Четырехпроводная"));
    PageControl2or3Elem->addTab(TabSheet4, QStringLiteral("Трехпроводная"));
    PageControl2or3Elem->addTab(TabSheet3, QStringLiteral("Четырехпроводная"));
    // Stretch factor 1 lets the sub-tabs take the spare height, so the link panel added after them
    // sits at the bottom.
    metrol->addWidget(PageControl2or3Elem, 1);
    metrol->addStretch(0);
    metrol->addWidget(linkPanel(TSSetMetrol, "BitBtnSetNet", &BitBtnSetNet, "ApdStatusLight1",
                                &ApdStatusLight1, "BitBtnSeveSetInfo", &BitBtnSeveSetInfo));

    // Current outputs: variant, limits, the link panel.
    auto* current = new QVBoxLayout(TSSetCurrent);
    auto* top = new QHBoxLayout;
    QGroupBox* variant = NewGroup(TSSetCurrent, "sGroupBox12", QStringLiteral("Аппаратная реализация"));
    auto* variantRow = new QHBoxLayout(variant);
    // The selected index is the word sBitBtnSaveSelHwCurrClick writes to register 530: index 0 is
    // the "-5mA 0mA +5mA" variant and index 1 is "4mA 12mA +20mA".
    sComboBoxSelHwCurr = NewCombo(variant, "sComboBoxSelHwCurr", QStringLiteral("Аппаратная реализация"),
                                  {QStringLiteral("-5mA     0mA     +5mA"),
                                   QStringLiteral(" 4mA   12mA   +20mA")});
    sBitBtnSaveSelHwCurr = NewButton(variant, "sBitBtnSaveSelHwCurr", QStringLiteral("Запись"));
    variantRow->addWidget(sComboBoxSelHwCurr, 1);
    variantRow->addWidget(sBitBtnSaveSelHwCurr);
    top->addWidget(variant);
    // The selected index plus one becomes the mode word sent at the start of the current link, so
    // "Верхний предел" (index 0) writes 1 and "Нижний предел" writes 3. StopCurrentLink writes 0.
    sRadioGroupHwCurr = Named(new TRadioGroup(QStringLiteral("Пределы"),
                                              {QStringLiteral("Верхний предел"),
                                               QStringLiteral("Средний предел"),
                                               QStringLiteral("Нижний предел")},
                                              TSSetCurrent),
                              "sRadioGroupHwCurr", QStringLiteral("Пределы"));
    top->addWidget(sRadioGroupHwCurr);
    top->addStretch(1);
    current->addLayout(top);
    // This stretch pushes the current-output link panel to the bottom of the page.
    current->addStretch(1);
    current->addWidget(linkPanel(TSSetCurrent, "sBitBtnSetCurr", &sBitBtnSetCurr, "ApdStatusLight2",
                                 &ApdStatusLight2, "BitBtnSeveHwCurrInfo", &BitBtnSeveHwCurrInfo));

    On(BitBtnSetNet, &QPushButton::clicked, this, [this] { BitBtnSetNetClick(); });
    On(BitBtnSeveSetInfo, &QPushButton::clicked, this, [this] { BitBtnSeveSetInfoClick(); });
    On(sBitBtnSetCurr, &QPushButton::clicked, this, [this] { sBitBtnSetCurrClick(); });
    On(BitBtnSeveHwCurrInfo, &QPushButton::clicked, this, [this] { BitBtnSeveHwCurrInfoClick(); });
    On(sBitBtnSaveSelHwCurr, &QPushButton::clicked, this, [this] { sBitBtnSaveSelHwCurrClick(); });
    // Switching the main page control runs the start/stop handler of any open link, which closes
    // it.
    On(PageControlSetAllParam, &QTabWidget::currentChanged, this, [this] { PageControlSetAllParamChange(); });
}
