/*
 * Builds the "Внешние устройства" page with two tabs: three indicator rows (a parameter combo with
 * upper and lower setpoint edits) plus the connection scheme, and six current converter
 * selections. Read and Write send one indicator frame through the host's ModbusMaster from the
 * shared `frame` buffer; the read answer fills the rows and the scheme, and the write answer only
 * re-checks the Save button. Every frameReceived or timedOut re-enables Read and re-runs the
 * three-wire blanking of each row. The setpoint edits are checked as they are typed, against the
 * text saved on focus-in, and limited when the focus leaves them. `takingAnswer` keeps a scheme
 * set from an answer from resetting the setpoints.
 */
#include "pages/extdev/ExtDevPage.h"

#include "pages/PageHost.h"
#include "pages/Pages.h"
#include "device/RequestKinds.h"
#include "device/IndicatorParams.h"
#include "pages/InputChecks.h"
#include "widgets/Controls.h"
#include "platform/Conversions.h"
#include "platform/FormatFloat.h"
#include "widgets/Handlers.h"
#include "widgets/MessageBoxes.h"
#include "widgets/TRadioGroup.h"
#include "port/MbtcpLink.h"
#include "port/ModbusMaster.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// The parameter index each indicator row starts with, in row order.
constexpr int kStartSelection[kIndicatorRows] = {0, 3, 9};

// Whole percent as text, for the group defaults and limits written into the setpoint edits.
QString whole(int percent) { return QString::number(percent); }

// A text the user may still be typing towards a number: a sign alone.
bool signAlone(const QString& text) { return text == u"-" || text == u"+"; }
} // namespace

// The tabs are built before AddButtons. Their handlers only reach BitBtnSave once the user acts,
// by which time the buttons exist.
ExtDevPage::ExtDevPage(PageHost& host) : host(host) {
    Named(this, "TS_ExtDev", QStringLiteral("Внешние устройства"));
    deviceTabs = Named(new QTabWidget(this), "PageControl3", QStringLiteral("Внешние устройства"));
    TSInd = BuildIndicatorTab();
    TSAmp = BuildConverterTab();
    deviceTabs->addTab(TSInd, QStringLiteral("Индикатор"));
    deviceTabs->addTab(TSAmp, QStringLiteral("Токовый преобразователь"));
    // The tab widget takes stretch 1 in the layout the host gives the page, so it takes the space
    // left under the host's own part.
    host.LayOutPage(this, 2, nullptr)->addWidget(deviceTabs, 1);
    AddButtons();

    // Both a received frame and a timeout hand the buttons back, so Read is enabled again whether
    // or not the indicator answered.
    ModbusMaster* m = &host.Master();
    On(m, &ModbusMaster::frameReceived, this, [this] { GiveButtonsBack(); });
    On(m, &ModbusMaster::timedOut, this, [this] { GiveButtonsBack(); });
}

void ExtDevPage::AddButtons() {
    // The buttons sit in the page's "Связь" group, under its port settings.
    QWidget* group = host.ConnectionGroup(2);
    BitBtnRead = NewButton(group, "BitBtnRead", QStringLiteral("&Прочитать  "));
    BitBtnSave = NewButton(group, "BitBtnSave", QStringLiteral("&Записать  "));
    for (QPushButton* b : {BitBtnRead, BitBtnSave}) group->layout()->addWidget(b);
    On(BitBtnRead, &QPushButton::clicked, this, [this] { readIndicator(); });
    On(BitBtnSave, &QPushButton::clicked, this, [this] { writeIndicator(); });
}

