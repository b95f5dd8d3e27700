// The adjustment of the current outputs during their link: the output groups, the limit,
// the steps of three sizes and the measured values (kinds 32, 33, 14 through the sequence).
#include "pages/settings/calibration/CurrentOutputsTab.h"
#include "platform/FloatBits.h"

#include "pages/PageHost.h"
#include "pages/LineTarget.h"
#include "device/RequestKinds.h"
#include "device/CalibrationSequence.h"
#include "widgets/Controls.h"
#include "widgets/Handlers.h"
#include "widgets/MessageBoxes.h"
#include "widgets/TDecimalSpinEdit.h"
#include "widgets/TRadioGroup.h"
#include "widgets/TUpDown.h"
#include "device/Registers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Positions of sRadioGroupHwCurr's items ("Верхний", "Средний", "Нижний" предел). They index the
// columns of kPresets and decide in ApplyLimit which controls are enabled.
enum Limit { Upper = 0, Middle = 1, Lower = 2 };

// The expected current of each limit, mA: variant 0 (-5..+5 mA), any other (4..20 mA).
constexpr double kPresets[2][3] = {{5.0, 0.0, -5.0}, {20.0, 12.0, 4.0}};
// Object names by output: index n-1, so output 1 is "sGroupBox10", output 2 "sGroupBox9" and
// output 3 "sGroupBox11".
const char* const kGroupNames[3] = {"sGroupBox10", "sGroupBox9", "sGroupBox11"};

// Reads the "Tag" property set at build time; a widget without one gives 0 through
// QVariant::toInt.
int tagOf(const QObject* o) { return o->property("Tag").toInt(); }
} // namespace

// Expects n from 1 to 3, because index n-1 picks the group name and the array slots. Each widget's
// Tag is that zero-based index, which the step and "Ввод" handlers read back.
QWidget* CurrentOutputsTab::BuildOutputGroup(int n) {
    const size_t i = size_t(n - 1);
    auto* group = NewGroup(this, kGroupNames[i], QStringLiteral("Токовый выход %1").arg(n));
    auto* column = new QVBoxLayout(group);
    const QString measured = QStringLiteral("Измеренное значение");
    auto* valueGroup = new QGroupBox(measured, group);
    auto* valueRow = new QHBoxLayout(valueGroup);
    auto* spin = Named(new TDecimalSpinEdit(valueGroup), qPrintable(QStringLiteral("sDecimalSpinEditCurr%1").arg(n)),
                       measured);
    spin->setDecimals(3);
    spin->setSingleStep(0.001);
    // Measured current in mA with 0.001 resolution, limited to ±100.
    spin->setRange(-100.0, 100.0);
    spin->setValue(0.0);
    auto* enter = NewButton(valueGroup, qPrintable(QStringLiteral("sBitBtnEnterCurr%1").arg(n)), QStringLiteral("Ввод"));
    NameWhich(enter, QStringLiteral("токовый выход %1").arg(n));
    spin->setAccessibleName(QStringLiteral("%1, токовый выход %2").arg(measured).arg(n));
    // The zero-based output index tells writeReference which field to read and which register
    // block to write.
    enter->setProperty("Tag", n - 1);
    valueRow->addWidget(spin, 1);
    valueRow->addWidget(enter);
    column->addWidget(valueGroup);
    sDecimalSpinEditCurr[i] = spin;
    sBitBtnEnterCurr[i] = enter;
    On(enter, &QPushButton::clicked, this, [this, enter] { writeReference(enter); });

    auto* steps = new QHBoxLayout;
    struct StepDef {
        const char* name;
        const char* caption;
        // A member pointer to one of the three step arrays, so a single loop fills sUpDownSFast,
        // sUpDownFast and sUpDownCurr.
        std::array<TUpDown*, 3> CurrentOutputsTab::*list;
        void (CurrentOutputsTab::*handler)(TUpDown*, bool);
    };
    // Each size differs only in the offset its handler adds in CurrentStep: x 100 adds 20, x 10
    // adds 10, and x 1 adds 0 or 3.
    const StepDef defs[3] = {
        {"sUpDownSFast%1", "x 100", &CurrentOutputsTab::sUpDownSFast, &CurrentOutputsTab::stepByHundred},
        {"sUpDownFast%1", "x 10", &CurrentOutputsTab::sUpDownFast, &CurrentOutputsTab::stepByTen},
        {"sUpDownCurr%1", "x 1", &CurrentOutputsTab::sUpDownCurr, &CurrentOutputsTab::stepByOne},
    };
    for (const StepDef& d : defs) {
        auto* upDown = Named(new TUpDown(group), qPrintable(QString::fromLatin1(d.name).arg(n)),
                             QString::fromLatin1(d.caption));
        // CurrentStep adds this tag to the handler's offset. For example, output 2 (tag 1) on x 10
        // writes 1 + 10 = 11.
        upDown->setProperty("Tag", n - 1);
        upDown->setCaption(QStringLiteral("Токовый выход %1, %2").arg(n).arg(QLatin1String(d.caption)));
        (this->*d.list)[i] = upDown;
        steps->addWidget(upDown);
        steps->addWidget(NewCaption(group, QString::fromLatin1(d.caption), upDown));
        // The handler pointer is copied into the lambda; the bool tells which half of the up-down
        // was pressed.
        On(upDown, &TUpDown::clicked, this, [this, upDown, h = d.handler](bool up) { (this->*h)(upDown, up); });
    }
    steps->addStretch(1);
    column->addLayout(steps);
    return group;
}

