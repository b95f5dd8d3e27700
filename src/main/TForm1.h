#pragma once
// The one main window: every page and control, the serial port, the timers, the transmit
// and receive buffers, the inquiry records, counters and flags. Its member functions are
// split across the feature folders, one source file per feature.
#include "port/Inquiry.h"

#include <QMainWindow>
#include <QString>
#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QWidget;
class TComPort;
class TIniFile;
class TRadioGroup;
class QDialog;
class TStatusLight;
class TTimer;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // `iniPath`: the settings file; empty means the user's configuration folder.
    explicit TForm1(const QString& iniPath = QString(), QWidget* parent = nullptr);
    ~TForm1() override;

    static QString DefaultIniPath();
    const TIniFile& Ini() const { return *ini; }
    TComPort& Port() { return *ComPort; }

    // ---- Start-up and main window ----
    QWidget* TopStrip = nullptr;
    QPushButton* sBitBtn1 = nullptr;
    QComboBox* sComboBoxSkin = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QPushButton* BitBtnExit = nullptr;
    QStatusBar* StatusBar = nullptr;
    std::array<QLabel*, 2> StatusPanels{};
    QWidget* TS_4416 = nullptr;
    QWidget* TStuning = nullptr;
    QTabWidget* PageControlSetAllParam = nullptr;
    QWidget* TSSetParam = nullptr;
    QWidget* TSSetMetrol = nullptr;
    QWidget* TSSetCurrent = nullptr;
    QWidget* TSSetTime = nullptr;
    QWidget* TS_ExtDev = nullptr;
    QTabWidget* PageControl3 = nullptr;
    QWidget* TSInd = nullptr;
    QWidget* TSAmp = nullptr;
    QWidget* sTabSheet4 = nullptr;
    QWidget* sTabSheet8 = nullptr;
    QTabWidget* sPageControlEn = nullptr;
    QString SkinName;

    void FormCreate();
    void PageControl1Change();
    void BitBtnExitClick();
    void sBitBtn1Click();
    void sComboBoxSkinChange();
    // Shows a page without it counting as the user's page change.
    void ShowPage(int index);

    // ---- Settings file and connection settings ----
    std::array<QComboBox*, 5> PortSelectors{}; // ComboBoxPort1, 3, 2, 4, 5 by page 0..4
    std::array<QGroupBox*, 5> ConnectionGroupBoxes{}; // the "Связь" group of each page
    QComboBox* ComboBoxPort1 = nullptr;
    QComboBox* ComboBoxPort2 = nullptr;
    QComboBox* ComboBoxPort3 = nullptr;
    QComboBox* ComboBoxPort4 = nullptr;
    QComboBox* ComboBoxPort5 = nullptr;
    QComboBox* ComboBoxBaud1 = nullptr;
    QComboBox* ComboBoxBaud2 = nullptr;
    QComboBox* ComboBoxBaud4 = nullptr;
    QComboBox* ComboBoxPar1 = nullptr;
    QComboBox* ComboBoxPar2 = nullptr;
    QComboBox* ComboBoxPar4 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit12 = nullptr;

    void LoadSkin();
    void SaveSkin(const QString& name);
    void LoadConnection();
    void LoadFixedConnection();
    void ComboBoxPort1Change();
    void ComboBoxPort2Change();
    void ComboBoxPort3Change();
    void ComboBoxPort4Change();
    void ComboBoxPort5Change();
    void ComboBoxBaud1Change();
    void ComboBoxBaud2Change();
    void ComboBoxBaud4Change();
    void ComboBoxPar1Change();
    void ComboBoxPar2Change();
    void Edit1Change();
    void Edit2Change();
    void Edit12Change();
    void ControlInfoEdit(QLineEdit* field);

    // ---- Inquiry records, frames and CRC ----
    std::array<uint8_t, 4096> TxFrame{};
    std::array<uint8_t, 4096> RxFrame{};
    uint8_t InquiryKind = 0;
    TInquiry MainInquiry;
    TInquiry LinkMaxValInquiry, ReadMaxValInquiry, LinkSchemeInquiry, ReadSchemeInquiry;
    TInquiry CalibValuesInquiry, CurrLinkInquiry, CurrStatusInquiry;
    TInquiry CalibRefInquiry, CurrRefInquiry, MaxValWriteInquiry, CalibCommandInquiry;
    TInquiry CurrStepInquiry, CurrModeInquiry, CurrLimitInquiry;
    TInquiry* SequenceInquiry = nullptr;

    void InitInquiryRecords();
    // The senders return whether the frame went out (false: the port could not be used).
    bool SendInquiry(TInquiry q);
    bool SendInquiryTun(TInquiry q);
    bool SendInquiryWrite06(TInquiry q);
    bool SendInquiryWrite16Long(TInquiry q);
    bool SendInquiryWrite16(TInquiry q);
    bool SendInquiryRead20(TInquiry q);

    // ---- Request cycle and answer dispatch ----
    TComPort* ComPort = nullptr;
    TTimer* TimerWaitAnsw = nullptr;
    TTimer* TimerMess = nullptr;
    TTimer* TimerAuto = nullptr;
    TTimer* TimerSetAuto = nullptr;
    TTimer* TimerChanInfo = nullptr;
    TTimer* TimerClock = nullptr;
    TTimer* TimerSaveMaxVal = nullptr;
    bool AwaitingAnswer = false;
    uint16_t ExpectedAnswerLength = 0;
    qint64 SendTime = 0; // ms since the epoch
    uint16_t MaxAnswerTime = 0;
    uint16_t InquiryCount = 0;
    uint16_t NoAnswerCount = 0;
    uint16_t CrcErrorCount = 0;
    bool AutoPollRunning = false;
    bool InfoChannelMode = false;
    uint16_t LinkFailures = 0;
    bool CalibWritePending = false;
    bool MetrologyLinkOpen = false;
    bool CurrentLinkOpen = false;

    QLineEdit* EditAuto = nullptr;
    QCheckBox* CheckBoxAuto = nullptr;
    QPushButton* BitBtnStart = nullptr;
    QPushButton* ButtonStatClear = nullptr;
    QLabel* StaticTextTimeMeasure = nullptr;
    QLabel* StaticTextMax = nullptr;
    QLabel* StaticTextAllEnquiry = nullptr;
    QLabel* StaticTextNoAnsw = nullptr;
    QLabel* StaticTextErrCRC = nullptr;
    TStatusLight* ApdStatusLight1 = nullptr;
    TStatusLight* ApdStatusLight2 = nullptr;
    TStatusLight* ApdStatusLight3 = nullptr;
    QProgressBar* sProgressBarSchKp = nullptr;
    // Buttons of later pages that the request cycle enables after an exchange.
    QPushButton* sBitBtnWriteTime = nullptr;
    QPushButton* BitBtnRead = nullptr;
    QPushButton* BitBtnMainParam = nullptr;
    QPushButton* BitBtnSaveIndParam = nullptr;
    QPushButton* sBitBtnEnClear = nullptr;

    // Writes a frame and starts waiting for its answer; false if the port failed.
    bool SendFrame(const uint8_t* frame, int length, int answerLength);
    bool ComPortFailed();
    void FlushComPort();
    void ComPortTriggerAvail(int count);
    void TimerWaitAnswTimer();
    void TimerMessTimer();
    void ShowAnswerTime();
    void ShowStatusMessage(const QString& text);
    void ShowDeviceError(uint8_t code);
    void DispatchAnswer();
    void SuccessTail();
    void BitBtnStartClick();
    void TimerAutoTimer();
    void ButtonStatClearClick();
    void ArmAutoPoll();
    void EditAutoChange();
    void InfoChannelReception(int count);
    std::array<uint8_t, 300> InfoFrame{};
    void DecodeInfoFrame(const uint8_t* data);
    // Hooks of later pages, called by the request cycle after failures and answers.
    void xNoInfoInd(int row);
    void EnableCalibControls(bool on);
    void EnableSchemeGroup(bool on);

    // ---- Measured values ----
    std::array<QLineEdit*, 29> MeasuredFields{};
    bool NoInfoFlag = false;
    float RegisterFloat(const uint8_t* data, int n);
    QString FormatMeasured(int style, double x);
    void DecodeMeasuredValues(const uint8_t* data);
    void ClearMeasuredValues();

    // ---- Main parameters ----
    QLabel* StaticTextVersPrg = nullptr;
    QLabel* StaticTextNumMeasureParam = nullptr;
    QLabel* StaticTextSchInp = nullptr;
    QLabel* StaticTextVersDev = nullptr;
    QLineEdit* EditReadLog = nullptr;
    QLineEdit* EditNumDev = nullptr;
    QLineEdit* EditReadYear = nullptr;
    QComboBox* ComboBoxBrightness = nullptr;
    QComboBox* ComboBoxBaudComA = nullptr;
    QComboBox* ComboBoxParComA = nullptr;
    QComboBox* sComboBoxStatComB = nullptr;
    QComboBox* ComboBoxBaudComB = nullptr;
    QComboBox* ComboBoxParComB = nullptr;
    QPushButton* BitBtnWriteLog = nullptr;
    QPushButton* BitBtnWriteBrightness = nullptr;
    QPushButton* BitBtnSaveNumDev = nullptr;
    QPushButton* BitBtnWriteYear = nullptr;
    QPushButton* BitBtnWriteBaudComA = nullptr;
    QPushButton* BitBtnWriteParComA = nullptr;
    QPushButton* sBitBtnWriteStatysComB = nullptr;
    QPushButton* BitBtnWriteBaudComB = nullptr;
    QPushButton* BitBtnWriteParComB = nullptr;
    QGroupBox* GroupBoxParComA = nullptr;
    QGroupBox* GroupBoxParComB = nullptr;
    QString SavedEditText;

    void BitBtnMainParamClick();
    void MainParamChainStep2(const uint8_t* data);
    void MainParamChainStep3(const uint8_t* data);
    void MainParamChainStep4(const uint8_t* data);
    void ShowMainParam(const uint8_t* data);
    bool ControlInfoCombo(QComboBox* combo);
    // Writes one main-parameter register with function 6 (kind 18).
    void WriteMainParam(uint16_t reg, int value);
    void WriteAcknowledged(const uint8_t* data);
    void EditReadLogChange();
    void EditNumDevChange();
    void EditReadYearChange();
    void EditReadLogExit();
    void EditNumDevExit();
    void EditReadYearExit();
    // The six controls of the second RS-485 channel.
    void EnableChannel2(bool on);
    // Its speed and parity pair (selectors and write buttons).
    void EnableChannel2Pair(bool on);

    // ---- Display rows ----
    std::array<QComboBox*, 3> IndRowSelectors{};
    TInquiry IndRowsInquiry;
    std::array<uint16_t, 3> IndRowsValues{};
    void ShowIndParam(const uint8_t* data);
    void BitBtnSaveIndParamClick();
    void ComboBoxIndParam0Change();
    void RowsWritten(const uint8_t* data);

    // ---- Calibration links and sequence timer ----
    QPushButton* BitBtnSetNet = nullptr;
    QPushButton* BitBtnSeveSetInfo = nullptr;
    QPushButton* sBitBtnSetCurr = nullptr;
    QPushButton* BitBtnSeveHwCurrInfo = nullptr;
    QTabWidget* PageControl2or3Elem = nullptr;
    QWidget* TabSheet4 = nullptr; // three-wire
    QWidget* TabSheet3 = nullptr; // four-wire
    QGroupBox* GroupBoxNetSchKp = nullptr;
    QComboBox* ComboBoxSetSch = nullptr;
    int ThreeWireScheme = 0;
    QComboBox* sComboBoxSelHwCurr = nullptr;
    QPushButton* sBitBtnSaveSelHwCurr = nullptr;
    TRadioGroup* sRadioGroupHwCurr = nullptr;
    QDialog* Form2 = nullptr; // the value-entry dialog, closed when a link ends
    // A start press sent the opening read and its answer has not come yet.
    bool MetrologyLinkOpening = false;
    bool CurrentLinkOpening = false;

    void TimerSetAutoTimer();
    void BitBtnSetNetClick();
    void StopMetrologyLink();
    void BitBtnSeveSetInfoClick();
    void sBitBtnSetCurrClick();
    void StopCurrentLink();
    void BitBtnSeveHwCurrInfoClick();
    void PageControlSetAllParamChange();
    void sBitBtnSaveSelHwCurrClick();
    void MetrologyLinkStarted(const uint8_t* data);   // kind 27
    void RatiosAtLinkStart(const uint8_t* data);      // kind 25
    void CalibValuesAnswered(const uint8_t* data);    // kind 29
    void CalibrationSaved(const uint8_t* data);       // kind 37
    void CurrentLinkStarted(const uint8_t* data);     // kind 30
    void CurrentWriteDone(const uint8_t* data);       // kind 33
    // Locks or unlocks what the metrology link's start press locks.
    void LockForMetrologyLink(bool locked);
    // An opening read ended without opening its link (time-out or exception answer).
    void LinkOpeningFailed();
    // Hooks of the scheme, metrology and current-output adjustments.
    void ApplyScheme();
    void ShowMaxValues(const uint8_t* data);
    void PresetCurrentValues(int variant);
    void EnableCurrentControls(bool on);

signals:
    // Emitted after every frame handed to the port, with its bytes (for tests and benchmarks).
    void frameSent(const QByteArray& frame);
    // Emitted when an exchange has ended: answer handled, exception, or time-out.
    void exchangeEnded();
    // Emitted with every text put into the status line.
    void statusShown(const QString& text);

private:
    void BuildWindow();
    void BuildTopStrip(QWidget* parent);
    void BuildPages();
    void BuildConnectionGroups();
    QGroupBox* BuildConnectionGroup(int page);
    void LayOutPages();
    void BuildCalibrationTabs();
    void BuildMeasurePage();
    void BuildMainParamTab();
    QWidget* BuildDisplayRowsGroup(QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;
    QWidget* BuildPollGroup(QWidget* parent);
    void WireTimers();
    void PortSelectorChanged(int page, bool zeroOnFailure);
    void SpeedSelected(QComboBox* chosen);
    void ApplyParity(int parity);
    void AddressFieldChanged(QLineEdit* field);
    QString PortErrorText() const;
    void FallBackToMeasurePage();
    uint8_t AddressFromEdit2() const;

    TIniFile* ini = nullptr;
    bool programmaticPageSwitch = false;
};
