/*
 * Lets the user read, edit and write the connection scheme and the voltage and current transformer
 * ratios. A read goes through the calibration sequence. The scheme answer sets the selector and
 * the scheme flag and queues the ratio read, whose answer fills the four fields, recomputes the
 * nominal powers and stops the sequence. A save goes directly to the Modbus master: the scheme
 * write, then each ratio, then a store. Each step is sent only after the previous reply and a
 * TimerSaveMaxVal pause, and RatioSave tracks which step comes next.
 */
#include "pages/settings/calibration/SchemeGroup.h"

#include "pages/PageHost.h"
#include "pages/LineTarget.h"
#include "pages/Pages.h"
#include "port/Inquiry.h"
#include "device/RequestKinds.h"
#include "device/CalibrationSequence.h"
#include "pages/settings/calibration/MetrologyTab.h"
#include "device/SchemeValues.h"
#include "pages/InputChecks.h"
#include "widgets/Controls.h"
#include "platform/FormatFloat.h"
#include "widgets/Handlers.h"
#include "widgets/MessageBoxes.h"
#include "platform/TTimer.h"
#include "port/ModbusMaster.h"
#include "device/RegisterData.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QThread>
#include <QVBoxLayout>

namespace {
// One ratio of the save, in the order of the ratio fields: its status text and progress.
struct SaveStepDef {
    const char* text;
    int progress;
};
// Indexed by save.ratio(), the same index sendSaveStep uses on its fields array (primary U,
// secondary U, primary I, secondary I), so the two orders must match. Progress climbs from 20 to
// 80 over the ratios, then shows 99 during the store and 100 once stored.
const SaveStepDef kSteps[RatioSave::kRatios] = {
    {"  Запись значения напряжения трансформатора напряжения", 20},
    {"  Запись значения входного напряжения", 40},
    {"  Запись значения тока трансформатора тока", 60},
    {"  Запись значение входного тока", 80},
};

// Editable so a ratio outside the list can be typed; the text is set after the items, so it shows
// even when no item matches it.
QComboBox* editableCombo(QWidget* parent, const char* name, const QString& caption, const QStringList& items,
                         const QString& text) {
    QComboBox* c = NewCombo(parent, name, caption, items);
    c->setEditable(true);
    c->setCurrentText(text);
    return c;
}

} // namespace

SchemeGroup::SchemeGroup(PageHost& host, CalibrationSequence& sequence, QWidget* parent)
    : QGroupBox(parent), host(host), sequence(sequence) {
    Named(this, "GroupBoxNetSchKp");
    BuildLayout();
    // One timer serves every save step. SaveStepReplied enables it after a reply, and sendSaveStep
    // disables it on the timeout, so it fires once per step; SaveRunning reads its enabled state.
    TimerSaveMaxVal = new TTimer(this, RatioSave::kStepPauseMs);
    TimerSaveMaxVal->setObjectName(QStringLiteral("TimerSaveMaxVal"));
    On(TimerSaveMaxVal, &TTimer::timeout, this, [this] { sendSaveStep(); });
    On(ComboBoxSetSch, &QComboBox::activated, this, [this] { showVoltagesInGeneralFormat(); });
    On(BitBtnReadSchKp, &QPushButton::clicked, this, [this] { readScheme(); });
    On(BitBtnSaveSchKp, &QPushButton::clicked, this, [this] { saveScheme(); });
    // A refused read outside a link ends the read: the sequence itself stops sending it.
    sequence.setReceiver(kind::ReadRatios, [this](const ModbusReply& r) { RatiosRead(r.data()); });
    // The read is chained: readScheme sends the scheme request, SchemeRead queues the ratio read,
    // and RatiosRead stops the sequence once the ratios are shown.
    sequence.setReceiver(kind::ReadScheme, [this](const ModbusReply& r) { SchemeRead(r.data()); });
}

