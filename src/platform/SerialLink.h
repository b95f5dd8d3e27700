#pragma once
// A serial device as the port's link, over QSerialPort: 8 data bits, 1 stop bit, no flow
// control. Pushing the output never discards bytes already handed over: it writes Qt's
// buffer into the driver. Clearing the input drops both Qt's and the driver's received
// bytes. A device another running program has locked (PortLock.h) is not opened.
//
// A device that goes away while the port is open (a USB adapter pulled out) is noticed by
// the port's resource error or the line's hang-up: the port is closed, so a dead device
// costs no processor time, lost() is emitted once, and the port opens again when next used.
#include "platform/LineLink.h"

#include <QSerialPort>

class SerialLink : public LineLink {
    Q_OBJECT
  public:
    explicit SerialLink(QObject* parent = nullptr);

    bool open(const QString& device) override;
    void close() override;
    bool isOpen() const override { return port.isOpen(); }
    bool setsLine() const override { return true; }
    bool setLine(int baud, int parity) override;
    bool healthy() const override { return port.error() == QSerialPort::NoError; }
    bool clearInput() override;
    bool pushOutput() override;
    bool write(const char* data, qint64 length) override;
    qint64 bytesAvailable() const override { return port.bytesAvailable(); }
    QByteArray peek(qint64 length) const override { return port.peek(length); }
    qint64 read(char* data, qint64 length) override;
    QString errorText() const override { return port.errorString(); }

  private:
    // Whether an error of the open port means that its device is gone.
    bool lostDevice(QSerialPort::SerialPortError error) const;
    void closeLost() override;
    LinkFailure openFailure() const;

    mutable QSerialPort port;
    QString deviceName;
    int speed = 9600;
    int parityCode = 0;
};
