/*
 * The "Линия" dialog on the main window: a list of addresses and three poll values restored from
 * the settings file, then the buttons for the poll, its stop and the CSV log, and the protocol
 * button. It also holds a table with one row per device and the configurations panel. LinePoll
 * fills the table through deviceRead and roundEnded, while the protocol and the panel report
 * busyChanged, and ShowRunsBusy keeps the three runs from overlapping. Hold pauses the poll for a
 * reason given from outside, and LineUse and OthersLineUse name what holds the line. KeepSettings
 * writes the file only on change, and a button on the host's top strip shows the window.
 */
#include "pages/line/LineWindow.h"

#include "device/CsvFormats.h"
#include "device/DeviceScan.h"
#include "device/LineSettings.h"
#include "pages/LineTarget.h"
#include "pages/PageHost.h"
#include "pages/RowLog.h"
#include "pages/line/LineConfigPanel.h"
#include "pages/line/LineReportButton.h"
#include "widgets/Controls.h"
#include "widgets/Handlers.h"
#include "widgets/Keyboard.h"
#include "widgets/ScreenFit.h"
#include "widgets/MessageBoxes.h"
#include "platform/SerialDevices.h"
#include "platform/Settings.h"
#include "platform/TComPort.h"
#include "platform/TIniFile.h"
#include "port/ModbusMaster.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QSpinBox>
#include <QTableWidget>
#include <algorithm>

namespace {
// The range is set before the value, since QSpinBox's default range of 0 to 99 would clamp a value
// such as 1000.
QSpinBox* newSpin(QWidget* parent, const char* name, const QString& caption, int min, int max,
                  int value) {
    auto* spin = Named(new QSpinBox(parent), name, caption);
    spin->setRange(min, max);
    spin->setValue(value);
    return spin;
}
} // namespace