// Each row's combo goes in the "Отображаемые параметры" group and its two edits in the
// "превышения" and "принижения" grids, all at grid row r. The page filters the focus events of
// every setpoint edit.
QWidget* ExtDevPage::BuildIndicatorTab() {
    auto* tab = Named(new QWidget, "TSInd", QStringLiteral("Индикатор"));
    auto* grid = new QGridLayout(tab);

    QGroupBox* shown = NewGroup(tab, "GroupBoxIndParams", QStringLiteral("Отображаемые параметры"));
    auto* shownRows = new QVBoxLayout(shown);
    shownRows->addWidget(NewCaption(shown, QStringLiteral("Наименование")));
    QGroupBox* setpoints = NewGroup(tab, "GroupBoxUst", QStringLiteral("Уставки"));
    auto* setpointColumns = new QHBoxLayout(setpoints);
    QGroupBox* upperGroup = NewGroup(setpoints, "GroupBoxUstMax", QStringLiteral("превышения"));
    QGroupBox* lowerGroup = NewGroup(setpoints, "GroupBoxUstMin", QStringLiteral("принижения"));
    auto* upperRows = new QGridLayout(upperGroup);
    auto* lowerRows = new QGridLayout(lowerGroup);
    setpointColumns->addWidget(upperGroup);
    setpointColumns->addWidget(lowerGroup);

    for (int r = 0; r < kIndicatorRows; ++r) {
        // Two-digit suffix of the object names: row 0 gives "CBIndParamName00", "TEUstMax00",
        // "TEUstMin00". SetpointLeft relies on the "TEUstMax" prefix to tell an upper edit from a
        // lower one.
        const QByteArray n = QByteArray::number(r).rightJustified(2, '0');
        IndRow& row = IndRows[size_t(r)];
        // The three rows show the same captions: their names say which row they are.
        const QString line = QStringLiteral(", строка %1").arg(r + 1);
        row.param = NewCombo(shown, ("CBIndParamName" + n).constData(), QStringLiteral("Наименование") + line,
                             IndicatorParamItems);
        DescribeWhich(row.param, QStringLiteral("строка %1").arg(r + 1));
        row.param->setCurrentIndex(kStartSelection[r]);
        row.param->setMinimumWidth(250);
        shownRows->addWidget(row.param);
        row.upper = NewEdit(upperGroup, ("TEUstMax" + n).constData(), QStringLiteral("Уставка превышения, %") + line);
        row.lower = NewEdit(lowerGroup, ("TEUstMin" + n).constData(), QStringLiteral("Уставка принижения, %") + line);
        // Each edit sits in column 0 of its grid with a "%" label beside it in column 1.
        for (auto [edit, rows] : {std::pair{row.upper, upperRows}, std::pair{row.lower, lowerRows}}) {
            edit->setFixedWidth(60);
            edit->installEventFilter(this);
            rows->addWidget(edit, r, 0);
            rows->addWidget(new QLabel(QStringLiteral("%"), edit->parentWidget()), r, 1);
            // Also for texts the program sets: a setpoint read is checked as a typed one.
            On(edit, &QLineEdit::textChanged, this, [this, e = edit] { SetpointChanged(e); });
        }
        // activated comes only from a user's choice, not from setCurrentIndex. So a parameter read
        // from the indicator keeps its read setpoints, and only a user's choice loads the group
        // defaults.
        On(row.param, &QComboBox::activated, this, [this, r] { ControlUstRow(r, true); });
    }
    shownRows->addStretch(1);

    // Index 0 is the three-wire scheme. The page starts four-wire, and it is set before the click
    // handler is connected, so this starting value applies no defaults.
    RGSchema = Named(new TRadioGroup(QStringLiteral("Схема подключения"),
                                     {QStringLiteral("трехпроводная"), QStringLiteral("четырехпроводная")}, tab),
                     "RGSchema", QStringLiteral("Схема подключения"));
    RGSchema->setItemIndex(1);
    On(RGSchema, &TRadioGroup::clicked, this, [this] { applySchemeDefaults(); });

    grid->addWidget(shown, 0, 0);
    grid->addWidget(setpoints, 0, 1);
    // The stretch in grid row 2 and column 2 takes the spare space, keeping the groups at the top
    // left.
    grid->addWidget(RGSchema, 1, 0, Qt::AlignLeft | Qt::AlignTop);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(2, 1);
    return tab;
}