// The variant selection and the adjustment controls are exclusive. "On" enables the fields, the
// "Ввод" buttons and the x 1 steps, then ApplyLimit narrows them. "Off" also disables the x 10 and
// x 100 steps, which the loop does not touch.
void CurrentOutputsTab::EnableCurrentControls(bool on) {
    sComboBoxSelHwCurr->setEnabled(!on);
    sBitBtnSaveSelHwCurr->setEnabled(!on);
    for (size_t i = 0; i < 3; ++i)
        for (QWidget* w : {static_cast<QWidget*>(sDecimalSpinEditCurr[i]), static_cast<QWidget*>(sBitBtnEnterCurr[i]),
                           static_cast<QWidget*>(sUpDownCurr[i])})
            w->setEnabled(on);
    sRadioGroupHwCurr->setEnabled(on);
    BitBtnSeveHwCurrInfo->setEnabled(on);
    // ApplyLimit overrides what the loop just enabled, so the selected limit decides the final
    // state.
    if (on) {
        ApplyLimit();
    } else {
        for (size_t i = 0; i < 3; ++i)
            for (TUpDown* u : {sUpDownFast[i], sUpDownSFast[i]}) u->setEnabled(false);
    }
}

void CurrentOutputsTab::ApplyLimit() {
    // Upper: field, "Ввод" and x 1 are enabled. Middle: x 1, x 10 and x 100 are enabled. Lower:
    // nothing is enabled.
    const int limit = sRadioGroupHwCurr->itemIndex();
    for (size_t i = 0; i < 3; ++i) {
        sUpDownCurr[i]->setEnabled(limit != Lower);
        for (TUpDown* u : {sUpDownFast[i], sUpDownSFast[i]}) u->setEnabled(limit == Middle);
        sDecimalSpinEditCurr[i]->setEnabled(limit == Upper);
        sBitBtnEnterCurr[i]->setEnabled(limit == Upper);
    }
}

// Row 0 for variant 0 and row 1 for any other variant; the column is the limit. For example,
// variant 1 at Middle puts 12.0 mA in all three fields. With no limit selected, the fields are
// left as they are.
void CurrentOutputsTab::PresetCurrentValues(int variant) {
    const int limit = sRadioGroupHwCurr->itemIndex();
    if (limit < 0 || limit > 2) return;
    // Shown in the field's own format, as any other value of it.
    const double value = kPresets[variant == 0 ? 0 : 1][limit];
    for (TDecimalSpinEdit* s : sDecimalSpinEditCurr) s->setValue(value);
}

