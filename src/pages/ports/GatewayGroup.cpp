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
#include "port/ModbusMaster.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QSpinBox>
#include <QTableWidget>
#include <QUrl>

namespace {
constexpr int kDefaultGatewayPort = 4001; // a common raw-TCP port of such gateways
} // namespace

GatewayGroup::GatewayGroup(PageHost& host, QComboBox* number,
                           std::function<bool(int, const QString&)> store, QWidget* parent)
    : QGroupBox(QStringLiteral("Шлюзы RS-485 — Ethernet (RTU поверх TCP)"), parent), host(host),
      ComboComNumber(number), store(std::move(store)) {
    Named(this, "GroupGateways", title());
    auto* column = new QVBoxLayout(this);
    TableGateways = NewRowTable(this, "TableGateways", QStringLiteral("Шлюзы"),
                                {QStringLiteral("Порт программы"), QStringLiteral("Имя"),
                                 QStringLiteral("Узел"), QStringLiteral("Порт TCP")});
    column->addWidget(TableGateways, 1);

    auto* fields = new QHBoxLayout;
    EditGatewayName = NewEdit(this, "EditGatewayName", QStringLiteral("Имя:"));
    EditGatewayHost = NewEdit(this, "EditGatewayHost", QStringLiteral("Узел:"));
    EditGatewayHost->setPlaceholderText(QStringLiteral("192.0.2.10"));
    SpinGatewayPort = Named(new QSpinBox(this), "SpinGatewayPort", QStringLiteral("Порт TCP:"));
    SpinGatewayPort->setRange(1, 65535);
    SpinGatewayPort->setValue(kDefaultGatewayPort);
    BtnAssignGateway = NewButton(this, "BtnAssignGateway", QStringLiteral("Назначить шлюз"));
    fields->addWidget(NewCaption(this, QStringLiteral("Имя:"), EditGatewayName));
    fields->addWidget(EditGatewayName, 2);
    fields->addWidget(NewCaption(this, QStringLiteral("Узел:"), EditGatewayHost));
    fields->addWidget(EditGatewayHost, 2);
    fields->addWidget(NewCaption(this, QStringLiteral("Порт TCP:"), SpinGatewayPort));
    fields->addWidget(SpinGatewayPort);
    fields->addWidget(BtnAssignGateway);
    column->addLayout(fields);

    On(BtnAssignGateway, &QPushButton::clicked, this, [this] { AssignGateway(); });
    On(TableGateways, &QTableWidget::itemSelectionChanged, this, [this] { ShowSelected(); });
}

void GatewayGroup::Refresh() {
    const TIniFile& ini = host.Ini();
    const TIniFile::Burst burst(ini);
    const TComPort& port = host.Master().Port();
    shownNumbers.clear();
    TableGateways->setRowCount(0);
    for (int n = 1; n <= 16; ++n) {
        const std::optional<GatewayAddress> gateway = ParseGateway(port.deviceOf(n));
        if (!gateway) continue;
        const int row = TableGateways->rowCount();
        TableGateways->insertRow(row);
        shownNumbers << n;
        const QString cells[] = {QStringLiteral("Comm%1").arg(n),
                                 ini.ReadString(settings::kGateways, settings::PortKey(n), {}), gateway->host,
                                 QString::number(gateway->port)};
        for (int col = 0; col < int(std::size(cells)); ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            item->setToolTip(cells[col]);
            TableGateways->setItem(row, col, item);
        }
    }
}

void GatewayGroup::ShowSelected() {
    const QList<QTableWidgetItem*> selected = TableGateways->selectedItems();
    if (selected.isEmpty()) return;
    const int row = selected.first()->row();
    ComboComNumber->setCurrentIndex(shownNumbers.value(row, 1) - 1);
    EditGatewayName->setText(TableGateways->item(row, 1)->text());
    EditGatewayHost->setText(TableGateways->item(row, 2)->text());
    SpinGatewayPort->setValue(TableGateways->item(row, 3)->text().toInt());
}

bool GatewayGroup::AssignGateway() {
    // A host name in another script is kept in its ASCII form, which the settings file holds.
    QString hostName = EditGatewayHost->text().trimmed();
    if (const QByteArray ace = QUrl::toAce(hostName); !ace.isEmpty() && !hostName.contains(u':'))
        hostName = QString::fromLatin1(ace);
    const QString url = GatewayUrl(hostName, SpinGatewayPort->value());
    if (hostName.isEmpty() || !ParseGateway(url)) {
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
    const int n = ComboComNumber->currentIndex() + 1;
    if (!store(n, url)) return false;
    if (!host.Ini().WriteString(settings::kGateways, settings::PortKey(n), name)) return false;
    Refresh();
    return true;
}