void SchemeGroup::BuildLayout() {
    // The scheme on the left, the two ratios one above the other, the buttons on the right.
    auto* grid = new QGridLayout(this);
    const QString schemeCaption = QStringLiteral("Схема подключения");
    QGroupBox* scheme = NewGroup(this, "sGroupBox19", schemeCaption);
    ComboBoxSetSch = NewCombo(scheme, "ComboBoxSetSch", schemeCaption, kSchemeItems);
    ComboBoxSetSch->setCurrentIndex(0);
    (new QVBoxLayout(scheme))->addWidget(ComboBoxSetSch);
    grid->addWidget(scheme, 0, 0, Qt::AlignTop);

    auto ratioGroup = [this](const char* name, const QString& caption, QComboBox* primary, QComboBox* secondary,
                             const QString& unit) {
        QGroupBox* g = NewGroup(this, name, caption);
        auto* r = new QHBoxLayout(g);
        // The combos were created with the whole group as parent; here they are moved into their
        // own ratio box.
        primary->setParent(g);
        secondary->setParent(g);
        primary->setMinimumWidth(80);
        secondary->setMinimumWidth(55);
        r->addWidget(primary, 1);
        r->addWidget(new QLabel(QStringLiteral("/"), g));
        r->addWidget(secondary, 1);
        r->addWidget(NewCaption(g, unit));
        // Both fields show a number only ("100" / "100"): their names and descriptions say
        // which is which.
        const QString which[2] = {QStringLiteral("первичное"), QStringLiteral("вторичное")};
        for (int k = 0; k < 2; ++k) {
            QComboBox* field = k ? secondary : primary;
            // The spoken name joins the caption, which field and the unit, e.g. the voltage
            // group's primary field gets caption + ", первичное, B" before SpokenText.
            field->setAccessibleName(SpokenText(caption + QStringLiteral(", ") + which[k] + unit));
            DescribeWhich(field, SpokenText(which[k] + unit));
        }
        return g;
    };
    const QString u = QStringLiteral("Коефф. преобразования напряжения");
    // The voltage list starts with an extra empty entry; FillVoltageList later replaces the items
    // with kPrimaryVoltages alone.
    ComboBoxMaxValU = editableCombo(this, "ComboBoxMaxValU", u, kPrimaryVoltages + QStringList{QString()}, "100");
    ComboBoxMaxValU_ = editableCombo(this, "ComboBoxMaxValU_", u, {"100"}, "100");
    grid->addWidget(ratioGroup("GroupBox39", u, ComboBoxMaxValU, ComboBoxMaxValU_, QStringLiteral(", B")), 0, 1);
    const QString i = QStringLiteral("Коефф. преобразования тока");
    ComboBoxMaxValI = editableCombo(this, "ComboBoxMaxValI", i,
                                    {"1", "5", "50", "60", "75", "100", "150", "200", "250", "300", "400", "500",
                                     "600", "750", "1000", "1500", "2000", "2500", "3000", "4000", "5000", "6000",
                                     "7500", "10000"},
                                    "5");
    ComboBoxMaxValI_ = editableCombo(this, "ComboBoxMaxValI_", i, {"1", "5"}, "5");
    grid->addWidget(ratioGroup("GroupBox54", i, ComboBoxMaxValI, ComboBoxMaxValI_, QStringLiteral(", A")), 1, 1);

    auto* buttons = new QVBoxLayout;
    BitBtnReadSchKp = NewButton(this, "BitBtnReadSchKp", QStringLiteral("&Прочитать  "));
    BitBtnSaveSchKp = NewButton(this, "BitBtnSaveSchKp", QStringLiteral("&Записать  "));
    sProgressBarSchKp = Named(new QProgressBar(this), "sProgressBarSchKp", QStringLiteral("Запись схемы и коэффициентов"));
    sProgressBarSchKp->setRange(0, 100);
    sProgressBarSchKp->setMaximumHeight(12);
    sProgressBarSchKp->setTextVisible(false);
    sProgressBarSchKp->hide();
    buttons->addWidget(BitBtnReadSchKp);
    buttons->addWidget(BitBtnSaveSchKp);
    buttons->addWidget(sProgressBarSchKp);
    buttons->addStretch(1);
    // The button column spans both ratio rows in column 2, and column 1 takes the spare width so
    // the ratio fields grow.
    grid->addLayout(buttons, 0, 2, 2, 1);
    grid->setColumnStretch(1, 1);
}

