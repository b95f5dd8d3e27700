#pragma once
// The serial devices present on this computer, as the system reports them, with the stable
// path of each (Linux's /dev/serial/by-id link, which keeps naming the same USB adapter
// whichever ttyUSB number it gets).
#include <QList>
#include <QString>

class TComPort;

struct SerialDevice {
    QString location;     // /dev/ttyUSB0, COM3
    QString stablePath;   // /dev/serial/by-id/usb-FTDI_…-port0, or empty
    QString manufacturer;
    QString description;  // the product
    QString serialNumber;
    QString usbId;        // "0403:6001": the USB vendor and product numbers, or empty
};

QList<SerialDevice> ListSerialDevices();
// The link in `byIdDir` that leads to `location`, or an empty text.
QString StablePathOf(const QString& location, const QString& byIdDir = QStringLiteral("/dev/serial/by-id"));
// The port could not be opened for lack of permission: which device, and how to fix it.
// `number` 0: the port was named by its device alone.
QString PortAccessText(int number, const QString& device);
// Whether the port's user sends another request after a failure: the texts of a lost
// device and of a failed gateway connection then add that the next request tries again;
// a single exchange that ends with the failure (a command of the command line) has none.
enum class NextRequest { Follows, None };
// Why the port cannot be used, in one sentence naming its device; empty when unknown. A
// gateway with a name of its own is named «name» (tcp://HOST:PORT).
QString PortFailureText(const TComPort& port, NextRequest next = NextRequest::Follows,
                        const QString& gatewayName = {});
// The port could not be opened: PortAccessText for a user without permission, else
// "Не удалось открыть порт COMn (device)" and why. `number` 0: the port was named by its
// device alone.
QString PortOpenFailedText(int number, const TComPort& port, NextRequest next = NextRequest::Follows);
