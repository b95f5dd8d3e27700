#pragma once
// The configurations of the devices chosen in "Линия": read into a folder (one file per
// device), compared with a file, or a file written to them after the list of what changes
// on each and one question. A table shows each device's outcome; "Стоп" ends the run after
// the device being written and says which devices were done.
//
// The requests go through the main window's master as one owner, one at a time: a page's
// requests and the auto poll share the line with the run. A write that moves a device to
// new line settings is followed there through the connection groups, and the line goes back
// to the run's own settings for the next device. Closing the main window during a write
// waits for the device being written, then closes.
#include "device/LineConfigRun.h"
#include "port/RequestOwner.h"

#include <QWidget>
#include <functional>

class PageHost;
class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

class LineConfigPanel : public QWidget {
    Q_OBJECT
public:
    // What the panel asks of the overview that holds it.
    struct Overview {
        // The addresses of the devices chosen, in the table's order (none: nothing chosen).
        std::function<QList<int>()> selected;
        // Chooses every device of the overview's list.
        std::function<void()> selectAll;
        // Whether the overview's own poll has the line.
        std::function<bool()> polling;
    };
    LineConfigPanel(PageHost& host, Overview overview, QWidget* parent);

    // Each reads the chosen devices with a message when it cannot start (nothing chosen, the
    // line in use, no file); false then. A write asks once before it writes anything.
    bool ReadConfigs(const QString& folder);
    bool CompareWith(const QString& path);
    bool WriteFile(const QString& path);
    // Ends the run after the device being written.
    void Stop();
    bool Busy() const { return job != Job::None; }
    const LineConfigRun& Run() const { return run; }
    // The outcomes shown, one a row.
    const QList<LineConfigRun::Device>& Shown() const { return shown; }

signals:
    void busyChanged(bool busy);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Job { None, Read, Compare, Plan, Write };
    bool begin(Job j, LineConfigRun::Job runJob, const QList<int>& addresses);
    // The run's next request after its pause, or the end of the job.
    void next();
    void sendNow();
    void followLine();
    void ended();
    void planEnded();
    void saveReadings();
    void showRows(const QList<LineConfigRun::Device>& devices);
    void showProgress();
    void setBusy(Job j);
    QList<int> chosen();
    bool loadFile(const QString& path);

    PageHost& host;
    Overview overview;
    QPushButton* BtnLineSelectAll = nullptr;
    QPushButton* BtnLineConfigRead = nullptr;
    QPushButton* BtnLineConfigWrite = nullptr;
    QPushButton* BtnLineConfigCompare = nullptr;
    QPushButton* BtnLineConfigStop = nullptr;
    QLabel* LabelLineConfigState = nullptr;
    QTableWidget* TableLineConfig = nullptr;
    QTimer* pause = nullptr;

    // In the background: each device's outcome is shown in the table, not as the pages' device.
    RequestOwner owner;
    LineConfigRun run;
    Job job = Job::None;
    QString folder;
    DeviceConfig file;
    QList<LineConfigRun::Device> planned;
    QList<LineConfigRun::Device> shown;
    bool closeWanted = false; // the main window waits for the run's end to close
};