// Six combos, the i-th starting at item i, named "CBCurParamName00" to "CBCurParamName05".
QWidget* ExtDevPage::BuildConverterTab() {
    auto* tab = Named(new QWidget, "TSAmp", QStringLiteral("Токовый преобразователь"));
    auto* column = new QVBoxLayout(tab);
    QGroupBox* group = NewGroup(tab, "GroupBoxCurParams", QStringLiteral("Задаваемые параметры"));
    auto* rows = new QVBoxLayout(group);
    rows->addWidget(NewCaption(group, QStringLiteral("Наименование")));
    for (int i = 0; i < int(converterParams.size()); ++i) {
        const QByteArray name = "CBCurParamName" + QByteArray::number(i).rightJustified(2, '0');
        QComboBox* c = NewCombo(group, name.constData(), QStringLiteral("Наименование, параметр %1").arg(i + 1),
                                CurrentConverterItems);
        DescribeWhich(c, QStringLiteral("параметр %1").arg(i + 1));
        c->setCurrentIndex(i);
        c->setMinimumWidth(250);
        rows->addWidget(c);
        converterParams[size_t(i)] = c;
    }
    column->addWidget(group, 0, Qt::AlignLeft | Qt::AlignTop);
    column->addStretch(1);
    return tab;
}

bool ExtDevPage::ThreeWire() const { return RGSchema->itemIndex() == 0; }

// In the four-wire scheme every parameter fits; in the three-wire one each row's selection must
// pass FitsThreeWire.
bool ExtDevPage::IndParamsFitSchema() const {
    if (!ThreeWire()) return true;
    for (const IndRow& row : IndRows)
        if (!FitsThreeWire(row.param->currentIndex())) return false;
    return true;
}

// The range check keeps an index of -1, set when an answer holds an unknown code, from reaching
// SetpointGroupOf.
bool ExtDevPage::RowBlankedByScheme(int r) const {
    const int code = IndRows[size_t(r)].param->currentIndex();
    return ThreeWire() && code >= 0 && code < kIndicatorParamCount && SetpointGroupOf(code).blankedInThreeWire;
}

bool ExtDevPage::AnyRowBlankedByScheme() const {
    for (int r = 0; r < kIndicatorRows; ++r)
        if (RowBlankedByScheme(r)) return true;
    return false;
}

// In four-wire, Save is enabled and no row is blanked. In three-wire, a blanked row is emptied and
// disabled and Save is disabled. For any other row, Save follows the fit of all rows, and it also
// stays disabled while any row is blanked. Calling this for each row in turn therefore leaves Save
// the same whatever the order.
bool ExtDevPage::xNoInfoInd(int r) {
    if (!ThreeWire()) {
        BitBtnSave->setEnabled(true);
        return false;
    }
    const IndRow& row = IndRows[size_t(r)];
    if (RowBlankedByScheme(r)) {
        for (QLineEdit* e : {row.upper, row.lower}) {
            // Clearing fires textChanged; SetpointChanged accepts empty text, so nothing is
            // restored.
            e->clear();
            e->setEnabled(false);
        }
        BitBtnSave->setEnabled(false);
        return true;
    }
    // A row whose setpoints mean something keeps them; writing stays possible only when
    // every row fits the scheme.
    BitBtnSave->setEnabled(IndParamsFitSchema() && !AnyRowBlankedByScheme());
    return false;
}

