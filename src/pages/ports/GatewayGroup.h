#pragma once
// The gateways of "Порты": serial-to-Ethernet gateways that pass an RS-485 line's bytes over
// a TCP connection (RTU over TCP), and gateways that speak Modbus TCP. Each entry is a port
// number of the tool that stands for a gateway: the settings file's "Порты" maps it to
// "tcp://HOST:PORT" or "mbtcp://HOST:PORT" and "Шлюзы" keeps the name the user gave it. The list shows them; the fields below it add one to the chosen
// port number or, with an entry selected, edit it.
#include <QGroupBox>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class PageHost;

class GatewayGroup : public QGroupBox {
    Q_OBJECT
  public:
    // `number`: the dialog's port-number list, which the entry goes to. `store` maps a port
    // number to a device the dialog's way (refused while the port is busy).
    GatewayGroup(PageHost& host, QComboBox* number, std::function<bool(int, const QString&)> store,
                 QWidget* parent);

    void Refresh();
    // Maps the chosen port number to the gateway of the fields and stores its name; false
    // with a message when the host or the name is not usable or the store was refused.
    bool AssignGateway();

  private:
    // The selected entry into the fields and the port-number list.
    void ShowSelected();

    PageHost& host;
    QComboBox* ComboComNumber;
    std::function<bool(int, const QString&)> store;
    QTableWidget* TableGateways = nullptr;
    QLineEdit* EditGatewayName = nullptr;
    QLineEdit* EditGatewayHost = nullptr;
    QSpinBox* SpinGatewayPort = nullptr;
    QComboBox* ComboGatewayProtocol = nullptr; // 0 RTU over TCP, 1 Modbus TCP
    QPushButton* BtnAssignGateway = nullptr;
    QList<int> shownNumbers; // the port number of each row
    int protocolShown = 0;   // the protocol item whose usual TCP port the field may hold
};
