// The calibration sub-tabs of the metrology tab: the large readings with their nominal
// check, the "Ввод" buttons and the value-entry dialog (reference writes, kind 13), and the
// power steps (kind 37), each queued for the calibration sequence.
#include "platform/FloatBits.h"
#include "device/RequestKinds.h"
#include "device/CalibrationSequence.h"
#include "pages/settings/calibration/MetrologyTab.h"
#include "pages/settings/calibration/SchemeGroup.h"
#include "pages/settings/calibration/ValueEntryDialog.h"
#include "widgets/Controls.h"
#include "platform/FormatFloat.h"
#include "widgets/Handlers.h"
#include "widgets/TUpDown.h"
#include "device/RegisterData.h"
#include "device/Registers.h"

#include "pages/PageHost.h"
#include "pages/LineTarget.h"
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// The reciprocal of 1.3; every reference value written by a "Ввод" button is the nominal maximum
// times this factor.
constexpr long double kInverse13 = 0.7692307692307692L;
// Phase references also divide by √3. For example, MaxValU 100 gives 100 × 0.57735 × 0.76923 ≈
// 44.41, while Uab and Ubc get 76.92.
constexpr long double kInverseRoot3Buttons = 0.5773502050459253L; // 1 / 1.732051

// The power steps: name, step code, four-wire sub-tab.
struct StepDef {
    const char* name;
    int code;
};
// The position here is the index in powerSteps. The code is the word sent: code % 3 is the phase
// (0 A, 1 B, 2 C), and names ending in 0 carry codes 0..2, those ending in 1 codes 3..5. Entries
// 6..9 are the three-wire steps and reuse codes 0, 3, 2 and 5.
const StepDef kSteps[10] = {{"UpDownPa0", 0}, {"UpDownPb0", 1}, {"UpDownPc0", 2}, {"UpDownPa1", 3},
                            {"UpDownPb1", 4}, {"UpDownPc1", 5}, {"UpDownPsa0", 0}, {"UpDownPsa1", 3},
                            {"UpDownPsc0", 2}, {"UpDownPsc1", 5}};

// A black, lime-text reading at least 110 px wide, right-aligned.
QLabel* bigReading(QWidget* parent, const char* name) {
    QLabel* l = NewValueLabel(parent, name, QStringLiteral("0.0"));
    // A reading that takes the focus shows it by its border.
    l->setStyleSheet(QStringLiteral("QLabel { background: black; color: lime; font-size: 13pt; padding: 0px 2px;"
                                    " border: 2px solid black; }"
                                    " QLabel:focus { border-color: palette(highlight); }"));
    l->setMinimumWidth(110);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}
} // namespace

// row indexes CalibChannels. The reading's Tag is the channel number, which CheckReading,
// SendInfoToForm2 and EnterReferenceValue use to find its definition again. The dialog hook,
// deviation label and "Ввод" button exist only where the definition names them.
QWidget* MetrologyTab::BuildReadingRow(QWidget* parent, int row) {
    const CalibChannelDef& c = CalibChannels[size_t(row)];
    auto* w = new QWidget(parent);
    auto* r = new QHBoxLayout(w);
    r->setContentsMargins(0, 0, 0, 0);
    QLabel* reading = bigReading(w, c.reading);
    r->addWidget(NewCaption(w, QString::fromLatin1(c.caption), reading));
    reading->setProperty("Tag", c.channel);
    readings[size_t(row)] = reading;
    r->addWidget(reading, 1);
    if (c.dialog) {
        // The value-entry dialog opens by a double click, or by Enter on the focused reading.
        reading->setFocusPolicy(Qt::StrongFocus);
        reading->setToolTip(QStringLiteral("Ввести значение %1: Enter или двойной щелчок").arg(ReadingCaption(c)));
        reading->installEventFilter(this);
    }
    if (c.deviation) {
        deviationLabels[size_t(row)] = NewValueLabel(w, c.deviation);
        deviationLabels[size_t(row)]->hide(); // computed, never shown
    }
    if (c.button) {
        QPushButton* b = NewButton(w, c.button, QStringLiteral("Ввод"));
        // Only the part of the caption before the first comma names the button.
        NameWhich(b, ReadingCaption(c).section(u',', 0, 0)); // "Ввод: Ua"
        enterButtons[size_t(row)] = b;
        r->addWidget(b);
    }
    return w;
}

