/*
 * Lists the port numbers whose device text parses as a gateway and lets the user add one or edit
 * it. Refresh rebuilds the table from the port's device for numbers 1 to 16 and keeps each row's
 * number in shownNumbers. Selecting a row copies it into the fields. AssignGateway builds a tcp or
 * mbtcp URL from the fields, checks that it parses back, stores it through the dialog's callback
 * and only then writes the name. protocolShown lets the TCP port follow a protocol change only
 * while the field still holds the previous protocol's usual port.
 */
#include "pages/ports/GatewayGroup.h"

#include "platform/Cp1251.h"

#include "pages/PageHost.h"
#include "widgets/Controls.h"
#include "widgets/Handlers.h"
#include "widgets/MessageBoxes.h"
#include "platform/Settings.h"
#include "platform/TComPort.h"
#include "platform/TIniFile.h"
#include "platform/TcpLink.h"
#include "port/MbtcpLink.h"
#include "port/ModbusMaster.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QHeaderView>
#include <QSpinBox>
#include <QTableWidget>
#include <QUrl>

namespace {
constexpr int kDefaultGatewayPort = 4001; // a common raw-TCP port of such gateways
// The protocols a gateway may speak, in the order of the protocol list, with the TCP port
// each usually listens on.
struct GatewayProtocol {
    const char* name;
    int defaultPort;
};
// The index here is the protocol combo's item, and kModbusTcpItem must stay the index of Modbus
// TCP.
const GatewayProtocol kProtocols[] = {{"RTU поверх TCP", kDefaultGatewayPort}, {"Modbus TCP", kModbusTcpPort}};
constexpr int kModbusTcpItem = 1;

// The address of a gateway entry, either kind; its protocol's item in `item`.
std::optional<GatewayAddress> ParseAnyGateway(const QString& device, int& item) {
    // item is set from the kind of the device text even when parsing then fails and nullopt comes
    // back.
    item = IsModbusTcpGateway(device) ? kModbusTcpItem : 0;
    return item == kModbusTcpItem ? ParseModbusTcpGateway(device) : ParseGateway(device);
}
} // namespace

GatewayGroup::GatewayGroup(PageHost& host, QComboBox* number,
                           std::function<bool(int, const QString&)> store, QWidget* parent)
    : QGroupBox(QStringLiteral("Шлюзы RS-485 — Ethernet (RTU поверх TCP, Modbus TCP)"), parent), host(host),
      ComboComNumber(number), store(std::move(store)) {
    Named(this, "GroupGateways", title());
    auto* column = new QVBoxLayout(this);
    TableGateways = NewRowTable(this, "TableGateways", QStringLiteral("Шлюзы"),
                                {QStringLiteral("Порт программы"), QStringLiteral("Имя"),
                                 QStringLiteral("Узел"), QStringLiteral("Порт TCP"),
                                 QStringLiteral("Протокол")});
    column->addWidget(TableGateways, 1);

    auto* fields = new QHBoxLayout;
    EditGatewayName = NewEdit(this, "EditGatewayName", QStringLiteral("Имя:"));
    EditGatewayHost = NewEdit(this, "EditGatewayHost", QStringLiteral("Узел:"));
    EditGatewayHost->setPlaceholderText(QStringLiteral("192.0.2.10"));
    SpinGatewayPort = Named(new QSpinBox(this), "SpinGatewayPort", QStringLiteral("Порт TCP:"));
    SpinGatewayPort->setRange(1, 65535);
    // Starts at the usual port of item 0, the protocol shown first.
    SpinGatewayPort->setValue(kDefaultGatewayPort);
    QStringList protocols;
    for (const GatewayProtocol& p : kProtocols) protocols << QString::fromUtf8(p.name);
    ComboGatewayProtocol = NewCombo(this, "ComboGatewayProtocol", QStringLiteral("Протокол:"), protocols);
    BtnAssignGateway = NewButton(this, "BtnAssignGateway", QStringLiteral("Назначить шлюз"));
    fields->addWidget(NewCaption(this, QStringLiteral("Имя:"), EditGatewayName));
    fields->addWidget(EditGatewayName, 2);
    fields->addWidget(NewCaption(this, QStringLiteral("Узел:"), EditGatewayHost));
    fields->addWidget(EditGatewayHost, 2);
    fields->addWidget(NewCaption(this, QStringLiteral("Порт TCP:"), SpinGatewayPort));
    fields->addWidget(SpinGatewayPort);
    fields->addWidget(NewCaption(this, QStringLiteral("Протокол:"), ComboGatewayProtocol));
    fields->addWidget(ComboGatewayProtocol);
    fields->addWidget(BtnAssignGateway);
    column->addLayout(fields);

    On(BtnAssignGateway, &QPushButton::clicked, this, [this] { AssignGateway(); });
    // The TCP port follows the protocol while it is the other protocol's usual one.
    ComboGatewayProtocol->setCurrentIndex(0);
    protocolShown = 0;
    On(ComboGatewayProtocol, &QComboBox::currentIndexChanged, this, [this](int item) {
        // Switching from RTU over TCP while the field holds 4001 sets Modbus TCP's usual port, but
        // a port the user typed stays. A negative protocolShown, set while a selection loads, or
        // an item of -1 leaves the field alone.
        if (item >= 0 && protocolShown >= 0 && SpinGatewayPort->value() == kProtocols[protocolShown].defaultPort)
            SpinGatewayPort->setValue(kProtocols[item].defaultPort);
        protocolShown = item;
    });
    On(TableGateways, &QTableWidget::itemSelectionChanged, this, [this] { ShowSelected(); });
}

