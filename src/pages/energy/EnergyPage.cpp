/*
 * Builds the energy tab and runs its device requests. The left column holds four energy counters,
 * the whole-profile read with a stop button, the clearing date and the clearing button. The right
 * side holds the 3-minute and 30-minute ProfileViews, a progress bar and an end label. Wire
 * connects each button to a request that takes a prepared TInquiry, sets the host target's
 * address, sends it through the host's ModbusMaster and passes the reply to an *Answered method.
 * These methods update the labels and keep the state the CSV export reads. The single-shot pause
 * timer and the master's exchangeEnded signal both lead to SendNext.
 */
#include "pages/energy/EnergyPage.h"

#include "pages/PageHost.h"
#include "pages/Pages.h"
#include "pages/LineTarget.h"
#include "port/Inquiry.h"
#include "device/RequestKinds.h"
#include "pages/energy/ProfileView.h"
#include "widgets/Controls.h"
#include "platform/Conversions.h"
#include "platform/FormatFloat.h"
#include "widgets/Handlers.h"
#include "widgets/MessageBoxes.h"
#include "widgets/TextFiles.h"
#include "platform/TTimer.h"
#include "port/ModbusMaster.h"
#include "device/RegisterData.h"
#include "device/Registers.h"

#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Four entries in the same order as counterLabels and counters. Entry i shows the float at index i
// of the energy-counters reply; `name` is the label's object name.
const struct {
    const char* name;
    const char* caption;
} kCounters[4] = {
    {"sLabelsEnergyAp", "А+, Bтч = "},
    {"sLabelsEnergyAm", "А-,  Bтч = "},
    {"sLabelsEnergyRp", "Р+, Bарч = "},
    {"sLabelsEnergyRm", "Р-, Bарч = "},
};

// A fixed size, so the column keeps its width whatever the value text.
QLabel* valueLabel(QWidget* parent, const char* name, int width, int height) {
    QLabel* l = NewValueLabel(parent, name);
    l->setFixedSize(width, height);
    l->setAlignment(Qt::AlignCenter);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    return l;
}

} // namespace

// `master` is the host's ModbusMaster, shared with the other pages rather than owned by this one.
EnergyPage::EnergyPage(PageHost& host) : host(host), master(host.Master()) {
    Named(this, "sTabSheet8", QStringLiteral("Энергия"));
    QWidget* left = BuildLeftColumn();
    auto* right = new QVBoxLayout;
    right->addWidget(BuildProfiles(), 1);
    ProgressBarProfile = Named(new QProgressBar(this), "ProgressBarProfile", QStringLiteral("Чтение профиля"));
    // The bar starts empty: range 0 to 1, value 0, and no text.
    ProgressBarProfile->setRange(0, 1);
    ProgressBarProfile->setValue(0);
    ProgressBarProfile->setTextVisible(true);
    ProgressBarProfile->setFormat(QString());
    right->addWidget(ProgressBarProfile);
    LabelProfileEnd = NewValueLabel(this, "LabelProfileEnd");
    LabelProfileEnd->setWordWrap(true);
    LabelProfileEnd->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                             Qt::TextSelectableByKeyboard);
    // Hidden at start; its text can be selected and copied once it is shown.
    LabelProfileEnd->hide();
    right->addWidget(LabelProfileEnd);
    QHBoxLayout* page = host.LayOutPage(this, 4, left);
    page->setContentsMargins(4, 2, 4, 2); // the left column's height is all the page has
    page->addLayout(right, 1);
    // Single-shot, so each start gives exactly one SendNext call, through the timeout connected in
    // Wire.
    pause = new QTimer(this);
    pause->setSingleShot(true);
    // Wire runs last because it connects to widgets and to the timer created above.
    Wire();
}

