#pragma once
// The tab "Насторойка основных параметров" (TSSetParam): the device's identity, address,
// number, year and both RS-485 channels, with the display-rows group; the three-step read
// chain (kinds 2, 3, 5, through the calibration sequence) and the single writes (kind 18).
#include "device/MainParamRead.h"
#include "port/Inquiry.h"

#include <QString>
#include <QWidget>
#include <cstdint>

class CalibrationSequence;
struct ModbusReply;
class DisplayRowsGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class PageHost;

class MainParamsTab : public QWidget {
    Q_OBJECT
public:
    MainParamsTab(PageHost& host, CalibrationSequence& sequence);

    DisplayRowsGroup* displayRows() const { return displayRowsGroup; }

    void writeMainParams();
    void MainParamChainStep2(const ModbusReply& answer);
    void MainParamChainStep3(const ModbusReply& answer);
    void MainParamChainStep4(const ModbusReply& answer);
    // Ends a running read chain: its step leaves the sequence, the read button comes back.
    void EndMainParamChain();
    void ShowMainParam(const MainParams& params);
    // Writes one main-parameter register with function 6 (kind 18).
    void WriteMainParam(uint16_t reg, int value);
    // The device acknowledged the write of register `written` (this tab's, or one of another
    // page that is acknowledged the same way).
    void WriteAcknowledged(uint16_t written);
    void addressEdited();
    void deviceNumberEdited();
    void yearEdited();
    void addressLeft();
    void deviceNumberLeft();
    void yearLeft();
    // The six controls of the second RS-485 channel.
    void EnableChannel2(bool on);
    // Its speed and parity pair (selectors and write buttons).
    void EnableChannel2Pair(bool on);

signals:
    // A write was acknowledged: the ratio save's progress goes, the energy page's clearing
    // button comes back.
    void writeConfirmed();

private:
    void BuildLayout();
    // The chain's next request into its own record, for the sequence to send.
    void QueueChainStep();
    void WireWrites();
    bool eventFilter(QObject* watched, QEvent* event) override;

    PageHost& host;
    CalibrationSequence& sequence;
    MainParamRead chain;
    DisplayRowsGroup* displayRowsGroup = nullptr;
    QLabel* StaticTextVersPrg = nullptr;
    QLabel* StaticTextNumMeasureParam = nullptr;
    QLabel* StaticTextSchInp = nullptr;
    QLabel* StaticTextVersDev = nullptr;
    QLineEdit* EditReadLog = nullptr;
    QLineEdit* EditNumDev = nullptr;
    QLineEdit* EditReadYear = nullptr;
    QComboBox* ComboBoxBaudComA = nullptr;
    QComboBox* ComboBoxParComA = nullptr;
    QComboBox* sComboBoxStatComB = nullptr;
    QComboBox* ComboBoxBaudComB = nullptr;
    QComboBox* ComboBoxParComB = nullptr;
    QPushButton* BitBtnMainParam = nullptr;
    QPushButton* BitBtnWriteLog = nullptr;
    QPushButton* BitBtnSaveNumDev = nullptr;
    QPushButton* BitBtnWriteYear = nullptr;
    QPushButton* BitBtnWriteBaudComA = nullptr;
    QPushButton* BitBtnWriteParComA = nullptr;
    QPushButton* sBitBtnWriteStatysComB = nullptr;
    QPushButton* BitBtnWriteBaudComB = nullptr;
    QPushButton* BitBtnWriteParComB = nullptr;
    QGroupBox* GroupBoxParComA = nullptr;
    QGroupBox* GroupBoxParComB = nullptr;
};
