#pragma once
// Reads what the protocol of a line needs, device by device, through the window's master:
// each device's configuration and its measured values at that moment (LineReportRead), as
// one owner of requests. A device that does not answer or refuses gets its reason and the
// read goes on; only a port that cannot be used ends it early.
#include "device/LineReport.h"

#include <QHash>
#include <QObject>
#include <memory>
#include <optional>

class PageHost;
class RequestOwner;

class LineReportRun : public QObject {
    Q_OBJECT
  public:
    LineReportRun(PageHost& host, QObject* parent);
    ~LineReportRun() override;

    // Starts with the line's port, speed and parity as the master has them now; false while
    // a read runs.
    bool start(const QList<int>& addresses);
    // Gives up the read: its request is taken back and nothing more is told.
    void stop();
    bool running() const { return read.running() || waiting; }
    // The protocol read so far, complete once finished() was told.
    const LineReport& report() const { return data; }
    // The object and the engineer named in place of those the settings file holds; nothing
    // given keeps the file's.
    void UseParties(const std::optional<QString>& object, const std::optional<QString>& engineer);
    // A configuration write of this session to the device known as `identity`
    // (DeviceIdentity) ended with `outcome`: the protocols made from now on show it in the
    // device's row, the last one only.
    void RecordWrite(const QString& identity, const QString& outcome);

  signals:
    // Device `index` of `count` (at `address`) is being read.
    void deviceStarted(int index, int count, int address);
    // Every device was asked (`portFailure` empty), or the port failed and the read ended.
    void finished(const QString& portFailure);

  private:
    void sendStep();
    void stepTaken();
    void end(const QString& portFailure);

    PageHost& host;
    std::unique_ptr<RequestOwner> owner;
    LineReportRead read;
    LineReport data;
    std::optional<QString> object, engineer;
    QHash<QString, QString> writes; // the last write's outcome by the device's identity
    int shownIndex = -1;
    bool waiting = false; // for the line's silence before the next request
};
