#pragma once
// Where on the line the tool sends: the port, its speed and parity, the device's logical
// number and the one the poll asks. The connection groups show and edit them and keep them
// here; the pages read them here, and choose another speed or parity through it (the
// groups, the port and the settings file follow). The numbers are kept as the text their
// fields hold, so a request takes the number as entered at the moment it is sent, and a
// field that holds no number fails that request with the conversion's own error.
#include <QObject>
#include <QString>

class LineTarget : public QObject {
    Q_OBJECT
public:
    explicit LineTarget(QObject* parent = nullptr) : QObject(parent) {}

    // The logical number the pages' requests go to ("Логический номер" of the settings page).
    QString DeviceAddressText() const { return deviceAddressText; }
    // The number the poll asks ("Логический номер" of the measured-values page).
    QString PollAddressText() const { return pollAddressText; }
    // The texts above as integers; throw EError when a text is no integer.
    int DeviceAddress() const;
    int PollAddress() const;
    // While the auto poll runs, its number may not be edited.
    bool PollAddressLocked() const { return pollAddressLocked; }

    // The port number (1..16, 0 for none), and the items of the speed and parity lists.
    int PortNumber() const { return portNumber; }
    int SpeedItem() const { return speedItem; }
    int ParityItem() const { return parityItem; }
    // Kept by the connection groups.
    void SetLine(int port, int speed, int parity);
    // A page chooses the line's speed or parity by its item, as the user does on the
    // connection groups.
    void SelectSpeed(int item) { emit speedSelected(item); }
    void SelectParity(int item) { emit paritySelected(item); }

    void SetDeviceAddressText(const QString& text);
    void SetPollAddressText(const QString& text);
    void SetPollAddressLocked(bool locked);

signals:
    void deviceAddressTextChanged(const QString& text);
    void pollAddressTextChanged(const QString& text);
    void pollAddressLockChanged(bool locked);
    void speedSelected(int item);
    void paritySelected(int item);

private:
    QString deviceAddressText;
    QString pollAddressText;
    bool pollAddressLocked = false;
    int portNumber = 0;
    int speedItem = -1;
    int parityItem = -1;
};
