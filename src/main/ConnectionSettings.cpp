// Loading the connection settings when a page is chosen: the stored port, speed and parity
// for the measured-values and settings pages, the stored port at a fixed 9600 baud without
// parity for the external-devices and information-channel pages.
#include "main/ConnectionGroups.h"
#include "device/LineSettings.h"
#include "main/PortItemDelegate.h"
#include "platform/Settings.h"
#include "main/MainWindow.h"
#include "widgets/MessageBoxes.h"
#include "platform/SerialDevices.h"
#include "platform/TComPort.h"
#include "platform/TIniFile.h"
#include "platform/TcpLink.h"
#include "port/ModbusMaster.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QTabWidget>

QString ConnectionGroups::PortErrorText() const {
    const TComPort& port = form.Master().Port();
    if (port.accessDenied()) return PortAccessText(port.portNumber(), port.deviceName());
    const QString text = QStringLiteral("Ошибка при чтении номера порта: COM ") + QString::number(port.portNumber());
    // A gateway's failure is the network's, not the port number's: it is told by the
    // gateway's name from "Шлюзы" and the cause alone.
    if (IsGateway(port.deviceName())) {
        const QString name = form.Ini().ReadString(settings::kGateways, settings::PortKey(port.portNumber()), {});
        const QString reason = PortFailureText(port, NextRequest::Follows, name.trimmed());
        if (!reason.isEmpty()) return reason;
    }
    const QString reason = PortFailureText(port);
    return reason.isEmpty() ? text : text + QStringLiteral(" \r") + reason;
}

void ConnectionGroups::ShowPortDevices() {
    const TIniFile::Burst burst(form.Ini()); // 16 devices for each of the five lists
    for (QComboBox* combo : portSelectors) {
        for (int i = 0; i < combo->count(); ++i) {
            const QString device = form.Master().Port().deviceOf(i + 1);
            combo->setItemData(i, device, PortItemDelegate::kDeviceRole);
            combo->setItemData(i, device, Qt::ToolTipRole);
        }
        // The drop-down is as wide as its longest item with its device.
        combo->view()->setMinimumWidth(combo->view()->sizeHintForColumn(0) + 24);
    }
    ShowLineOwner(); // the port's device may have become a gateway, or stopped being one
}

int ConnectionGroups::ReadPortNumber() {
    // A number outside 1..16 is reported, replaced by 1 and stored.
    int port = form.Master().Port().portNumber();
    if (port < 1 || port > 16) {
        ShowMessage(QStringLiteral("Ошибочный номер порта: COM ") + QString::number(port));
        port = 1;
        form.Master().Port().setPortNumber(1);
        form.Ini().WriteInteger(settings::kConnection, settings::kPort, 1);
    }
    return port;
}

void ConnectionGroups::LoadConnection() {
    TComPort& com = form.Master().Port();
    const TIniFile& ini = form.Ini();
    const TIniFile::Burst burst(ini);
    if (!com.setPortNumber(ini.ReadInteger(settings::kConnection, settings::kPort, 1)))
        ShowMessage(PortErrorText());
    const int port = ReadPortNumber();
    for (QComboBox* c : portSelectors)
        c->setCurrentIndex(port - 1);

    // A speed the selectors cannot show (out of range, or 14400 within it) is reported and
    // the line runs at the 9600 they show; the replacement is stored, so it is said once.
    const int stored = ini.ReadInteger(settings::kConnection, settings::kSpeed, kDefaultSpeed);
    const int speed = ListedSpeedOr9600(stored);
    if (speed != stored) {
        ShowMessage(QStringLiteral("Ошибочная скорость порта: ") + QString::number(stored));
        ini.WriteInteger(settings::kConnection, settings::kSpeed, speed);
    }
    if (!com.setBaud(speed))
        ShowMessage(QStringLiteral("Ошибка при чтении скорости порта: COM ") +
                    QString::number(com.portNumber()));
    for (QComboBox* c : {ComboBoxBaud1, ComboBoxBaud2, ComboBoxBaud4})
        c->setCurrentIndex(SpeedItemOfRate(speed));

    int parity = ini.ReadInteger(settings::kConnection, settings::kParity, 0);
    if (!com.setParity(parity))
        ShowMessage(QStringLiteral("Ошибка при чтении паритета порта: COM ") +
                    QString::number(com.portNumber()));
    if (parity < 0 || parity > 2) {
        ShowMessage(QStringLiteral("Ошибка в задании контроля четности порта: ") +
                    QString::number(parity));
        parity = 0;
        com.setParity(0);
        ini.WriteInteger(settings::kConnection, settings::kParity, parity);
    }
    for (QComboBox* c : {ComboBoxPar1, ComboBoxPar2, ComboBoxPar4}) c->setCurrentIndex(parity);
    ShowParity();
}

void ConnectionGroups::LoadFixedConnection() {
    TComPort& com = form.Master().Port();
    const TIniFile::Burst burst(form.Ini());
    if (!com.setPortNumber(form.Ini().ReadInteger(settings::kConnection, settings::kPort, 1))) {
        if (form.pageTabs->currentIndex() == 3) form.FallBackToMeasurePage();
        ShowMessage(PortErrorText());
    }
    const int port = ReadPortNumber();
    for (QComboBox* c : {ComboBoxPort2, ComboBoxPort4}) c->setCurrentIndex(port - 1);
    com.setBaud(9600);
    com.setParity(0);
}