// Disabling the group box also disables its children. The two buttons are set as well so they
// follow "on" even if they were disabled directly.
void SchemeGroup::EnableSchemeGroup(bool on) {
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(BitBtnSaveSchKp),
                       static_cast<QWidget*>(BitBtnReadSchKp)})
        w->setEnabled(on);
}

// clear() would empty the field, so the text is saved and put back over the new list. After
// readScheme blanked it, it stays blank until the ratios arrive.
void SchemeGroup::FillVoltageList() {
    const QString text = ComboBoxMaxValU->currentText();
    ComboBoxMaxValU->clear();
    ComboBoxMaxValU->addItems(kPrimaryVoltages);
    ComboBoxMaxValU->setCurrentText(text);
}

// The raw maxValU and maxValI are kept for Nominals and the power computation, while the fields
// show the primary values through primaryU/primaryI and RatioText.
void SchemeGroup::ShowMaxValues(std::span<const uint8_t> data) {
    const TransformerRatios r = DecodeRatios(data);
    maxValU = r.maxValU;
    ComboBoxMaxValU->setCurrentText(RatioText(r.primaryU()));
    ComboBoxMaxValU_->setCurrentText(RatioText(r.secondaryU));
    maxValI = r.maxValI;
    ComboBoxMaxValI->setCurrentText(RatioText(r.primaryI()));
    ComboBoxMaxValI_->setCurrentText(RatioText(r.secondaryI));
    ComputeMaxPower();
}

void SchemeGroup::ComputeMaxPower() {
    // Uses threeWireScheme, the scheme last read or found by the link, not the selector, so
    // picking another scheme without reading leaves the nominal powers unchanged.
    const MaxPower p = ComputeMaxPowerValues(maxValU, maxValI, threeWireScheme != 0);
    maxValP = p.perPhase;
    maxValPSum = p.sum;
}

void SchemeGroup::showVoltagesInGeneralFormat() {
    // The general format: up to 15 significant digits, no trailing zeros.
    for (QComboBox* c : {ComboBoxMaxValU, ComboBoxMaxValU_})
        c->setCurrentText(FloatToStr(StrToFloat(c->currentText())));
    // Emitted after the reformat, so the metrology tab's ApplyScheme snaps text that is already in
    // the general format.
    emit schemeChosen();
}

void SchemeGroup::readScheme() {
    ComboBoxMaxValU->setCurrentText(QString());
    ComboBoxMaxValU_->setCurrentText(QString());
    sequence.sendNow(Prepared(kind::ReadScheme));
}

void SchemeGroup::SchemeRead(std::span<const uint8_t> data) {
    const bool threeWire = IsThreeWire(RegisterWord(data, 0));
    // Index 0 stands for three-wire here, in ShowLinkScheme and in ThreeWireSelected.
    ComboBoxSetSch->setCurrentIndex(threeWire ? 0 : 1);
    threeWireScheme = threeWire ? 1 : 0;
    FillVoltageList();
    sequence.queue(Prepared(kind::ReadRatios));
    sequence.start();
}

void SchemeGroup::RatiosRead(std::span<const uint8_t> data) {
    ShowMaxValues(data);
    // Both answers are in, so the one-off read stops the sequence instead of polling on.
    sequence.stop();
}

void SchemeGroup::saveScheme() {
    sProgressBarSchKp->setValue(0);
    sProgressBarSchKp->show();
    host.ShowStatusMessage(QStringLiteral("  Запись схемы подключения"));
    const int address = host.Target().DeviceAddress();
    if (!ControlInfoCombo(ComboBoxSetSch)) return;
    // Written in the coding the scheme is read in (0 four-wire, 1 three-wire), so that what
    // is written reads back as the same scheme.
    save.start(uint16_t(address), ComboBoxSetSch->currentIndex() == 0 ? 1 : 0);
    // The scheme write's reply enters the same SaveStepReplied loop as the ratio and store steps.
    host.Master().SendInquiryWrite06(save.request(), [this](const ModbusReply& r) { SaveStepReplied(r); });
}

