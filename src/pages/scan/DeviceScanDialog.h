#pragma once
// "Поиск прибора": finds transducers on the line by address, speed and parity (DeviceScan)
// and, on request, sets the tool's address fields and connection to the one chosen. Reached
// from the window's top strip and Ctrl+F. While it scans, the window's port is closed and
// the scan's own master has the line; the window's connection is not touched unless the
// user applies a found device. It refuses to start while the line is in use.
#include "device/DeviceScan.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;
class PageHost;

class DeviceScanDialog : public QDialog {
    Q_OBJECT
public:
    // Creates the dialog (hidden) and its button in the main window's top strip.
    explicit DeviceScanDialog(PageHost& host);

    DeviceScan* Scan() const { return scan; }
    // Starts addresses 1 to 10 at the window's speed and parity, or the range, speeds and
    // parities chosen. False, with a message, when the line is in use or nothing is chosen.
    bool StartQuick();
    bool StartFull();
    // Sets the address fields, speed and parity of the window to the selected row.
    void ApplySelected();

protected:
    void reject() override;

private:
    ScanLine CurrentLine() const;
    bool Start(ScanPlan plan);
    void Finished(bool cancelled);
    void AddFound(const FoundDevice& d);
    void ShowProgress(int done, int total);
    void SetScanning(bool on);

    QSpinBox* SpinFirst = nullptr;
    QSpinBox* SpinLast = nullptr;
    QSpinBox* SpinMargin = nullptr;
    QList<QCheckBox*> speedChecks;  // CheckSpeed1200 … CheckSpeed38400
    QList<QCheckBox*> parityChecks; // CheckParity0 … CheckParity2
    QPushButton* BtnQuickScan = nullptr;
    QPushButton* BtnFullScan = nullptr;
    QPushButton* BtnCancelScan = nullptr;
    QPushButton* BtnApplyFound = nullptr;
    QProgressBar* ProgressScan = nullptr;
    QLabel* LabelScanState = nullptr;
    QTableWidget* TableFound = nullptr;
    QPushButton* openButton = nullptr; // BtnFindDevice in the main window's top strip
    PageHost& host;
    DeviceScan* scan = nullptr;
    QString probeText;
    bool starting = false; // within start(): a failure there is the port not opening
};