void GatewayGroup::Refresh() {
    const TIniFile& ini = host.Ini();
    const TIniFile::Burst burst(ini);
    const TComPort& port = host.Master().Port();
    shownNumbers.clear();
    // Rows and shownNumbers are rebuilt together, so a row index finds its port number.
    TableGateways->setRowCount(0);
    for (int n = 1; n <= 16; ++n) {
        int protocol = 0;
        const std::optional<GatewayAddress> gateway = ParseAnyGateway(port.deviceOf(n), protocol);
        // Numbers mapped to a serial device, or not mapped at all, get no row.
        if (!gateway) continue;
        const int row = TableGateways->rowCount();
        TableGateways->insertRow(row);
        shownNumbers << n;
        const QString cells[] = {QStringLiteral("Comm%1").arg(n),
                                 ini.ReadString(settings::kGateways, settings::PortKey(n), {}), gateway->host,
                                 QString::number(gateway->port), QString::fromUtf8(kProtocols[protocol].name)};
        for (int col = 0; col < int(std::size(cells)); ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            item->setToolTip(cells[col]);
            TableGateways->setItem(row, col, item);
        }
    }
}

void GatewayGroup::ShowSelected() {
    const QList<QTableWidgetItem*> selected = TableGateways->selectedItems();
    // When the selection is cleared, the fields keep what they hold.
    if (selected.isEmpty()) return;
    const int row = selected.first()->row();
    // A row past the end of shownNumbers falls back to number 1, the combo's first item.
    ComboComNumber->setCurrentIndex(shownNumbers.value(row, 1) - 1);
    int protocol = 0;
    ParseAnyGateway(host.Master().Port().deviceOf(shownNumbers.value(row, 1)), protocol);
    protocolShown = -1; // the entry's own TCP port stays
    // The protocol is set before the port, so the port field ends with the entry's own value.
    ComboGatewayProtocol->setCurrentIndex(protocol);
    protocolShown = protocol;
    EditGatewayName->setText(TableGateways->item(row, 1)->text());
    EditGatewayHost->setText(TableGateways->item(row, 2)->text());
    SpinGatewayPort->setValue(TableGateways->item(row, 3)->text().toInt());
}

bool GatewayGroup::AssignGateway() {
    // A host name in another script is kept in its ASCII form, which the settings file holds.
    QString hostName = EditGatewayHost->text().trimmed();
    // toAce turns a non-ASCII host name into its ASCII form. Text holding a colon, or text toAce
    // gives nothing for, is kept as typed.
    if (const QByteArray ace = QUrl::toAce(hostName); !ace.isEmpty() && !hostName.contains(u':'))
        hostName = QString::fromLatin1(ace);
    const bool modbusTcp = ComboGatewayProtocol->currentIndex() == kModbusTcpItem;
    const QString url = modbusTcp ? ModbusTcpGatewayUrl(hostName, SpinGatewayPort->value())
                                  : GatewayUrl(hostName, SpinGatewayPort->value());
    int protocol = 0;
    // Parsing the URL back catches a host the parser refuses, and it gets the same message as an
    // empty host.
    if (hostName.isEmpty() || !ParseAnyGateway(url, protocol)) {
        ShowMessage(QStringLiteral("Укажите узел шлюза: имя или IP-адрес (например 192.0.2.10)"));
        return false;
    }
    const QString name = EditGatewayName->text().trimmed();
    // The settings file is a line-oriented text: a line break would break it.
    if (name.contains(u'\n') || name.contains(u'\r')) {
        ShowMessage(QStringLiteral("Имя шлюза не может содержать перевод строки"));
        return false;
    }
    // Nor can it hold a character Windows-1251 has no byte for: it would come back as '?'.
    if (DecodeCp1251(EncodeCp1251(name)) != name) {
        ShowMessage(QStringLiteral("Имя шлюза содержит знаки, которых нет в файле настроек (Windows-1251): %1")
                        .arg(name));
        return false;
    }
    // Combo item 0 is port number 1.
    const int n = ComboComNumber->currentIndex() + 1;
    // The device is stored first, and the name is written only if the callback accepted it, which
    // it does not while the current port is busy.
    if (!store(n, url)) return false;
    if (!host.Ini().WriteString(settings::kGateways, settings::PortKey(n), name)) return false;
    // Shows the new or changed row.
    Refresh();
    return true;
}
