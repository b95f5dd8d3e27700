#pragma once
// "Линия": the transducers of one line in one table, a row per device (address, type,
// program version, line voltages, phase currents, total active power, frequency, the last
// exchange and the time of the last answer), read in turn by a LinePoll at the window's
// period. The devices are the addresses typed in its list ("1-5, 9", kept in the settings
// file) or those the last device search found at the window's speed and parity. A double
// click or Enter on a row makes that device the one every page talks to, and the window
// stays open. The rows can be logged to CSV, the value log's format with the address after
// the time.
//
// It stays open beside the pages and shares the window's master with them: its rounds let
// every page's request go first and go on after it. The auto poll and a calibration link
// hold it (the shell tells it, Hold), and its state line says why until they end.
#include "device/LinePoll.h"

#include <QDialog>

class DeviceScan;
class LineConfigPanel;
class LineReportButton;
class PageHost;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class RowLog;

class LineWindow : public QDialog {
    Q_OBJECT
  public:
    // Creates the window (hidden) and its button "Линия" in the main window's top strip;
    // `scan` is the device search whose last finds the window can take.
    LineWindow(PageHost& host, const DeviceScan& scan);

    LinePoll* Poll() const { return poll; }
    RowLog* Log() const { return log; }
    // Starts the poll of the listed devices, held at once if the line is held. False, with
    // a message, when the list is no list of addresses, no port is chosen or the line is
    // taken by the information channel.
    bool StartPoll();
    void StopPoll();
    // Takes the devices the last search found at the window's speed and parity into the list.
    void TakeFromScan();
    // Makes the device of the selected row the one the pages talk to; refused, with a
    // message, while a page keeps its device (the auto poll, a link, a reading).
    void OpenSelected();
    // Holds the poll while `reason` (the auto poll, a calibration link) has the line, and
    // says so; an empty reason lets it go on.
    void Hold(const QString& reason);
    const QString& HoldReason() const { return holdReason; }
    // What the window's line-in-use says of a running poll.
    static QString PollUse();
    // What the window does on the line: its poll, the protocol's reading or the
    // configurations' run; empty when none runs.
    QString LineUse() const;
    LineConfigPanel* Config() const { return config; }
    // The addresses of the rows chosen, in the table's order.
    QList<int> SelectedAddresses() const;
    // Chooses every device of the list (its rows put in the table before any poll).
    void SelectAll();

  protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ShowDevice(int index);
    void ShowRound(int rounds);
    void SetPolling(bool on);
    // Keeps the list `text`, the period, the skip and the margin in the settings file.
    void KeepSettings(const QString& text);
    int CurrentBaud() const;
    int CurrentParity() const;
    // What keeps the line busy apart from this poll.
    QString OthersLineUse() const;
    void ShowHold();
    // Only one of the poll, the protocol's reading and the configurations' run at a time.
    void ShowRunsBusy();

    QLineEdit* EditLineAddresses = nullptr;
    QPushButton* BtnLineFromScan = nullptr;
    QSpinBox* SpinLinePeriod = nullptr;
    QSpinBox* SpinLineSkip = nullptr;
    QSpinBox* SpinLineMargin = nullptr;
    QPushButton* BtnLineStart = nullptr;
    QPushButton* BtnLineStop = nullptr;
    QPushButton* BtnLineLog = nullptr;
    QPushButton* BtnLineOpen = nullptr;
    QLabel* LabelLineState = nullptr;
    QTableWidget* TableLine = nullptr;
    PageHost& host;
    const DeviceScan& scan;
    LinePoll* poll = nullptr;
    LineConfigPanel* config = nullptr;
    LineReportButton* report = nullptr;
    bool reporting = false;   // as the protocol's reading last said
    bool configuring = false; // as the configurations' run last said
    RowLog* log = nullptr;
    QString holdReason;
};