QWidget* EnergyPage::BuildLeftColumn() {
    auto* column = new QWidget(this);
    auto* rows = new QVBoxLayout(column);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    // Four groups under the connection group: they are laid out tightly to fit the window.
    auto tight = [](QLayout* l) {
        l->setContentsMargins(6, 2, 6, 4);
        l->setSpacing(2);
    };

    auto* counters = NewGroup(column, "GroupBoxEnergy", QString());
    auto* counterRows = new QFormLayout(counters);
    tight(counterRows);
    for (int i = 0; i < 4; ++i) {
        const QString caption = QString::fromUtf8(kCounters[i].caption);
        QLabel* l = valueLabel(counters, kCounters[i].name, 109, 24);
        counterRows->addRow(NewCaption(counters, caption, l), l);
        // Kept by index, so EnergyCountersAnswered can fill the labels in kCounters order.
        counterLabels[size_t(i)] = l;
    }
    sBitBtnReadEnergy = NewButton(counters, "sBitBtnReadEnergy", QStringLiteral("Чтение"));
    BtnSaveEnergyCsv = NewButton(counters, "BtnSaveEnergyCsv", QStringLiteral("Сохранить в CSV…"));
    NameWhich(BtnSaveEnergyCsv, QStringLiteral("счетчики энергии"));
    NameWhich(sBitBtnReadEnergy, QStringLiteral("счетчики энергии"));
    auto* counterButtons = new QHBoxLayout;
    counterButtons->addWidget(sBitBtnReadEnergy);
    counterButtons->addWidget(BtnSaveEnergyCsv);
    counterRows->addRow(counterButtons);
    rows->addWidget(counters);

    auto* profile = NewGroup(column, "GroupBoxProfile", QStringLiteral("Весь профиль"));
    auto* profileGrid = new QGridLayout(profile);
    tight(profileGrid);
    sLabelDataReadEn = valueLabel(profile, "sLabelDataReadEn", 73, 18);
    sLabelTimeReadEn = valueLabel(profile, "sLabelTimeReadEn", 73, 18);
    profileGrid->addWidget(NewCaption(profile, QStringLiteral("Дата"), sLabelDataReadEn), 0, 0, Qt::AlignHCenter);
    profileGrid->addWidget(NewCaption(profile, QStringLiteral("Время"), sLabelTimeReadEn), 0, 1, Qt::AlignHCenter);
    profileGrid->addWidget(sLabelDataReadEn, 1, 0);
    profileGrid->addWidget(sLabelTimeReadEn, 1, 1);
    profileReadButton = NewButton(profile, "sBitBtn4", QStringLiteral("Чтение"));
    NameWhich(profileReadButton, QStringLiteral("весь профиль"));
    // An icon-only button: the accessible name and tooltip give it a text. It is disabled at
    // start.
    sBitBtnStopReadEn = NewButton(profile, "sBitBtnStopReadEn", QString());
    sBitBtnStopReadEn->setAccessibleName(QStringLiteral("Стоп"));
    sBitBtnStopReadEn->setToolTip(QStringLiteral("Стоп"));
    sBitBtnStopReadEn->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
    sBitBtnStopReadEn->setIconSize(QSize(24, 24));
    sBitBtnStopReadEn->setFixedSize(81, 41);
    sBitBtnStopReadEn->setEnabled(false);
    profileGrid->addWidget(profileReadButton, 2, 0);
    profileGrid->addWidget(sBitBtnStopReadEn, 2, 1);
    rows->addWidget(profile);

    auto* date = NewGroup(column, "GroupBoxClrEnergyTime", QStringLiteral("Дата очистки информации"));
    auto* dateRow = new QHBoxLayout(date); // the date and its button side by side, to save height
    tight(dateRow);
    sLabelClrEnergyTime = valueLabel(date, "sLabelClrEnergyTime", 161, 24);
    sBitBtnReadClrEnergyTime = NewButton(date, "sBitBtnReadClrEnergyTime", QStringLiteral("Чтение"));
    NameWhich(sBitBtnReadClrEnergyTime, QStringLiteral("дата очистки информации"));
    dateRow->addWidget(sLabelClrEnergyTime);
    dateRow->addWidget(sBitBtnReadClrEnergyTime);
    rows->addWidget(date);

    auto* clear = NewGroup(column, "GroupBoxEnClear", QStringLiteral("Очистка информации"));
    auto* clearRow = new QVBoxLayout(clear);
    tight(clearRow);
    sBitBtnEnClear = NewButton(clear, "sBitBtnEnClear", QStringLiteral("   Ok"));
    NameWhich(sBitBtnEnClear, QStringLiteral("очистка информации"));
    clearRow->addWidget(sBitBtnEnClear);
    rows->addWidget(clear);
    return column;
}

QWidget* EnergyPage::BuildProfiles() {
    // Document mode gives the tabs a flat look without a frame around the pages.
    sPageControlEn = Named(new QTabWidget(this), "sPageControlEn", QStringLiteral("Профили мощности"));
    sPageControlEn->setDocumentMode(true); // flat buttons
    profile3min = new ProfileView({"sPageControl3min", "StringGrid3min", "Chart3min", "BtnSave3minCsv",
                                   "3-минутная мощность"},
                                  80, true);
    profile30min = new ProfileView({"sPageControl30min", "StringGrid30min", "Chart2", "BtnSave30minCsv",
                                    "30-минутная мощность"},
                                   90, false);
    sPageControlEn->addTab(profile3min, QStringLiteral("3-х минутная мощность"));
    sPageControlEn->addTab(profile30min, QStringLiteral("30-и минутная мощноть"));
    return sPageControlEn;
}

