/*
 * A modal dialog that maps the tool's port numbers Comm1 to Comm16 to serial devices or gateways.
 * Refresh lists the devices from the source given to setDeviceSource and marks which numbers point
 * at each. It also refreshes the gateway group and the label of the chosen number. Assigning a
 * device, clearing a number and assigning a gateway all go through Store. Store refuses to change
 * the current port while its line is in use, then writes the settings, closes the old open port
 * and refreshes.
 */
#include "pages/ports/PortsDialog.h"

#include "pages/PageHost.h"
#include "pages/ports/GatewayGroup.h"
#include "platform/Settings.h"
#include "widgets/Controls.h"
#include "widgets/Handlers.h"
#include "widgets/Keyboard.h"
#include "widgets/ScreenFit.h"
#include "widgets/MessageBoxes.h"
#include "platform/TComPort.h"
#include "platform/TIniFile.h"
#include "port/ModbusMaster.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableWidget>

namespace {
// Same order as the cells built in Refresh; column 1, the stable path, is the one that stretches.
const char* const kColumns[] = {"Устройство", "Постоянный путь", "Производитель", "Изделие", "VID:PID",
                                "Серийный номер", "Порт программы"};

// Two names of the same device node (a by-id link and its ttyUSB node).
bool sameDevice(const QString& a, const QString& b) {
    if (a == b) return true;
    // canonicalFilePath resolves links and is empty for a path that does not exist, so two missing
    // paths match only when equal as text.
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}
} // namespace

PortsDialog::PortsDialog(PageHost& host) : QDialog(&host.Window()), host(host) {
    Named(this, "PortsDialog", QStringLiteral("Порты"));
    setWindowTitle(QStringLiteral("Порты"));
    setModal(true);
    auto* column = new QVBoxLayout(this);

    QStringList titles;
    for (const char* t : kColumns) titles << QString::fromUtf8(t);
    TablePorts = NewRowTable(this, "TablePorts", QStringLiteral("Последовательные порты"), titles);
    // The stable path takes the room left and is shortened in its middle, where by-id
    // names differ least.
    TablePorts->horizontalHeader()->setStretchLastSection(false);
    TablePorts->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    TablePorts->setTextElideMode(Qt::ElideMiddle);
    TablePorts->setWordWrap(false);
    column->addWidget(TablePorts, 1);

    auto* assign = new QHBoxLayout;
    QStringList numbers;
    for (int n = 1; n <= 16; ++n) numbers << QStringLiteral("Comm%1").arg(n); // as the port lists
    ComboComNumber = NewCombo(this, "ComboComNumber", QStringLiteral("Порт программы:"), numbers);
    assign->addWidget(NewCaption(this, QStringLiteral("Порт программы:"), ComboComNumber));
    assign->addWidget(ComboComNumber);
    LabelPortMap = NewValueLabel(this, "LabelPortMap");
    assign->addWidget(LabelPortMap, 1);
    column->addLayout(assign);

    // The group stores through Store as well, so a gateway gets the same busy check and refresh as
    // a serial device.
    gateways = new GatewayGroup(host, ComboComNumber, [this](int n, const QString& url) { return Store(n, url); }, this);
    column->addWidget(gateways, 1);

    auto* buttons = new QHBoxLayout;
    BtnAssignPort = NewButton(this, "BtnAssignPort", QStringLiteral("Назначить выбранное устройство"));
    BtnClearPort = NewButton(this, "BtnClearPort", QStringLiteral("Снять назначение"));
    BtnRefreshPorts = NewButton(this, "BtnRefreshPorts", QStringLiteral("Обновить"));
    auto* close = NewButton(this, "BtnClosePorts", QStringLiteral("Закрыть"));
    buttons->addWidget(BtnAssignPort);
    buttons->addWidget(BtnClearPort);
    buttons->addWidget(BtnRefreshPorts);
    buttons->addStretch(1);
    buttons->addWidget(close);
    column->addLayout(buttons);
    EnterOnlyOnFocus(this);
    OrderTabsByLayout(this);
    KeepOnScreen(this);
    resize(1000, 520);

    On(BtnAssignPort, &QPushButton::clicked, this, [this] { AssignSelected(); });
    On(BtnClearPort, &QPushButton::clicked, this, [this] { ClearAssignment(); });
    On(BtnRefreshPorts, &QPushButton::clicked, this, [this] { Refresh(); });
    On(close, &QPushButton::clicked, this, [this] { reject(); });
    On(ComboComNumber, &QComboBox::currentIndexChanged, this, [this] { ShowMapOfChosen(); });

    openButton = host.AddTopStripButton("BtnPorts", QStringLiteral("Порты"));
    On(openButton, &QPushButton::clicked, this, [this] {
        // The window's own port number is the likeliest to assign.
        ComboComNumber->setCurrentIndex(std::clamp(this->host.Master().Port().portNumber(), 1, 16) - 1);
        // Refreshed before opening, so the devices and mappings shown are current.
        Refresh();
        open();
    });
}

