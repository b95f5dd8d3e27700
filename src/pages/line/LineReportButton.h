#pragma once
// "Протокол линии…" in the line overview: the protocol of the overview's listed devices,
// read through the window's master device by device, as one document for the line or, with
// "Отдельный PDF на каждый прибор", as each device's commissioning protocol in a folder.
// It tells the overview which device is being read, and then shows what was written and
// which devices did not answer or refused. Refused while the overview polls the line with its own master, or while
// the line is in use.
#include <QStringList>
#include <QWidget>
#include <functional>

class LineReportRun;
class PageHost;
class QCheckBox;
class QPushButton;
struct LineReport;

class LineReportButton : public QWidget {
    Q_OBJECT
  public:
    // Writes the protocol at `path` (a folder when `perDevice`), the paths written to
    // `written`; the reason it could not, else an empty text. The shell gives the one that
    // prints the protocols.
    using Writer = std::function<QString(const LineReport& report, const QString& path, bool perDevice,
                                         QStringList* written)>;

    // `addresses`: the overview's list as typed; `overviewPolling`: whether the overview's
    // rounds are running.
    LineReportButton(PageHost& host, QWidget* parent, std::function<QString()> addresses,
                     std::function<bool()> overviewPolling);

    void UseWriter(Writer w) { writer = std::move(w); }
    // Reads the listed devices and writes their protocol at `path`; false, with a message,
    // when it cannot start. The outcome is shown in a message when it ends.
    bool WriteReport(const QString& path, bool perDevice);
    bool busy() const;
    LineReportRun* Run() const { return run; }

  signals:
    // A protocol started reading the line (true) or ended (false).
    void busyChanged(bool busy);
    // Which device is being read, then the outcome's first line: for the overview's state.
    void stateChanged(const QString& state);
    // The outcome as shown, once a started protocol ends.
    void reportEnded(const QString& outcome, bool complete);

  private:
    void chooseAndWrite();
    void ended(const QString& portFailure);

    PageHost& host;
    std::function<QString()> addresses;
    std::function<bool()> overviewPolling;
    Writer writer;
    LineReportRun* run = nullptr;
    QPushButton* BtnLineReport = nullptr;
    QCheckBox* CheckLineReportEach = nullptr;
    QString target;
    bool perDeviceTarget = false;
};
