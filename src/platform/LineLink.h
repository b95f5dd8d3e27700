#pragma once
// What carries the bytes of the tool's port: a serial device (SerialLink) or a TCP
// connection to a serial-to-Ethernet gateway that passes the RTU bytes to its RS-485 line
// unchanged (TcpLink). TComPort holds one and uses it through this interface only, so the
// master above it sends the same frames either way.
#include <QByteArray>
#include <QObject>
#include <QString>

// Why a link cannot be used. The first six are a serial device's; the rest a gateway's.
enum class LinkFailure {
    None,
    DeviceLost,      // the device went away while the port was open
    DeviceMissing,   // the device does not exist
    InUse,           // another program holds it
    AccessDenied,    // the user may not use it
    Other,           // another reason, in errorText()
    ConnectTimeout,  // the gateway did not accept the connection within the connect limit
    Refused,         // nothing listens at the gateway's address and port
    HostNotFound,    // the gateway's host name is not known
    Closed,          // the gateway closed the connection while an answer was awaited
    ClosedMidAnswer, // ... after part of an answer had come
    NetworkError,    // the connection failed otherwise, in errorText()
};

class LineLink : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    // Opens the device or starts the connection named `target`; false when that failed at
    // once (failure() says why). A connection made in the background is open meanwhile:
    // what is written waits for it, and opened() or lost() follows.
    virtual bool open(const QString& target) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // The connection is still being made (or settling): what is written waits for it.
    virtual bool opening() const { return false; }
    // Whether the tool sets the line's speed and parity (a gateway keeps its own).
    virtual bool setsLine() const = 0;
    // Speed and parity (0 none, 1 odd, 2 even) for the open link; 8 data bits, 1 stop bit.
    virtual bool setLine(int baud, int parity) = 0;
    // Whether the open link has no error pending.
    virtual bool healthy() const = 0;
    virtual bool clearInput() = 0;
    // Hands what was written on, never discarding it.
    virtual bool pushOutput() = 0;
    // Gives up output that could not go out yet (a connection still being made): a request
    // whose exchange has ended must not reach the line late. Bytes handed on stay.
    virtual void dropPendingOutput() {}
    virtual bool write(const char* data, qint64 length) = 0;
    virtual qint64 bytesAvailable() const = 0;
    virtual QByteArray peek(qint64 length) const = 0;
    virtual qint64 read(char* data, qint64 length) = 0;
    // Ends a loss noticed inside the device's own handling (the link closes now); true when
    // the link was lost and not opened since.
    bool settleLoss() {
        if (lossToSettle) {
            lossToSettle = false;
            closeLost();
            gone = true;
            untold = true;
        }
        return gone;
    }
    // Lost while open, and the loss not yet told by lost(): the link keeps its reason until
    // then, so the first request after a loss cannot bury it under the reason of a reopening.
    bool lossUntold() const { return gone && untold; }
    LinkFailure failure() const { return why; }
    // The process whose lock file marks the device as in use (InUse), or 0 when not known.
    qint64 lockHolder() const { return holder; }
    // Another port was chosen: the failure of the last one no longer applies.
    void forgetFailure() {
        gone = false;
        untold = false;
        why = LinkFailure::None;
        holder = 0;
    }
    virtual QString errorText() const = 0;

  signals:
    void readyRead();
    // A connection made in the background is ready; what was written has gone out.
    void opened();
    // The open link failed (failure() says why) and is closed; it opens again when next used.
    void lost();
    // Bytes that came before anything written on this connection could have been answered
    // (a gateway's held bytes on connecting), dropped unread.
    void inputDropped(const QByteArray& bytes);

  protected:
    // A loss noticed inside the device's or socket's own calls: the link is closed and the
    // loss told from the event loop, never from inside the caller (unless the link was
    // closed or opened anew meanwhile).
    void noticeLoss() {
        lossToSettle = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!settleLoss()) return;
                untold = false;
                emit lost();
            },
            Qt::QueuedConnection);
    }
    // Closes the link after a loss, leaving why() as it is or naming the loss.
    virtual void closeLost() = 0;

    LinkFailure why = LinkFailure::None;
    qint64 holder = 0;
    bool gone = false;         // lost while open, and not opened since
    bool lossToSettle = false; // a loss noticed; the link is to be closed
    bool untold = false;       // the loss settled, lost() not yet emitted
};