LineWindow::LineWindow(PageHost& host, const DeviceScan& scan)
    : QDialog(&host.Window()), host(host), scan(scan) {
    Named(this, "LineWindow", QStringLiteral("Линия"));
    setWindowTitle(QStringLiteral("Линия"));
    auto* column = new QVBoxLayout(this);

    auto* grid = new QGridLayout;
    const QString listCaption = QStringLiteral("Адреса приборов");
    // The address list of the last poll, or "1" when the file has none.
    EditLineAddresses = NewEdit(
        this, "EditLineAddresses", listCaption,
        host.Ini().ReadString(settings::kLine, settings::kLineAddresses, QStringLiteral("1")));
    EditLineAddresses->setPlaceholderText(QStringLiteral("например 1-5, 9"));
    grid->addWidget(NewCaption(this, listCaption, EditLineAddresses), 0, 0);
    grid->addWidget(EditLineAddresses, 0, 1, 1, 3);
    BtnLineFromScan = NewButton(this, "BtnLineFromScan", QStringLiteral("&Из последнего поиска"));
    grid->addWidget(BtnLineFromScan, 0, 4, 1, 2);
    // One entry per spin: its name, caption, range and default, where its widget pointer goes, and
    // its settings key.
    struct SpinDef {
        const char* name;
        const char* caption;
        int min, max, value;
        QSpinBox** spin;
        const QString* key; // in the settings file's section [Линия]
    };
    const SpinDef spins[] = {
        {"SpinLinePeriod", "Период опроса, мс", 1, 60000, 1000, &SpinLinePeriod, &settings::kLinePeriod},
        {"SpinLineSkip", "Пропускать молчащий прибор, циклов", 0, 100, 0, &SpinLineSkip, &settings::kLineSkip},
        {"SpinLineMargin", "Запас ожидания ответа, мс", 5, 2000, 50, &SpinLineMargin, &settings::kLineMargin},
    };
    // at steps through column pairs: captions go in columns 0, 2 and 4 of row 1, and spins in 1, 3
    // and 5.
    int at = 0;
    for (const SpinDef& s : spins) {
        const QString caption = QString::fromUtf8(s.caption);
        // The value of the last poll; one out of range falls back to the default.
        int value = host.Ini().ReadInteger(settings::kLine, *s.key, s.value);
        // A stored period of 0 is below its minimum of 1, so the spin shows the default of 1000.
        if (value < s.min || value > s.max) value = s.value;
        *s.spin = newSpin(this, s.name, caption, s.min, s.max, value);
        grid->addWidget(NewCaption(this, caption, *s.spin), 1, at);
        grid->addWidget(*s.spin, 1, at + 1);
        at += 2;
    }
    column->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    BtnLineStart = NewButton(this, "BtnLineStart", QStringLiteral("&Опросить линию"));
    BtnLineStop = NewButton(this, "BtnLineStop", QStringLiteral("О&становить"));
    BtnLineStop->setEnabled(false);
    BtnLineLog = NewButton(this, "BtnLineLog", QStringLiteral("&Запись в CSV…"));
    for (QPushButton* b : {BtnLineStart, BtnLineStop, BtnLineLog})
        buttons->addWidget(b);
    // The protocol reads the list as typed now, and it refuses to start while this window's poll
    // runs.
    report = new LineReportButton(
        host, this, [this] { return EditLineAddresses->text(); }, [this] { return poll->running(); });
    buttons->addWidget(report);
    On(report, &LineReportButton::stateChanged, this, [this](const QString& state) { LabelLineState->setText(state); });
    buttons->addStretch(1);
    column->addLayout(buttons);
    LabelLineState = NewValueLabel(this, "LabelLineState");
    column->addWidget(LabelLineState);

    TableLine = NewRowTable(this, "TableLine", QStringLiteral("Приборы линии"), kLineColumns);
    // The filter turns Enter on the table into opening the row's device.
    TableLine->installEventFilter(this);
    // Several devices are chosen for the configurations (Ctrl+A or "Выбрать все": all).
    TableLine->setSelectionMode(QAbstractItemView::ExtendedSelection);
    column->addWidget(TableLine, 1);
    // The panel asks this window for the chosen addresses, for choosing every row, and for whether
    // the poll runs.
    config = new LineConfigPanel(
        host, {[this] { return SelectedAddresses(); }, [this] { SelectAll(); }, [this] { return poll->running(); }},
        this);
    column->addWidget(config, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    BtnLineOpen = NewButton(this, "BtnLineOpen", QStringLiteral("Открыть п&рибор"));
    BtnLineOpen->setEnabled(false);
    bottom->addWidget(BtnLineOpen);
    auto* close = NewButton(this, "BtnLineClose", QStringLiteral("Закрыть"));
    bottom->addWidget(close);
    column->addLayout(bottom);
    // Enter opens the device of the table's row, presses a focused button, and does nothing
    // in a field: no default button is pressed by it.
    EnterOnlyOnFocus(this);
    OrderTabsByLayout(this);
    KeepOnScreen(this);
    resize(1000, 640);

    log = new RowLog(BtnLineLog, QStringLiteral("Запись опроса линии"), QStringLiteral("line.csv"),
                     MeasuredCsvHeader(true));
    // The poll uses the host's master, the same one that serves the pages' requests.
    poll = new LinePoll(host.Master(), this);
    On(poll, &LinePoll::deviceRead, this, [this](int index) { ShowDevice(index); });
    On(poll, &LinePoll::roundEnded, this, [this](int rounds) { ShowRound(rounds); });
    // The port is the window's: its failure is told once by the window's message, whoever's
    // request found it out; here the poll ends and says why.
    On(poll, &LinePoll::failed, this, [this] {
        SetPolling(false);
        LabelLineState->setText(
            QStringLiteral("Опрос прерван: ошибка порта %1").arg(poll->Master().Port().deviceName()));
    });

    // The poll, the protocol's reading and the configurations' run each read the devices in
    // turn: one at a time.
    On(report, &LineReportButton::busyChanged, this, [this](bool busy) {
        // These flags feed LineUse and ShowRunsBusy.
        reporting = busy;
        ShowRunsBusy();
    });
    On(config, &LineConfigPanel::busyChanged, this, [this](bool busy) {
        configuring = busy;
        ShowRunsBusy();
    });
    On(BtnLineFromScan, &QPushButton::clicked, this, [this] { TakeFromScan(); });
    On(BtnLineStart, &QPushButton::clicked, this, [this] { StartPoll(); });
    On(BtnLineStop, &QPushButton::clicked, this, [this] { StopPoll(); });
    On(BtnLineOpen, &QPushButton::clicked, this, [this] { OpenSelected(); });
    On(close, &QPushButton::clicked, this, [this] { reject(); });
    On(TableLine, &QTableWidget::itemSelectionChanged, this,
       [this] { BtnLineOpen->setEnabled(!TableLine->selectedItems().isEmpty()); });
    On(TableLine, &QTableWidget::cellDoubleClicked, this, [this] { OpenSelected(); });

    // The strip button shows the window again, and brings it forward, after it was closed.
    QPushButton* open = host.AddTopStripButton("BtnLine", QStringLiteral("Линия"));
    On(open, &QPushButton::clicked, this, [this] {
        show();
        activateWindow();
    });
}

QString LineWindow::PollUse() { return QStringLiteral("идет опрос линии"); }

// The poll is named first, then the protocol, then the configurations; the text is empty when none
// of them runs.
QString LineWindow::LineUse() const {
    if (poll->running()) return PollUse();
    if (reporting) return QStringLiteral("идет чтение протокола линии");
    if (configuring) return QStringLiteral("идет работа с конфигурациями линии");
    return QString();
}

// Start is off while any run goes; the protocol and the panel each switch the other off; the stop
// button and the fields are left to SetPolling.
void LineWindow::ShowRunsBusy() {
    BtnLineStart->setEnabled(!reporting && !configuring && !poll->running());
    report->setEnabled(!configuring);
    config->setEnabled(!reporting);
}

QString LineWindow::OthersLineUse() const {
    // The window names the poll after every page's use and exchange: its name alone is this poll.
    const QString use = host.LineInUse();
    return use == PollUse() ? QString() : use;
}

void LineWindow::Hold(const QString& reason) {
    // A repeated reason changes nothing; an empty reason lets the poll go on.
    if (reason == holdReason) return;
    holdReason = reason;
    poll->setHeld(!reason.isEmpty());
    // The state label is changed only while the poll runs.
    if (poll->running()) ShowHold();
}

void LineWindow::ShowHold() {
    if (!holdReason.isEmpty())
        LabelLineState->setText(QStringLiteral("Опрос линии приостановлен: %1").arg(holdReason));
    else
        LabelLineState->setText(QStringLiteral("Опрос линии продолжается. Циклов: %1").arg(poll->rounds()));
}

int LineWindow::CurrentBaud() const {
    return ListedSpeedOr9600(host.Ini().ReadInteger(settings::kConnection, settings::kSpeed, kDefaultSpeed));
}

int LineWindow::CurrentParity() const {
    return host.Ini().ReadInteger(settings::kConnection, settings::kParity, 0);
}

bool LineWindow::StartPoll() {
    // The poll also refuses while the configurations panel runs.
    if (poll->running() || config->Busy()) return false;
    const AddressList list = ParseAddressList(EditLineAddresses->text());
    if (!list.error.isEmpty()) {
        ShowMessage(list.error);
        EditLineAddresses->setFocus();
        return false;
    }
    // The pages' requests share the line with the poll; the information stream does not.
    if (host.Master().InfoChannelMode()) {
        ShowMessage(QStringLiteral("Опрос линии сейчас невозможен: %1. \rОстановите обмен и повторите опрос.")
                        .arg(OthersLineUse()));
        return false;
    }
    TComPort& port = host.Master().Port();
    // A port number below 1 means no port is chosen.
    if (port.portNumber() < 1) {
        ShowMessage(QStringLiteral("Порт не выбран"));
        return false;
    }
    // What is stored is the parsed list as AddressListText writes it, not the text as typed.
    KeepSettings(AddressListText(list.addresses));
    // Clearing first drops the old items, so every row gets new ones: the address in column 0, and
    // empty cells until ShowDevice fills them.
    TableLine->setRowCount(0);
    TableLine->setRowCount(int(list.addresses.size()));
    for (int row = 0; row < list.addresses.size(); ++row)
        for (int c = 0; c < kLineColumns.size(); ++c)
            TableLine->setItem(
                row, c,
                new QTableWidgetItem(c == 0 ? QString::number(list.addresses[row]) : QString()));
    LinePoll::Plan plan;
    plan.addresses = list.addresses;
    // Speed and parity come from the port as it is now, not from the settings file.
    plan.baud = port.baud();
    plan.parity = port.parity();
    plan.periodMs = SpinLinePeriod->value();
    plan.skipRounds = SpinLineSkip->value();
    plan.marginMs = SpinLineMargin->value();
    LabelLineState->setText(QStringLiteral("Опрос линии: %1, паритет %2")
                                .arg(plan.baud)
                                .arg(kParityItems.value(plan.parity)));
    SetPolling(true);
    const bool started = poll->start(plan);
    // A hold set before the start is shown right away.
    if (started && !holdReason.isEmpty()) ShowHold();
    return started;
}

void LineWindow::KeepSettings(const QString& text) {
    // The settings file is written only when what it holds changes.
    const TIniFile& ini = host.Ini();
    // A value equal to the stored one, such as an unchanged period of 1000, writes nothing.
    const auto keep = [&ini](const QString& key, const QString& value) {
        if (ini.ReadString(settings::kLine, key, {}) != value) ini.WriteString(settings::kLine, key, value);
    };
    keep(settings::kLineAddresses, text);
    keep(settings::kLinePeriod, QString::number(SpinLinePeriod->value()));
    keep(settings::kLineSkip, QString::number(SpinLineSkip->value()));
    keep(settings::kLineMargin, QString::number(SpinLineMargin->value()));
}

void LineWindow::StopPoll() {
    poll->stop();
    SetPolling(false);
    // The rounds counted before the stop are kept in the text.
    LabelLineState->setText(QStringLiteral("Опрос остановлен. Циклов: %1").arg(poll->rounds()));
}

void LineWindow::SetPolling(bool on) {
    BtnLineStart->setEnabled(!on);
    BtnLineStop->setEnabled(on);
    BtnLineFromScan->setEnabled(!on);
    EditLineAddresses->setEnabled(!on);
    for (QSpinBox* s : {SpinLinePeriod, SpinLineSkip, SpinLineMargin})
        s->setEnabled(!on);
}

void LineWindow::ShowDevice(int index) {
    const LineDevice& d = poll->devices().at(index);
    const QStringList cells = LineDeviceCells(d);
    // Only cells whose text changed are set, and a row without an item is skipped.
    for (int c = 0; c < cells.size(); ++c)
        if (QTableWidgetItem* item = TableLine->item(index, c); item && item->text() != cells[c])
            item->setText(cells[c]);
    // A CSV row is written only for a device whose last exchange gave an answer with a reading,
    // and only while logging.
    if (d.last == LineExchange::Answered && d.reading && log->Logging())
        log->Write(MeasuredCsvRow(d.answeredAt, d.reading->values, d.reading->noInfo, d.address));
}

void LineWindow::ShowRound(int rounds) {
    // The request on the line when the hold came may end a round: the hold is still said.
    if (poll->held()) return ShowHold();
    int answering = 0;
    // answering counts the devices whose last exchange was an answer, for example "отвечают 3 из
    // 5".
    for (const LineDevice& d : poll->devices())
        answering += d.last == LineExchange::Answered ? 1 : 0;
    LabelLineState->setText(QStringLiteral("Циклов опроса: %1; отвечают %2 из %3")
                                .arg(rounds)
                                .arg(answering)
                                .arg(poll->devices().size()));
}

void LineWindow::TakeFromScan() {
    const QList<FoundDevice>& found = scan.found();
    if (found.isEmpty()) {
        ShowMessage(QStringLiteral("Последний поиск не нашел приборов. \rНайдите их кнопкой «Поиск "
                                   "прибора» или введите адреса."));
        return;
    }
    // The window's speed and parity are read from the settings file, not from the port.
    const ScanLine here{CurrentBaud(), CurrentParity()};
    QList<int> addresses;
    for (const FoundDevice& d : found)
        if (d.line == here && !addresses.contains(d.address)) addresses << d.address;
    std::sort(addresses.begin(), addresses.end());
    // With five devices found and three of them on this line, elsewhere is 2.
    const qsizetype elsewhere = found.size() - addresses.size();
    if (addresses.isEmpty()) {
        ShowMessage(
            QStringLiteral(
                "Приборы последнего поиска работают на другой скорости или с другим паритетом, "
                "чем окно (%1). \rВыберите их скорость и паритет.")
                .arg(here.baud));
        return;
    }
    EditLineAddresses->setText(AddressListText(addresses));
    // The new list is saved to the settings file right away.
    KeepSettings(EditLineAddresses->text());
    if (elsewhere > 0)
        ShowMessage(QStringLiteral("Приборы на другой скорости или с другим паритетом не взяты: %1")
                        .arg(elsewhere));
}

void LineWindow::OpenSelected() {
    const QList<QTableWidgetItem*> selected = TableLine->selectedItems();
    if (selected.isEmpty()) return;
    // The first selected item gives the row, and column 0 of that row holds the address.
    const QTableWidgetItem* cell = TableLine->item(selected.first()->row(), 0);
    if (!cell) return;
    const QString address = cell->text();
    // A running auto poll, link or reading keeps its device: the address is not changed
    // under it. The poll of the line goes on.
    if (const QString busy = OthersLineUse(); !busy.isEmpty()) {
        ShowMessage(
            QStringLiteral("Прибор сейчас нельзя открыть: %1. \rОстановите обмен и повторите.")
                .arg(busy));
        return;
    }
    // Both the poll address and the device address are set to the row's address.
    host.Target().SetPollAddressText(address);
    host.Target().SetDeviceAddressText(address);
    host.ShowStatusMessage(QStringLiteral("Прибор: адрес %1").arg(address));
}

bool LineWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TableLine && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            RunGuarded([this] { OpenSelected(); });
            // Enter is consumed, so it goes no further than the table.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void LineWindow::reject() {
    // Closing stops the poll and its log, and a configurations' run after the device being
    // written; the window's connection stays as it was.
    config->Stop();
    // The log is stopped together with the poll, and the controls come back before the dialog
    // closes.
    poll->stop();
    log->Stop();
    SetPolling(false);
    QDialog::reject();
}

QList<int> LineWindow::SelectedAddresses() const {
    QList<int> rows;
    // selectedRows lists only rows whose every column is selected; sorting keeps the table's
    // order.
    for (const QModelIndex& i : TableLine->selectionModel()->selectedRows()) rows << i.row();
    std::sort(rows.begin(), rows.end());
    QList<int> addresses;
    for (int row : rows)
        if (const QTableWidgetItem* cell = TableLine->item(row, 0)) addresses << cell->text().toInt();
    return addresses;
}

void LineWindow::SelectAll() {
    // Before any poll the table has no rows: those of the list are put in.
    if (TableLine->rowCount() == 0) {
        const AddressList list = ParseAddressList(EditLineAddresses->text());
        if (!list.error.isEmpty()) {
            ShowMessage(list.error);
            EditLineAddresses->setFocus();
            return;
        }
        TableLine->setRowCount(int(list.addresses.size()));
        for (int row = 0; row < list.addresses.size(); ++row)
            TableLine->setItem(row, 0, new QTableWidgetItem(QString::number(list.addresses[row])));
    }
    TableLine->selectAll();
}
