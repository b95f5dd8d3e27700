#pragma once
// "Порты": the serial devices present (path, stable path, maker, product, serial number)
// and which of the tool's ports Comm1…Comm16 stands for each. A device is assigned to a
// port number in the settings file's section "Порты" (by its stable path where it has
// one, so a USB adapter keeps its number when it is plugged in elsewhere); an assignment
// can be removed, and the port then means its default device again. Below them, the
// serial-to-Ethernet gateways that port numbers stand for (GatewayGroup). Reached from the
// window's top strip.
#include "platform/SerialDevices.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class GatewayGroup;
class PageHost;

class PortsDialog : public QDialog {
    Q_OBJECT
public:
    // Creates the dialog (hidden) and its button in the main window's top strip.
    explicit PortsDialog(PageHost& host);

    // Where the list of devices comes from (the system's by default).
    void setDeviceSource(std::function<QList<SerialDevice>()> source);
    void Refresh();
    // Assigns the selected device to the chosen port number; false with a message when
    // nothing is selected, the port is busy or the settings file cannot be written.
    bool AssignSelected();
    bool ClearAssignment();

private:
    bool Store(int number, const QString& device);
    void ShowMapOfChosen();

    QTableWidget* TablePorts = nullptr;
    QComboBox* ComboComNumber = nullptr; // Comm1 … Comm16
    QLabel* LabelPortMap = nullptr;      // what the chosen number stands for now
    QPushButton* BtnAssignPort = nullptr;
    QPushButton* BtnClearPort = nullptr;
    QPushButton* BtnRefreshPorts = nullptr;
    QPushButton* openButton = nullptr; // BtnPorts in the main window's top strip
    GatewayGroup* gateways = nullptr;  // the gateways, below the serial devices
    PageHost& host;
    std::function<QList<SerialDevice>()> devices = ListSerialDevices;
    QList<SerialDevice> shown;
};