// Each call first makes both edits editable again, so a row whose parameter changed leaves an
// earlier blanking. A code outside the table stops here with the edits enabled. With `setDefaults`
// the group's defaults are written; otherwise only the upper edit is capped and the lower one
// floored. For example, with an upperLimit of 120, "135" becomes "120". Text that does not parse
// is left as it is.
void ExtDevPage::ControlUstRow(int r, bool setDefaults) {
    const IndRow& row = IndRows[size_t(r)];
    row.upper->setEnabled(true);
    row.lower->setEnabled(true);
    BitBtnSave->setEnabled(IndParamsFitSchema());
    const int code = row.param->currentIndex();
    if (code < 0 || code >= kIndicatorParamCount) return;
    const SetpointGroup& g = SetpointGroupOf(code);
    // xNoInfoInd runs only for groups that can be blanked, and it stops the row only when it
    // actually blanked it.
    if (g.blankedInThreeWire && xNoInfoInd(r)) return;
    if (setDefaults) {
        row.upper->setText(whole(g.upperDefault));
        row.lower->setText(whole(g.lowerDefault));
        return;
    }
    double v = 0;
    if (TryStrToFloat(row.upper->text(), v) && v > g.upperLimit) row.upper->setText(whole(g.upperLimit));
    if (TryStrToFloat(row.lower->text(), v) && v < g.lowerLimit) row.lower->setText(whole(g.lowerLimit));
}

void ExtDevPage::SetAllDefaults() {
    for (int r = 0; r < kIndicatorRows; ++r) ControlUstRow(r, true);
}

// While an answer sets the scheme, this returns early so the setpoints just read are kept.
// Otherwise a scheme click resets every row to its defaults.
void ExtDevPage::applySchemeDefaults() {
    if (takingAnswer) return;
    SetAllDefaults();
}

// Empty text, a lone sign or a number is accepted. Anything else puts back the text saved on
// focus-in: "10" becoming "10x" returns to "10". The restore fires textChanged again, so the saved
// text is checked in turn.
void ExtDevPage::SetpointChanged(QLineEdit* edit) {
    double v = 0;
    const QString text = edit->text();
    if (!text.isEmpty() && !signAlone(text) && !TryStrToFloat(text, v))
        edit->setText(host.SavedEditText());
}

// Unparsable text, such as empty or "-", becomes 0. The fixed bounds of ±150 come first: upper
// "200" becomes "150", lower "-180" becomes "-150". Then every row's group limits apply, since
// ControlUstRow(r, false) runs for all rows.
void ExtDevPage::SetpointLeft(QLineEdit* edit) {
    double v = 0;
    if (!TryStrToFloat(edit->text(), v)) {
        edit->setText(QStringLiteral("0"));
        v = 0;
    }
    const bool upper = edit->objectName().startsWith(u"TEUstMax");
    if (upper && v > 150) edit->setText(QStringLiteral("150"));
    if (!upper && v < -150) edit->setText(QStringLiteral("-150"));
    for (int r = 0; r < kIndicatorRows; ++r) ControlUstRow(r, false);
}

// FocusIn saves the text SetpointChanged falls back to. The event is never consumed: the base
// result is returned, so the edits still get their focus events.
bool ExtDevPage::eventFilter(QObject* watched, QEvent* event) {
    // Enter and Exit of the setpoint edits; leaving means the focus went to another control
    // of the window, not to another window or a context menu.
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (event->type() == QEvent::FocusIn)
            host.SavedEditText() = edit->text();
        else if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            RunGuarded([&] { SetpointLeft(edit); });
    }
    return QWidget::eventFilter(watched, event);
}

void ExtDevPage::GiveButtonsBack() {
    BitBtnRead->setEnabled(true);
    for (int r = 0; r < kIndicatorRows; ++r) xNoInfoInd(r);
}

bool ExtDevPage::RefusedByGateway() const {
    const QString refusal = ModbusTcpRefusal(host.Master().Port(), NotModbus::IndicatorFrames);
    if (!refusal.isEmpty()) ShowMessage(refusal);
    return !refusal.isEmpty();
}

// Both buttons are disabled while the request is out; GiveButtonsBack enables Read again and
// xNoInfoInd sets Save. The answer must be kIndicatorFrameLength bytes long, and its bytes go to
// IndicatorRead.
void ExtDevPage::readIndicator() {
    if (RefusedByGateway()) return;
    BitBtnSave->setEnabled(false);
    BitBtnRead->setEnabled(false);
    const int length = BuildIndicatorRead(frame);
    if (!host.Master().SendIndicatorFrame(kind::IndicatorRead, frame, length, kIndicatorFrameLength,
                                          OnAnswer([this](const ModbusReply& r) { IndicatorRead(r.bytes()); }))) {
        // Nothing went out: nothing will give the buttons back.
        BitBtnRead->setEnabled(true);
        BitBtnSave->setEnabled(IndParamsFitSchema());
    }
}