void SchemeGroup::SaveStepReplied(const ModbusReply& r) {
    // A step refused or not answered ends the save where it stands.
    if (r.abandoned()) return;
    // take advances RatioSave from the reply. "refused" is true only for a Modbus exception
    // answer; MetrologyTab then enables the scheme group again and hides the lamp.
    if (save.take(r) == RatioSave::Step::Failed) {
        emit saveFailed(r.status == ReplyStatus::Exception);
        return;
    }
    if (save.step() == RatioSave::Step::Done) return RatiosStored();
    // The next step is sent from the timer's timeout, not from here, which gives the device
    // kStepPauseMs between writes.
    TimerSaveMaxVal->setEnabled(true);
}

void SchemeGroup::sendSaveStep() {
    // Disabled first, so the timer fires once per step and SaveRunning reads false while this
    // request awaits its reply.
    TimerSaveMaxVal->setEnabled(false);
    const auto replied = [this](const ModbusReply& r) { SaveStepReplied(r); };
    if (save.step() == RatioSave::Step::Ratio) {
        const SaveStepDef& s = kSteps[save.ratio()];
        host.ShowStatusMessage(QString::fromUtf8(s.text));
        sProgressBarSchKp->setValue(s.progress);
        // Some ratios get an extra blocking pause from kRatioPauseMs; a zero entry skips it.
        if (const int pause = RatioSave::kRatioPauseMs[save.ratio()]) QThread::msleep(pause);
        const QComboBox* fields[RatioSave::kRatios] = {ComboBoxMaxValU, ComboBoxMaxValU_,
                                                       ComboBoxMaxValI, ComboBoxMaxValI_};
        // The value comes from the field's text at the moment this step is sent.
        const float value = float(StrToFloat(fields[save.ratio()]->currentText()));
        host.Master().SendInquiryWrite16Long(save.request(value), replied);
    } else if (save.step() == RatioSave::Step::Store) {
        // The bar stays at 99 until the store is acknowledged and RatiosStored sets 100.
        sProgressBarSchKp->setValue(99);
        TInquiry q = save.request();
        q.Address = uint16_t(host.Target().DeviceAddress());
        host.Master().SendInquiryWrite06(q, replied);
    }
}

void SchemeGroup::RatiosStored() {
    TimerSaveMaxVal->setEnabled(false);
    sProgressBarSchKp->setValue(100);
    // Blocks 100 ms with the bar full before it is hidden.
    QThread::msleep(100);
    EnableSchemeGroup(true);
    sProgressBarSchKp->hide();
    ShowInformation(QStringLiteral("Информация записана "));
}

void SchemeGroup::HideSaveProgress() { sProgressBarSchKp->hide(); }

NominalBases SchemeGroup::Nominals() const {
    // The bases as last read, with the scheme flag turned to a bool: 1 gives three-wire, 0
    // four-wire.
    return {maxValU, maxValI, maxValP, maxValPSum, threeWireScheme != 0};
}

void SchemeGroup::ShowLinkScheme(bool fourWire) {
    ComboBoxSetSch->setCurrentIndex(fourWire ? 1 : 0);
    threeWireScheme = fourWire ? 0 : 1;
}

bool SchemeGroup::ThreeWireSelected() const {
    return ComboBoxSetSch->currentIndex() == 0;
}

void SchemeGroup::SnapVoltages() {
    const float u = float(StrToFloat(ComboBoxMaxValU->currentText()));
    const float u2 = float(StrToFloat(ComboBoxMaxValU_->currentText()));
    ComboBoxMaxValU->setCurrentText(SnapNominal(u));
    ComboBoxMaxValU_->setCurrentText(SnapNominal(u2));
}

bool SchemeGroup::SaveRunning() const {
    // True only between a step's reply and the timeout that sends the next step, not while a
    // request awaits its reply.
    return TimerSaveMaxVal->enabled();
}