void MetrologyTab::BuildSubTabs() {
    auto group = [](QWidget* parent, const QString& caption) {
        auto* g = new QGroupBox(caption, parent);
        new QVBoxLayout(g);
        return g;
    };
    // Each reading row goes into the group's own vertical layout.
    auto add = [this](QGroupBox* g, int row) { g->layout()->addWidget(BuildReadingRow(g, row)); };
    // Four-wire: voltages, currents, active powers with units and steps.
    auto* four = new QGridLayout(fourWireSheet);
    QGroupBox* u4 = group(fourWireSheet, QStringLiteral("Напряжение"));
    QGroupBox* i4 = group(fourWireSheet, QStringLiteral("Ток"));
    auto* p4 = new QGroupBox(QStringLiteral("Мощность активная"), fourWireSheet);
    auto* p4grid = new QGridLayout(p4); // two columns: Pa, Pb | Pc, P
    p4grid->setVerticalSpacing(2);
    for (int row : {0, 1, 2}) add(u4, row);
    for (int row : {3, 4, 5}) add(i4, row);
    four->addWidget(u4, 0, 0);
    four->addWidget(i4, 0, 1);
    four->addWidget(p4, 1, 0, 1, 2);
    const char* units[4] = {"StaticTextPa_", "StaticTextPb_", "StaticTextPc_", "StaticTextP_"};
    for (int k = 0; k < 4; ++k) {
        auto* line = new QWidget(p4);
        auto* r = new QHBoxLayout(line);
        r->setContentsMargins(0, 0, 0, 0);
        // Rows 12 to 15 are the active powers Pa, Pb, Pc and P, each followed by its unit label.
        r->addWidget(BuildReadingRow(line, 12 + k), 1);
        powerUnits[size_t(k)] = NewValueLabel(line, units[k], QStringLiteral(" W"));
        r->addWidget(powerUnits[size_t(k)]);
        if (k < 3) {
            for (int s : {k + 3, k}) { // the wider pair on the left, the narrow one at the edge
                powerSteps[size_t(s)] = Named(new TUpDown(line), kSteps[s].name);
                r->addWidget(powerSteps[size_t(s)]);
            }
        }
        // k % 2 and k / 2 place Pa at (0,0), Pb at (1,0), Pc at (0,1) and P at (1,1).
        p4grid->addWidget(line, k % 2, k / 2);
    }
    // Three-wire: line voltages, currents, P and Q with the steps of phases A and C.
    auto* three = new QGridLayout(threeWireSheet);
    QGroupBox* u3 = group(threeWireSheet, QStringLiteral("Напряжение линейное"));
    QGroupBox* i3 = group(threeWireSheet, QStringLiteral("Ток"));
    QGroupBox* p3 = group(threeWireSheet, QStringLiteral("Мощность"));
    for (int row : {6, 7, 8}) add(u3, row);
    for (int row : {9, 10, 11}) add(i3, row);
    three->addWidget(u3, 0, 0);
    three->addWidget(i3, 0, 1);
    three->addWidget(p3, 1, 0, 1, 2);
    auto* pq = new QGridLayout;
    StaticTextPs = bigReading(p3, "StaticTextPs");
    StaticTextQs = bigReading(p3, "StaticTextQs");
    pq->addWidget(NewCaption(p3, QStringLiteral("P ="), StaticTextPs), 0, 0);
    pq->addWidget(StaticTextPs, 0, 1);
    pq->addWidget(NewCaption(p3, QStringLiteral("Q ="), StaticTextQs), 1, 0);
    pq->addWidget(StaticTextQs, 1, 1);
    // Phase A takes steps 7 and 6 (codes 3, 0), phase C steps 9 and 8 (codes 5, 2), wider pair
    // first.
    const std::pair<const char*, std::array<int, 2>> phases[2] = {{"фаза A", {7, 6}}, {"фаза C", {9, 8}}};
    for (int k = 0; k < 2; ++k) {
        auto* r = new QHBoxLayout;
        r->addWidget(new QLabel(QString::fromUtf8(phases[k].first), p3));
        for (int s : phases[k].second) {
            powerSteps[size_t(s)] = Named(new TUpDown(p3), kSteps[s].name);
            r->addWidget(powerSteps[size_t(s)]);
        }
        pq->addLayout(r, k, 2);
    }
    static_cast<QVBoxLayout*>(p3->layout())->addLayout(pq);

    // Runs after both sheets have created all ten steps; the Tag is the code PowerStep sends.
    for (size_t s = 0; s < powerSteps.size(); ++s) {
        TUpDown* step = powerSteps[s];
        step->setProperty("Tag", kSteps[s].code);
        // "Мощность фазы A, пара 1": the phase of the code and the pair the name ends in.
        step->setCaption(QStringLiteral("Мощность фазы %1, пара %2")
                             .arg(QChar(u'A' + kSteps[s].code % 3))
                             .arg(QLatin1String(kSteps[s].name).right(1)));
        On(step, &TUpDown::clicked, this, [this, step](bool up) {
            PowerStep(up ? reg::PowerStepUp : reg::PowerStepDown, step);
        });
    }
    // Rows without a button have a null slot. The button name picks the write: Button3U* writes a
    // phase voltage, Button2Uan Uab, Button2Ubn Ubc, and any other name a current.
    for (size_t row = 0; row < enterButtons.size(); ++row) {
        QPushButton* b = enterButtons[row];
        if (!b) continue;
        const QString name = b->objectName();
        if (name.startsWith(QLatin1String("Button3U"))) On(b, &QPushButton::clicked, this, [this, b] { writePhaseVoltageReference(b); });
        else if (name == QLatin1String("Button2Uan")) On(b, &QPushButton::clicked, this, [this] { writeUabReference(); });
        else if (name == QLatin1String("Button2Ubn")) On(b, &QPushButton::clicked, this, [this] { writeUbcReference(); });
        else On(b, &QPushButton::clicked, this, [this, b] { writeCurrentReference(b); });
    }
}