// Each combo must first pass ControlInfoCombo, and both setpoints of each row must parse. Any
// failure stops before a byte is sent, with the buttons untouched.
void ExtDevPage::writeIndicator() {
    if (RefusedByGateway()) return;
    for (const IndRow& row : IndRows)
        if (!ControlInfoCombo(row.param)) return;
    IndicatorSetup setup;
    for (int r = 0; r < kIndicatorRows; ++r) {
        const IndRow& row = IndRows[size_t(r)];
        double upper = 0, lower = 0;
        if (!TryStrToFloat(row.upper->text(), upper) || !TryStrToFloat(row.lower->text(), lower)) {
            ShowMessage(QStringLiteral("Информация не задана"));
            return;
        }
        // The limits leave a lower setpoint open upwards and an upper one downwards: a fraction
        // beyond the indicator's float would go out as infinity.
        upper *= 0.01;
        lower *= 0.01;
        if (!FitsIndicatorFloat(upper) || !FitsIndicatorFloat(lower)) {
            ShowMessage(QStringLiteral("Информация не корректна"));
            return;
        }
        // The code sent is the combo's index, and the setpoints are narrowed to float after the
        // range check.
        setup.rows[size_t(r)] = {uint8_t(row.param->currentIndex()), float(upper), float(lower)};
    }
    // The scheme goes out as the radio index: 0 three-wire, 1 four-wire.
    setup.scheme = uint8_t(RGSchema->itemIndex());
    BitBtnSave->setEnabled(false);
    BitBtnRead->setEnabled(false);
    const int length = BuildIndicatorWrite(frame, setup);
    if (!host.Master().SendIndicatorFrame(kind::IndicatorWrite, frame, length, kIndicatorWriteAnswerLength,
                                          OnAnswer([this](const ModbusReply&) { IndicatorWritten(); }))) {
        BitBtnRead->setEnabled(true);
        BitBtnSave->setEnabled(IndParamsFitSchema());
    }
}

void ExtDevPage::IndicatorWritten() { BitBtnSave->setEnabled(IndParamsFitSchema()); }

// A code outside the table leaves the combo with no selection (index -1). The setpoints are scaled
// back by 100, the reverse of the write, so 0.25 shows as 25. Setting the texts fires textChanged,
// so they pass SetpointChanged like typed ones.
void ExtDevPage::IndicatorRead(std::span<const uint8_t> answer) {
    const IndicatorSetup setup = ParseIndicatorFrame(answer);
    for (int r = 0; r < kIndicatorRows; ++r) {
        const IndRow& row = IndRows[size_t(r)];
        const IndicatorRow& got = setup.rows[size_t(r)];
        row.param->setCurrentIndex(got.code < kIndicatorParamCount ? got.code : -1);
        row.upper->setText(FormatFloat(QStringLiteral("0"), double(got.upper) * 100));
        row.lower->setText(FormatFloat(QStringLiteral("0"), double(got.lower) * 100));
    }
    takingAnswer = true;
    // Any scheme byte other than 0 shows as four-wire.
    RGSchema->setItemIndex(setup.scheme == 0 ? 0 : 1);
    takingAnswer = false;
    // The rows take the enabled state of their parameter in the scheme read: a row that an
    // earlier blanking disabled is editable again unless the scheme read blanks it too.
    for (int r = 0; r < kIndicatorRows; ++r)
        for (QLineEdit* e : {IndRows[size_t(r)].upper, IndRows[size_t(r)].lower}) e->setEnabled(!RowBlankedByScheme(r));
    // Save follows only the fit of the parameters read; the blanking itself comes from
    // GiveButtonsBack on frameReceived.
    BitBtnSave->setEnabled(IndParamsFitSchema());
}
