#pragma once
// Where on the line the tool sends: the device's logical number and the one the poll asks.
// The connection groups show and edit them; the pages read them here. Each is kept as the
// text its field holds, so a request takes the number as entered at the moment it is sent,
// and a field that holds no number fails that request with the conversion's own error.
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

    void SetDeviceAddressText(const QString& text);
    void SetPollAddressText(const QString& text);
    void SetPollAddressLocked(bool locked);

signals:
    void deviceAddressTextChanged(const QString& text);
    void pollAddressTextChanged(const QString& text);
    void pollAddressLockChanged(bool locked);

private:
    QString deviceAddressText;
    QString pollAddressText;
    bool pollAddressLocked = false;
};