// Refresh calls the source, so it must be set before the dialog first opens.
void PortsDialog::setDeviceSource(std::function<QList<SerialDevice>()> source) { devices = std::move(source); }

void PortsDialog::Refresh() {
    // shown keeps the devices in row order, and AssignSelected looks them up by table row.
    shown = devices();
    const TComPort& port = host.Master().Port();
    TablePorts->setRowCount(int(shown.size()));
    for (int row = 0; row < shown.size(); ++row) {
        const SerialDevice& d = shown[row];
        QStringList ports;
        for (int n = 1; n <= 16; ++n) {
            const QString device = port.deviceOf(n);
            // A number matches by node name or by stable path, so a mapping to a by-id link shows
            // on its ttyUSB row.
            if (sameDevice(device, d.location) || (!d.stablePath.isEmpty() && sameDevice(device, d.stablePath)))
                ports << QStringLiteral("Comm%1").arg(n);
        }
        const QString cells[] = {d.location,  d.stablePath,   d.manufacturer, d.description,
                                 d.usbId,     d.serialNumber, ports.join(QStringLiteral(", "))};
        for (int col = 0; col < int(std::size(cells)); ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            item->setToolTip(cells[col]); // the whole text where the column shortens it
            TablePorts->setItem(row, col, item);
        }
    }
    // The first row is selected only when no row is.
    if (!shown.isEmpty() && TablePorts->selectedItems().isEmpty()) TablePorts->selectRow(0);
    gateways->Refresh();
    BtnAssignPort->setEnabled(!shown.isEmpty());
    ShowMapOfChosen();
}

void PortsDialog::ShowMapOfChosen() {
    const int n = ComboComNumber->currentIndex() + 1;
    // Mapped means the settings hold a non-empty device for the number. Otherwise deviceOf gives
    // the default device, and the label marks it so.
    const bool mapped = !host.Ini().ReadString(settings::kPorts, settings::PortKey(n), {}).isEmpty();
    LabelPortMap->setText(QStringLiteral("Comm%1 — %2%3")
                              .arg(n)
                              .arg(host.Master().Port().deviceOf(n))
                              .arg(mapped ? QString() : QStringLiteral(" (по умолчанию)")));
    // Only a stored mapping can be cleared.
    BtnClearPort->setEnabled(mapped);
}

bool PortsDialog::AssignSelected() {
    const QList<QTableWidgetItem*> selected = TablePorts->selectedItems();
    if (selected.isEmpty()) {
        ShowMessage(QStringLiteral("Выберите устройство в списке"));
        return false;
    }
    const SerialDevice& d = shown[selected.first()->row()];
    // Stores the stable path when the device has one, and its node name otherwise.
    return Store(ComboComNumber->currentIndex() + 1, d.stablePath.isEmpty() ? d.location : d.stablePath);
}

bool PortsDialog::ClearAssignment() { return Store(ComboComNumber->currentIndex() + 1, QString()); }

bool PortsDialog::Store(int number, const QString& device) {
    TComPort& port = host.Master().Port();
    // Only the number the master's port uses now is checked for a busy line; any other number is
    // written at once.
    const bool current = number == port.portNumber();
    if (current) {
        const QString busy = host.LineInUse();
        if (!busy.isEmpty()) {
            ShowMessage(QStringLiteral("Порт COM%1 сейчас занят: %2. \rОстановите обмен и повторите.").arg(number).arg(busy));
            return false;
        }
    }
    // An empty value leaves the number to its default device.
    if (!host.Ini().WriteString(settings::kPorts, settings::PortKey(number), device)) return false;
    // A number given back to its device keeps no gateway's name.
    if (device.isEmpty() && !host.Ini().ReadString(settings::kGateways, settings::PortKey(number), {}).isEmpty())
        host.Ini().WriteString(settings::kGateways, settings::PortKey(number), QString());
    // The open port is the old device: it opens the new one when next used.
    if (current) port.close();
    host.ShowPortDevices();
    // Shows the new mapping in the device table, the gateway list and the label.
    Refresh();
    return true;
}