void CurrentOutputsTab::writeLimit() {
    if (sequence.linkState(Link::CurrentOutputs) != LinkState::Open) return; // the limit is written only during the link
    TInquiry q = Prepared(kind::CurrentLimit);
    q.Address = uint16_t(host.Target().DeviceAddress());
    // The limit is sent one-based: Upper 1, Middle 2, Lower 3.
    q.WordValue = uint16_t(sRadioGroupHwCurr->itemIndex() + 1);
    sequence.queue(q);
    // The controls follow the new limit at once, without waiting for the answer of kind 32.
    ApplyLimit();
}

// Runs on the answer of kind 32. It refreshes the fields for the combo's variant, then lets the
// sequence poll after this answer.
void CurrentOutputsTab::LimitWritten() {
    PresetCurrentValues(sComboBoxSelHwCurr->currentIndex());
    sequence.queuePollAfterAnswer();
}

void CurrentOutputsTab::CurrentStep(uint16_t r, TUpDown* upDown, int offset) {
    TInquiry q = Prepared(kind::CurrentWrite);
    q.Address = uint16_t(host.Target().DeviceAddress());
    q.StartRegister = r;
    // For example, output 3 (tag 2) stepped by x 1 at Upper writes 2 + 3 = 5; the same step at
    // Middle writes 2.
    q.WordValue = uint16_t(tagOf(upDown) + offset);
    upDown->setPosition(50);
    sequence.queue(q);
}

// The offset is 0 at Middle and 3 otherwise. At Lower the x 1 steps are disabled by ApplyLimit.
void CurrentOutputsTab::stepByOne(TUpDown* upDown, bool upHalf) {
    CurrentStep(upHalf ? reg::CurrentStepUp : reg::CurrentStepDown, upDown,
                sRadioGroupHwCurr->itemIndex() == Middle ? 0 : 3);
}

// Only at Middle, where ApplyLimit also enables these steps; at other limits a click sends
// nothing.
void CurrentOutputsTab::stepByTen(TUpDown* upDown, bool upHalf) {
    if (sRadioGroupHwCurr->itemIndex() == Middle)
        CurrentStep(upHalf ? reg::CurrentStepUp : reg::CurrentStepDown, upDown, 10);
}

// Offset 20, not 100: the word sent is a code, not an amount.
void CurrentOutputsTab::stepByHundred(TUpDown* upDown, bool upHalf) {
    if (sRadioGroupHwCurr->itemIndex() == Middle)
        CurrentStep(upHalf ? reg::CurrentStepUp : reg::CurrentStepDown, upDown, 20);
}

void CurrentOutputsTab::writeReference(QPushButton* button) {
    const int n = tagOf(button);
    // n is the button's Tag, 0..2, so it indexes the three fields directly.
    QDoubleSpinBox* field = sDecimalSpinEditCurr[size_t(n)];
    // An empty field has no value to send: refuse like the other writes.
    if (field->cleanText().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Информация не задана"));
        return;
    }
    const float value = float(field->value());
    TInquiry q = Prepared(kind::CurrentReference);
    // Each output and limit has its own 4-register slot. For example, output 2 (n = 1) at Middle
    // (1) writes at OutputCurrents + 4 * (1 + 3) = OutputCurrents + 16.
    q.StartRegister = uint16_t(reg::OutputCurrents + 4 * (n + 3 * sRadioGroupHwCurr->itemIndex()));
    q.LongValue = FloatBits(value);
    sequence.queue(q);
}

// Runs on the answer of kind 14 and lets the sequence poll after it.
void CurrentOutputsTab::ReferenceWritten() { sequence.queuePollAfterAnswer(); }
