#pragma once
// The one port of the tool. Port numbers 1 to 16 (0 = none) map to devices through a
// resolver (the settings file's "Порты" section); a device is a serial device, or a
// serial-to-Ethernet gateway named "tcp://HOST:PORT" whose TCP connection carries the line's
// bytes (TcpLink), or a Modbus TCP gateway "mbtcp://HOST[:PORT]" (MbtcpLink). The port opens itself, with its current settings, the first time it is
// used and stays open; speed and parity apply to an open serial port at once (a gateway
// keeps its own); 8 data bits, 1 stop bit, no flow control.
//
// The output flush never discards bytes already handed over for sending. The input flush
// drops every received byte.
//
// A device that goes away while the port is open (a USB adapter pulled out, a gateway's
// connection closed or broken) is closed, so it costs no processor time, deviceLost() is
// emitted once, and the port opens again when it is next used.
#include "platform/LineLink.h"

#include <QObject>
#include <cstdint>
#include <functional>

class TComPort : public QObject {
    Q_OBJECT
  public:
    using Resolver = std::function<QString(int portNumber)>;
    explicit TComPort(Resolver resolver, QObject* parent = nullptr);

    // Why the port cannot be used: its device went away while it was open, why the last
    // open failed, or how a gateway's connection failed.
    using Failure = LinkFailure;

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
    // Whether the tool sets the speed and parity of this port's line and keeps its silences;
    // false for a gateway, which keeps its own.
    bool setsLine() const;
    // The longest wait for a gateway's connection (TcpLink::kConnectLimitMs by default).
    void setConnectLimit(int ms);
    int connectLimit() const { return connectLimitMs; }
    // How long a request through a Modbus TCP gateway waits for the answer to the one before
    // it (the master's answer time-out; MbtcpLink).
    void setTransactionLimit(int ms);

    bool isOpen() const { return link && link->isOpen(); }
    // A gateway's connection is still being made or settling: what was written waits for it.
    bool opening() const { return link && link->opening(); }
    QString deviceName() const { return deviceOf(number); }
    // The device port number n stands for: the resolver's, else DefaultComDevice(n); empty
    // for 0 (no port).
    QString deviceOf(int n) const;
    // Opens the port if it is not open; clears stale input after opening.
    bool open();
    // Closes the port; it opens itself again when next used.
    void close();
    // Why the last open or transfer failed, in the words of the device's driver.
    QString lastErrorText() const { return link ? link->errorText() : QString(); }
    Failure failure() const { return link ? link->failure() : Failure::None; }
    // The process whose lock file marks the device as in use, or 0 when not known.
    qint64 lockHolder() const { return link ? link->lockHolder() : 0; }
    // The last open failed because the user may not use the device (not because another
    // program holds it).
    // The device went away while the port was open and deviceLost() has not told it yet.
    bool lossUntold() const { return link && link->lossUntold(); }
    bool accessDenied() const { return failure() == Failure::AccessDenied; }
    // The device went away while the port was open, and the port was not opened since.
    bool deviceGone();
    bool flushInput();
    bool flushOutput();
    // Gives up a request that could not go out yet (a gateway's connection still being
    // made), so that it never reaches the line after its exchange has ended.
    void dropPendingOutput();
    // Hands the bytes on at once. False if the port cannot be used.
    bool write(const uint8_t* data, int length);
    // Bytes received and not read yet.
    int inBuffer() const { return link ? int(link->bytesAvailable()) : 0; }
    // Byte `index` of the unread input (0-based), or -1 when there is none.
    int peek(int index) const;
    // Reads up to `length` bytes; returns how many, or -1 on failure.
    int read(uint8_t* data, int length);

  signals:
    // Data arrived; `count` is every unread byte, not only the new ones. Emitted from the
    // event loop, never from inside the device's own signal.
    void triggerAvail(int count);
    // A gateway's connection made in the background is there; what waited has gone out.
    void opened();
    // The device of the open port went away; the port is closed.
    void deviceLost();
    // What a gateway delivered on connecting, before anything written could be answered
    // (bytes its line sent while no connection was there), dropped unread.
    void inputDropped(const QByteArray& bytes);
    // The port number, the speed or the parity was set to another value.
    void lineChanged();

  private:
    // The link for the current device's kind, made anew when the kind changes.
    LineLink& linkForDevice();

    Resolver resolve;
    LineLink* link = nullptr;
    bool linkIsGateway = false;
    bool linkIsModbusTcp = false; // a gateway that speaks Modbus TCP (MbtcpLink)
    int number = 1;
    int speed = 9600;
    int parityCode = 0;
    int connectLimitMs;
    int transactionLimitMs = 3000; // ModbusMaster::kAnswerTimeoutMs until the master sets it
    bool notificationQueued = false;
};

// The device of port number n when the settings file names none: /dev/ttyS(n-1) on
// Linux, COMn on Windows.
QString DefaultComDevice(int n);
