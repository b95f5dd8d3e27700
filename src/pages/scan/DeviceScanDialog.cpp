/*
 * Searches the line for devices and hands a chosen one to the main window's connection. The
 * constructor builds the search area, buttons, progress bar and found-devices table, connects them
 * to a DeviceScan it owns, and adds an opening button to the window's top strip plus Ctrl+F.
 * StartQuick and StartFull each build a ScanPlan and pass it to Start, which closes the window's
 * port, points the scan at that port's device and starts it. The scan's signals then drive
 * ShowProgress, AddFound, Finished or the failure handler. After a scan, ApplySelected pushes the
 * chosen device through the window's own selectors.
 */
#include "pages/scan/DeviceScanDialog.h"

#include "pages/PageHost.h"
#include "pages/LineTarget.h"
#include "device/LineSettings.h"
#include "platform/Settings.h"
#include "widgets/Controls.h"
#include "platform/Conversions.h"
#include "widgets/Handlers.h"
#include "widgets/Keyboard.h"
#include "widgets/ScreenFit.h"
#include "widgets/MessageBoxes.h"
#include "platform/SerialDevices.h"
#include "platform/TComPort.h"
#include "platform/TIniFile.h"
#include "device/DeviceErrors.h"
#include "port/ModbusMaster.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QShortcut>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

namespace {

// Looks the parity name up by index with value(), so an index outside kParityItems prints an empty
// name instead of failing.
QString lineText(ScanLine l) {
    return QStringLiteral("%1, паритет %2").arg(l.baud).arg(kParityItems.value(l.parity));
}

QSpinBox* newSpin(QWidget* parent, const char* name, const QString& caption, int min, int max, int value) {
    auto* spin = Named(new QSpinBox(parent), name, caption);
    spin->setRange(min, max);
    spin->setValue(value);
    return spin;
}
} // namespace