// A double click opens the dialog but still passes the event on. Return or Enter with no modifier
// besides the keypad opens it and consumes the key.
bool MetrologyTab::eventFilter(QObject* watched, QEvent* event) {
    auto* reading = qobject_cast<QLabel*>(watched);
    if (reading && event->type() == QEvent::MouseButtonDblClick) RunGuarded([&] { SendInfoToForm2(reading); });
    if (reading && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & ~Qt::KeypadModifier)) {
            RunGuarded([&] { SendInfoToForm2(reading); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// An unknown channel's value is returned untouched. A zero nominal gives 0 and leaves the
// deviation and button as they are. Otherwise the deviation is 100·x/nominal − 100: with nominal
// 100 and x 98.5 the label reads -1.50%.
float MetrologyTab::CheckReading(int channel, float x) {
    const CalibChannelDef* c = CalibChannelOf(channel);
    if (!c) return x;
    x = ZeroBand(x);
    const float nominal = NominalValue(c->nominal, GroupBoxNetSchKp->Nominals());
    if (nominal == 0) return 0;
    const float deviation = float(100.0f * x / nominal - 100.0f);
    const size_t row = size_t(c - CalibChannels.data());
    if (QLabel* l = deviationLabels[row])
        l->setText(FormatFloat(QStringLiteral("0.00"), deviation) + u'%');
    // A reference is taken only while the applied signal exceeds 60 % of the nominal; while
    // a write waits in the queue the buttons stay locked, and are judged after it.
    if (QPushButton* b = enterButtons[row]; b && !sequence.calibWritePending())
        b->setEnabled(ReferenceAllowed(x, nominal));
    return x;
}

// Register j is read as a float. Currents 3..5 also fill channels 29..31. Powers 9..11 go to
// readings 12..14 with their unit, and total power 21 goes to reading 15 and to P =. Q (22) is
// shown without the nominal check.
void MetrologyTab::DecodeCalibValues(std::span<const uint8_t> data) {
    bool noInfo = false;
    auto value = [&](int j) { return RegisterFloat(data, j, noInfo); };
    auto show = [&](int channel, float v) {
        readings[size_t(CalibChannelOf(channel) - CalibChannels.data())]->setText(
            FormatReading(CheckReading(channel, v)));
    };
    for (int j : {0, 1, 2}) show(j, value(j));
    for (int j : {3, 4, 5}) {
        show(j, value(j));
        show(26 + j, value(j));
    }
    for (int j : {6, 7, 8}) show(j, value(j));
    for (int j : {9, 10, 11}) {
        const float s = CheckReading(j, value(j));
        powerUnits[size_t(j - 9)]->setText(PowerUnit(s));
        readings[size_t(j + 3)]->setText(FormatReading(s));
    }
    const float s = CheckReading(21, value(21));
    powerUnits[3]->setText(PowerUnit(s));
    readings[15]->setText(FormatReading(s));
    StaticTextPs->setText(FormatReading(CheckReading(21, value(21))));
    StaticTextQs->setText(FormatReading(value(22)));
}

// Locks or unlocks all ten steps and every "Ввод" button together.
void MetrologyTab::EnableCalibControls(bool on) {
    for (TUpDown* s : powerSteps)
        s->setEnabled(on);
    for (QPushButton* b : enterButtons)
        if (b) b->setEnabled(on);
}

// The controls stay locked until ReferenceAccepted; the next poll then lets CheckReading judge
// each button again.
void MetrologyTab::QueueReference(int r, float value) {
    TInquiry q = Prepared(kind::CalibReference);
    q.StartRegister = uint16_t(r);
    q.LongValue = FloatBits(value);
    sequence.queueWrite(q);
    EnableCalibControls(false);
}

void MetrologyTab::writePhaseVoltageReference(QPushButton* button) {
    // Index 8 is the phase letter ("Button3Uan" → 'a' → 0), so the three phase voltages land at
    // References + 0, 4 and 8.
    const int phase = button->objectName().at(8).unicode() - u'a'; // Button3Uan, Ubn, Ucn
    QueueReference(reg::References + 4 * phase,
                   float(GroupBoxNetSchKp->MaxValU() * kInverseRoot3Buttons * kInverse13));
}

void MetrologyTab::writeCurrentReference(QPushButton* button) {
    const int phase = button->objectName().at(8).unicode() - u'a'; // Button3Ian ... Button2Icn
    // Currents start 24 registers on: "Button2Icn" has 'c' at index 8, which gives References +
    // 32.
    QueueReference(reg::References + 24 + 4 * phase,
                   float(GroupBoxNetSchKp->MaxValI() * kInverse13));
}

void MetrologyTab::writeUabReference() {
    // Line voltages take the nominal maximum without the √3 factor.
    QueueReference(reg::References + 12, float(GroupBoxNetSchKp->MaxValU() * kInverse13));
}

void MetrologyTab::writeUbcReference() {
    QueueReference(reg::References + 16, float(GroupBoxNetSchKp->MaxValU() * kInverse13));
}

// Unlocks the controls, then polls, so CheckReading narrows them again on fresh readings.
void MetrologyTab::ReferenceAccepted() {
    EnableCalibControls(true);
    sequence.queuePoll(); // the write is no longer pending
}

// The word is the step's code from kSteps; the controls stay locked until the write is answered.
void MetrologyTab::PowerStep(uint16_t r, TUpDown* spin) {
    TInquiry q = Prepared(kind::CalibrationStore);
    q.Address = uint16_t(host.Target().DeviceAddress());
    q.StartRegister = r;
    q.WordValue = uint16_t(spin->property("Tag").toInt());
    sequence.queueWrite(q);
    EnableCalibControls(false);
}

// Without a dialog, or for a reading whose definition has no dialog, nothing happens. The reading
// is remembered for EnterReferenceValue. The main window is disabled so only the dialog takes
// input, and the dialog is placed at the definition's offset from the window.
void MetrologyTab::SendInfoToForm2(QLabel* reading) {
    if (!entryDialog) return;
    const CalibChannelDef* c = CalibChannelOf(reading->property("Tag").toInt());
    if (!c || !c->dialog) return;
    editedReading = reading;
    entryDialog->Attach(
        window(), ReadingCaption(*c), [reading] { return reading->text(); },
        [this](float v) { EnterReferenceValue(v); });
    entryDialog->move(window()->x() + c->dialogLeft, window()->y() + c->dialogTop);
    entryDialog->show();
    window()->setEnabled(false);
    entryDialog->setEnabled(true);
    entryDialog->activateWindow();
}

// The entered value goes to the reading's reference register; a definition with reference 0 sends
// nothing.
void MetrologyTab::EnterReferenceValue(float value) {
    if (!editedReading) return;
    const CalibChannelDef* c = CalibChannelOf(editedReading->property("Tag").toInt());
    if (c && c->reference) QueueReference(c->reference, value);
}
