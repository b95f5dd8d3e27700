#pragma once
// The one serial port of the tool, over QSerialPort. Port numbers 1 to 16 (0 = none) map to
// devices through a resolver (the settings file's "Порты" section). The port opens itself,
// with its current settings, the first time it is used and stays open; speed and parity apply
// to an open port at once; 8 data bits, 1 stop bit, no flow control.
//
// The output flush never discards bytes already handed over for sending: it pushes Qt's
// write buffer into the driver. The input flush drops both Qt's and the driver's received
// bytes.
//
// A device that goes away while the port is open (a USB adapter pulled out) is noticed by
// the port's resource error or the line's hang-up: the port is closed, so a dead device
// costs no processor time, deviceLost() is emitted once, and the port opens again when it
// is next used.
#include <QObject>
#include <QSerialPort>
#include <cstdint>
#include <functional>

class TComPort : public QObject {
    Q_OBJECT
public:
    using Resolver = std::function<QString(int portNumber)>;
    explicit TComPort(Resolver resolver, QObject* parent = nullptr);

    // Why the port cannot be used: its device went away while it was open, or why the last
    // open failed (the device does not exist, another program holds it, the user may not
    // use it, another reason in lastErrorText()).
    enum class Failure { None, DeviceLost, DeviceMissing, InUse, AccessDenied, Other };

    int portNumber() const { return number; }
    // Sets the number; an open port is closed and the new one opened. False if that failed
    // (the port then stays closed and holds the new number). The number the open port
    // already has changes nothing; a port whose device was lost is opened anew.
    bool setPortNumber(int n);
    int baud() const { return speed; }
    bool setBaud(int baud);
    // 0 none, 1 odd, 2 even.
    int parity() const { return parityCode; }
    bool setParity(int parity);

    bool isOpen() const { return port.isOpen(); }
    QString deviceName() const { return deviceOf(number); }
    // The device port number n stands for: the resolver's, else DefaultComDevice(n); empty
    // for 0 (no port).
    QString deviceOf(int n) const;
    // Opens the port if it is not open; clears stale input after opening.
    bool open();
    // Closes the port; it opens itself again when next used.
    void close();
    // Why the last open or transfer failed.
    QSerialPort::SerialPortError lastError() const { return port.error(); }
    QString lastErrorText() const { return port.errorString(); }
    Failure failure() const { return why; }
    // The last open failed because the user may not use the device (not because another
    // program holds it).
    bool accessDenied() const { return why == Failure::AccessDenied; }
    // The device went away while the port was open, and the port was not opened since.
    bool deviceGone();
    bool flushInput();
    bool flushOutput();
    // Hands the bytes to the driver at once. False if the port cannot be used.
    bool write(const uint8_t* data, int length);
    // Bytes received and not read yet.
    int inBuffer() const { return int(port.bytesAvailable()); }
    // Byte `index` of the unread input (0-based), or -1 when there is none.
    int peek(int index) const;
    // Reads up to `length` bytes; returns how many, or -1 on failure.
    int read(uint8_t* data, int length);

signals:
    // Data arrived; `count` is every unread byte, not only the new ones. Emitted from the
    // event loop, never from inside the serial port's own signal.
    void triggerAvail(int count);
    // The device of the open port went away; the port is closed.
    void deviceLost();
    // The port number, the speed or the parity was set to another value.
    void lineChanged();

private:
    bool applySettings();
    // Whether an error of the open port means that its device is gone.
    bool lostDevice(QSerialPort::SerialPortError error) const;
    // Closes the port after a loss noticed inside QSerialPort's own handling; every use of
    // the port does this first.
    void settleLoss();
    Failure openFailure() const;

    Resolver resolve;
    mutable QSerialPort port;
    int number = 1;
    int speed = 9600;
    int parityCode = 0;
    bool notificationQueued = false;
    bool lossToSettle = false; // the device went away; the port is to be closed
    bool gone = false;
    Failure why = Failure::None;
};

// The device of port number n when the settings file names none: /dev/ttyS(n-1) on
// Linux, COMn on Windows.
QString DefaultComDevice(int n);