DeviceScanDialog::DeviceScanDialog(PageHost& host) : QDialog(&host.Window()), host(host) {
    Named(this, "DeviceScanDialog", QStringLiteral("Поиск прибора"));
    setWindowTitle(QStringLiteral("Поиск прибора"));
    setModal(true);
    auto* column = new QVBoxLayout(this);

    auto* area = NewGroup(this, "GroupScanArea", QStringLiteral("Область поиска"));
    auto* grid = new QGridLayout(area);
    SpinFirst = newSpin(area, "SpinFirst", QStringLiteral("Адреса с"), 1, 247, 1);
    grid->addWidget(NewCaption(area, QStringLiteral("Адреса с"), SpinFirst), 0, 0);
    grid->addWidget(SpinFirst, 0, 1);
    SpinLast = newSpin(area, "SpinLast", QStringLiteral("по"), 1, 247, 247);
    grid->addWidget(NewCaption(area, QStringLiteral("по"), SpinLast), 0, 2);
    grid->addWidget(SpinLast, 0, 3);
    SpinMargin = newSpin(area, "SpinMargin", QStringLiteral("Запас ожидания ответа, мс"), 5, 2000, 50);
    grid->addWidget(NewCaption(area, QStringLiteral("Запас ожидания ответа, мс"), SpinMargin), 0, 4, 1, 2);
    grid->addWidget(SpinMargin, 0, 6);
    grid->addWidget(NewCaption(area, QStringLiteral("Скорости:")), 1, 0);
    // Each speed gets one checkbox in row 1, named from its own text. StartFull reads them back by
    // the same index into kSpeedItems, so the two lists must stay in step.
    for (int i = 0; i < kSpeedItems.size(); ++i) {
        const QByteArray name = "CheckSpeed" + kSpeedItems[i].toLatin1();
        auto* check = Named(new QCheckBox(kSpeedItems[i], area), name.constData());
        check->setChecked(true);
        grid->addWidget(check, 1, 1 + i);
        speedChecks << check;
    }
    grid->addWidget(NewCaption(area, QStringLiteral("Паритет:")), 2, 0);
    // Parity checkboxes span two grid columns each. Their list index is the parity value StartFull
    // collects.
    for (int i = 0; i < kParityItems.size(); ++i) {
        const QByteArray name = "CheckParity" + QByteArray::number(i);
        auto* check = Named(new QCheckBox(kParityItems[i], area), name.constData());
        check->setChecked(true);
        grid->addWidget(check, 2, 1 + 2 * i, 1, 2);
        parityChecks << check;
    }
    column->addWidget(area);

    auto* buttons = new QHBoxLayout;
    BtnQuickScan = NewButton(this, "BtnQuickScan", QStringLiteral("Быстрый поиск (адреса 1–10)"));
    BtnFullScan = NewButton(this, "BtnFullScan", QStringLiteral("Искать"));
    BtnCancelScan = NewButton(this, "BtnCancelScan", QStringLiteral("Остановить"));
    BtnCancelScan->setEnabled(false);
    buttons->addWidget(BtnQuickScan);
    buttons->addWidget(BtnFullScan);
    buttons->addWidget(BtnCancelScan);
    buttons->addStretch(1);
    column->addLayout(buttons);

    ProgressScan = Named(new QProgressBar(this), "ProgressScan", QStringLiteral("Ход поиска"));
    ProgressScan->setRange(0, 1);
    ProgressScan->setValue(0);
    column->addWidget(ProgressScan);
    LabelScanState = NewValueLabel(this, "LabelScanState");
    column->addWidget(LabelScanState);

    TableFound = NewRowTable(this, "TableFound", QStringLiteral("Найденные приборы"), kFoundDeviceColumns);
    column->addWidget(TableFound, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    BtnApplyFound = NewButton(this, "BtnApplyFound", QStringLiteral("Подключиться к выбранному"));
    BtnApplyFound->setEnabled(false);
    bottom->addWidget(BtnApplyFound);
    auto* close = NewButton(this, "BtnCloseScan", QStringLiteral("Закрыть"));
    bottom->addWidget(close);
    column->addLayout(bottom);
    EnterOnlyOnFocus(this);
    OrderTabsByLayout(this);
    KeepOnScreen(this);
    resize(640, 420);

    On(BtnQuickScan, &QPushButton::clicked, this, [this] { StartQuick(); });
    On(BtnFullScan, &QPushButton::clicked, this, [this] { StartFull(); });
    // Cancel only asks the scan to stop. The buttons change back when the scan's finished signal
    // reaches Finished.
    On(BtnCancelScan, &QPushButton::clicked, this, [this] { scan->cancel(); });
    On(BtnApplyFound, &QPushButton::clicked, this, [this] { ApplySelected(); });
    On(close, &QPushButton::clicked, this, [this] { reject(); });
    // Apply stays off while a scan runs, even when the table has a selected row.
    On(TableFound, &QTableWidget::itemSelectionChanged, this, [this] {
        BtnApplyFound->setEnabled(!scan->running() && !TableFound->selectedItems().isEmpty());
    });
    On(TableFound, &QTableWidget::cellDoubleClicked, this, [this] {
        if (!scan->running()) ApplySelected();
    });

    // Created with no device name. Start sets the device each time, because the window's port may
    // have changed since the last search.
    scan = new DeviceScan(QString(), this);
    On(scan, &DeviceScan::probing, this, [this](int address, ScanLine line) {
        probeText = QStringLiteral("Адрес %1, %2").arg(address).arg(lineText(line));
    });
    On(scan, &DeviceScan::progress, this, [this](int done, int total) { ShowProgress(done, total); });
    On(scan, &DeviceScan::deviceFound, this, [this](const FoundDevice& d) { AddFound(d); });
    On(scan, &DeviceScan::finished, this, [this](bool cancelled) { Finished(cancelled); });
    // Restores the buttons, since Start has already disabled them. The starting flag tells a port
    // that would not open, reported while start() is still running, from a line error later in the
    // scan.
    On(scan, &DeviceScan::failed, this, [this](const QString& reason) {
        SetScanning(false);
        const TComPort& port = this->host.Master().Port();
        const QString device = port.deviceName();
        if (starting) {
            LabelScanState->setText(QStringLiteral("Поиск не начат: порт %1 недоступен").arg(device));
            ShowMessage(scan->Master().Port().accessDenied()
                            ? PortAccessText(port.portNumber(), device)
                            : QStringLiteral("Не удалось открыть порт %1 \r%2").arg(device, reason));
        } else {
            LabelScanState->setText(QStringLiteral("Поиск прерван: ошибка порта %1").arg(device));
            ShowMessage(ScanPortFailedText(device, reason));
        }
    });

    openButton = host.AddTopStripButton("BtnFindDevice", QStringLiteral("Поиск прибора"));
    On(openButton, &QPushButton::clicked, this, [this] { open(); });
    // The shortcut belongs to the main window, so it works wherever focus is in the window. It
    // clicks the top-strip button so both routes open the dialog the same way.
    auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+F")), &host.Window());
    On(shortcut, &QShortcut::activated, this, [this] { openButton->click(); });
}

ScanLine DeviceScanDialog::CurrentLine() const {
    // The speed and parity the measuring and settings pages use (the external-device and
    // information pages run the port at their own fixed 9600).
    const TIniFile& ini = host.Ini();
    // The parity setting defaults to 0 when the settings file has none.
    return {ListedSpeedOr9600(ini.ReadInteger(settings::kConnection, settings::kSpeed, kDefaultSpeed)),
            ini.ReadInteger(settings::kConnection, settings::kParity, 0)};
}

bool DeviceScanDialog::StartQuick() {
    // A margin the quick scan keeps to, so ten silent addresses take under ten seconds
    // even at 1200 baud.
    constexpr int kQuickMarginMs = 500;
    // Example: with the spin at 50 the quick scan waits 50 ms; with it at 2000 it waits only 500
    // ms.
    ScanPlan plan = ScanPlan::Quick(CurrentLine());
    plan.marginMs = std::min(SpinMargin->value(), kQuickMarginMs);
    return Start(plan);
}

bool DeviceScanDialog::StartFull() {
    QList<int> bauds, parities;
    for (int i = 0; i < speedChecks.size(); ++i)
        if (speedChecks[i]->isChecked()) bauds << kSpeedItems[i].toInt();
    for (int i = 0; i < parityChecks.size(); ++i)
        if (parityChecks[i]->isChecked()) parities << i;
    // An empty list for either speeds or parities would leave no combination to try, so the scan
    // is refused before it starts.
    if (bauds.isEmpty() || parities.isEmpty()) {
        ShowMessage(QStringLiteral("Выберите хотя бы одну скорость и один паритет"));
        return false;
    }
    if (SpinFirst->value() > SpinLast->value()) {
        ShowMessage(QStringLiteral("Начальный адрес больше конечного"));
        return false;
    }
    ScanPlan plan = ScanPlan::Full(CurrentLine(), bauds, parities);
    plan.firstAddress = SpinFirst->value();
    plan.lastAddress = SpinLast->value();
    plan.marginMs = SpinMargin->value();
    return Start(plan);
}

bool DeviceScanDialog::Start(ScanPlan plan) {
    // A second start while a scan runs is ignored and returns false, with no message.
    if (scan->running()) return false;
    const QString busy = host.LineInUse();
    if (!busy.isEmpty()) {
        ShowMessage(QStringLiteral("Поиск сейчас невозможен: %1. \rОстановите обмен и повторите поиск.").arg(busy));
        return false;
    }
    TComPort& port = host.Master().Port();
    // A port number below 1 means no port is chosen, so there is no device name to give the scan.
    if (port.portNumber() < 1) {
        ShowMessage(QStringLiteral("Порт не выбран"));
        return false;
    }
    // The window's port gives the line to the scan and opens itself again when next used.
    port.close();
    scan->setDevice(port.deviceName());
    TableFound->setRowCount(0);
    probeText.clear();
    // Buttons are switched before start(), because a failure inside start() arrives through the
    // failed handler, which switches them back.
    SetScanning(true);
    starting = true;
    const bool started = scan->start(plan);
    starting = false;
    return started;
}

void DeviceScanDialog::SetScanning(bool on) {
    BtnQuickScan->setEnabled(!on);
    BtnFullScan->setEnabled(!on);
    BtnCancelScan->setEnabled(on);
    BtnApplyFound->setEnabled(!on && !TableFound->selectedItems().isEmpty());
}

void DeviceScanDialog::ShowProgress(int done, int total) {
    // With a total of 0 the range would be 0 to 0, which QProgressBar shows as a busy indicator.
    // The floor of 1 keeps the bar empty instead.
    ProgressScan->setRange(0, std::max(1, total));
    ProgressScan->setValue(done);
    QString text = QStringLiteral("%1 — %2 из %3").arg(probeText).arg(done).arg(total);
    // The remaining time is rounded up to whole seconds: 1001 ms gives 2 s, 1000 ms gives 1 s. It
    // is shown only while probes remain.
    if (done < total) text += QStringLiteral(", осталось не более ") + DurationText((scan->remainingMs() + 999) / 1000);
    LabelScanState->setText(text);
}

void DeviceScanDialog::AddFound(const FoundDevice& d) {
    const int row = TableFound->rowCount();
    TableFound->insertRow(row);
    const QStringList cells = FoundDeviceCells(d);
    for (int c = 0; c < cells.size(); ++c) TableFound->setItem(row, c, new QTableWidgetItem(cells[c]));
    // Selecting the first hit means that once the scan ends, SetScanning(false) enables Apply
    // without the user clicking a row.
    if (row == 0) TableFound->selectRow(0);
}

void DeviceScanDialog::Finished(bool cancelled) {
    SetScanning(false);
    LabelScanState->setText(ScanEndText(cancelled, TableFound->rowCount()));
}

void DeviceScanDialog::ApplySelected() {
    const QList<QTableWidgetItem*> selected = TableFound->selectedItems();
    if (selected.isEmpty() || scan->running()) return;
    const int row = selected.first()->row();
    // Row order matches the order deviceFound delivered them, so the row number indexes found(). A
    // row with no entry there gives a default-constructed value through QList::value, and an
    // address of 0 ends the method.
    const FoundDevice d = scan->found().value(row);
    if (d.address == 0) return;
    // Through the selectors' own handlers: the settings file and the port follow as when
    // the user picks them.
    const int speedItem = SpeedItemOfRate(d.line.baud);
    // A baud rate not in the speed list leaves the speed selector as it was, while parity and
    // address are still applied.
    if (speedItem >= 0) RunGuarded([this, speedItem] { host.Target().SelectSpeed(speedItem); });
    RunGuarded([this, &d] { host.Target().SelectParity(d.line.parity); });
    host.Target().SetPollAddressText(QString::number(d.address));
    // The external-device page runs the port at its own fixed line: it stays so.
    if (host.PageControl().currentIndex() == 2) host.LoadFixedConnection();
    host.ShowStatusMessage(QStringLiteral("Прибор: адрес %1, %2").arg(d.address).arg(lineText(d.line)));
    accept();
}

// QDialog routes Escape, the Close button and the window's close box through reject(), so each of
// them stops a running scan.
void DeviceScanDialog::reject() {
    // Closing stops a running scan; the window's connection stays as it was.
    if (scan->running()) scan->cancel();
    QDialog::reject();
}