void EnergyPage::Wire() {
    // Each button calls one handler, and each CSV button passes its own writer to the shared
    // SaveCsv.
    On(sBitBtnReadEnergy, &QPushButton::clicked, this, [this] { readCounters(); });
    On(sBitBtnReadClrEnergyTime, &QPushButton::clicked, this, [this] { readClearingDate(); });
    On(sBitBtnEnClear, &QPushButton::clicked, this, [this] { clearEnergy(); });
    On(profileReadButton, &QPushButton::clicked, this, [this] { readProfile(); });
    On(sBitBtnStopReadEn, &QPushButton::clicked, this, [this] { stopProfileRead(); });
    On(pause, &QTimer::timeout, this, [this] { SendNext(); });
    On(BtnSaveEnergyCsv, &QPushButton::clicked, this, [this] {
        SaveCsv(QStringLiteral("energy.csv"), [this](QTextStream& out) { WriteCountersCsv(out); });
    });
    On(profile3min->SaveButton(), &QPushButton::clicked, this, [this] {
        SaveCsv(QStringLiteral("profile-3min.csv"),
                [this](QTextStream& out) { profile3min->WriteCsv(out); });
    });
    On(profile30min->SaveButton(), &QPushButton::clicked, this, [this] {
        SaveCsv(QStringLiteral("profile-30min.csv"),
                [this](QTextStream& out) { profile30min->WriteCsv(out); });
    });
    // The time-out of any request gives the clearing button back.
    On(&master, &ModbusMaster::timedOut, this, [this] { sBitBtnEnClear->setEnabled(true); });
    On(&master, &ModbusMaster::exchangeEnded, this, [this] {
        // When the pause timer is running, its timeout will call SendNext itself, so calling it
        // here too would send the next request twice.
        if (sendWhenIdle && !pause->isActive()) SendNext();
    });
}

void EnergyPage::readCounters() {
    // The request goes to the target's poll address, cut to 16 bits for the inquiry.
    TInquiry q = Prepared(kind::EnergyCounters);
    q.Address = uint16_t(host.Target().PollAddress());
    master.SendInquiry(q, OnAnswer([this](const ModbusReply& r) { EnergyCountersAnswered(r.data()); }));
}

void EnergyPage::readClearingDate() {
    // The same request pattern as readCounters; the reply words are turned into the date text by
    // ClearingDateAnswered.
    TInquiry q = Prepared(kind::ClearingDate);
    q.Address = uint16_t(host.Target().PollAddress());
    master.SendInquiry(q, OnAnswer([this](const ModbusReply& r) { ClearingDateAnswered(r.data()); }));
}

void EnergyPage::clearEnergy() {
    // The clearing erases the device's energy information for good.
    if (!AskYesNo(QStringLiteral("Очистить энергетическую информацию прибора? Счетчики и профили мощности будут стерты.")))
        return;
    // The address first: one that is no number goes to the default error report before the
    // page says that a clearing runs.
    const int address = host.Target().DeviceAddress();
    host.ShowStatusMessage(QStringLiteral("  Ждите. Идет очистка информации..."));
    // Disabled so the clearing cannot be sent twice while waiting. It comes back on a time-out
    // (see Wire), at once when nothing was sent, or through EnableClearButton; the answer handler
    // here only emits the acknowledgement.
    sBitBtnEnClear->setEnabled(false);
    TInquiry q = Prepared(kind::SingleWrite);
    q.Address = uint16_t(address);
    q.StartRegister = reg::ClearEnergy;
    q.WordValue = 0;
    q.AnswerWait = 10000; // the device erases its memory before it answers
    // Acknowledged as a main-parameter write.
    const bool sent = master.SendInquiryWrite06(
        q, OnAnswer([this](const ModbusReply&) { emit writeAcknowledged(reg::ClearEnergy); }));
    // Nothing went out: the button comes back at once.
    if (!sent) sBitBtnEnClear->setEnabled(true);
}

void EnergyPage::EnergyCountersAnswered(std::span<const uint8_t> data) {
    // The time of the answer, not of the request; WriteCountersCsv writes a data row only once
    // this is valid.
    countersReadAt = QDateTime::currentDateTime();
    for (int i = 0; i < 4; ++i) {
        bool noInfo = false;
        // The values are stored in `counters` for the CSV export and shown with four decimals.
        counters[size_t(i)] = RegisterFloat(data, i, noInfo);
        counterLabels[size_t(i)]->setText(
            FormatFloat(QStringLiteral("0.0000"), counters[size_t(i)]));
    }
}

void EnergyPage::ClearingDateAnswered(std::span<const uint8_t> data) {
    sLabelClrEnergyTime->setText(ClearingDateText(ClearingWords(data)));
}

void EnergyPage::SaveCsv(const QString& suggested, const std::function<void(QTextStream&)>& write) {
    // A cancelled dialog gives an empty path, and then nothing is written.
    const QString path = ChooseSaveFile(QStringLiteral("Сохранить в CSV"), suggested,
                                        QStringLiteral("CSV (*.csv);;Все файлы (*)"));
    if (!path.isEmpty()) WriteTextFile(path, write);
}

void EnergyPage::WriteCountersCsv(QTextStream& out) const {
    // The header is always written; the data row is added only after a successful read, so before
    // any read the file holds only the header.
    out << CountersCsvHeader();
    if (countersReadAt.isValid()) out << CountersCsvRow(countersReadAt, counters);
}

// Gives the clearing button back from outside the page, since the clearing's answer handler does
// not.
void EnergyPage::EnableClearButton() { sBitBtnEnClear->setEnabled(true); }
