#pragma once
// The tab "Настройка метрологии" (TSSetMetrol): the connection scheme and ratios group at
// the top, the sub-tabs of the three-wire and four-wire readings, and the metrology link
// (kinds 27, 25, then the readings poll 29 and the store 37 through the sequence).
#include "device/CalibValues.h"

#include <span>
#include <QWidget>
#include <array>
#include <cstdint>

class CalibrationSequence;
class SchemeGroup;
class QComboBox;
class QLabel;
class ValueEntryDialog;
class TUpDown;
class QDialog;
class QGroupBox;
class QProgressBar;
class QPushButton;
class QTabWidget;
class PageHost;
class TStatusLight;

class MetrologyTab : public QWidget {
    Q_OBJECT
public:
    MetrologyTab(PageHost& host, CalibrationSequence& sequence);

    // The value-entry dialog the readings open; closed when a link ends.
    void UseEntryDialog(ValueEntryDialog* dialog) { entryDialog = dialog; }
    void CloseEntryDialog();
    // The ratio save of the scheme group: its progress hidden, and whether it runs.
    void HideSaveProgress();
    bool RatioSaveRunning() const;

    void startOrStopLink();
    void StopMetrologyLink();
    void storeCalibration();
    void MetrologyLinkStarted(std::span<const uint8_t> data);   // kind 27
    void RatiosAtLinkStart(std::span<const uint8_t> data);      // kind 25
    void CalibValuesAnswered(std::span<const uint8_t> data);    // kind 29
    void CalibrationSaved();                          // kind 37
    void DecodeCalibValues(std::span<const uint8_t> data);
    float CheckReading(int channel, float x);
    void writePhaseVoltageReference(QPushButton* button);
    void writeCurrentReference(QPushButton* button);
    void writeUabReference();
    void writeUbcReference();
    void PowerStep(uint16_t reg, TUpDown* spin);
    void SendInfoToForm2(QLabel* reading);
    void EnterReferenceValue(float value);
    void ReferenceAccepted(); // kind 13
    // Locks or unlocks what the link's start press locks.
    void LockForMetrologyLink(bool locked);
    // Shows the sub-tab of the selected scheme and snaps both voltage fields.
    void ApplyScheme();
    // The ratios of a function-3 answer into the ratio fields.
    void ShowMaxValues(std::span<const uint8_t> data);
    void EnableCalibControls(bool on);
    void EnableSchemeGroup(bool on);

private:
    void WireMaster();
    void BuildSubTabs();
    QWidget* BuildReadingRow(QWidget* parent, int row);
    void QueueReference(int reg, float value);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A request of the link or a step of the ratio save ended without its answer.
    void ExchangeFailed(bool refused);

    PageHost& host;
    CalibrationSequence& sequence;
    ValueEntryDialog* entryDialog = nullptr;
    SchemeGroup* GroupBoxNetSchKp = nullptr; // the scheme and ratios
    QTabWidget* PageControl2or3Elem = nullptr;
    QWidget* threeWireSheet = nullptr; // three-wire
    QWidget* fourWireSheet = nullptr; // four-wire
    QPushButton* BitBtnSetNet = nullptr;
    TStatusLight* metrologyLamp = nullptr;
    QPushButton* BitBtnSeveSetInfo = nullptr;
    // By row of CalibChannels: the reading, its hidden deviation label, its "Ввод".
    std::array<QLabel*, kCalibChannelCount> readings{};
    std::array<QLabel*, kCalibChannelCount> deviationLabels{};
    std::array<QPushButton*, kCalibChannelCount> enterButtons{};
    QLabel* StaticTextPs = nullptr;
    QLabel* StaticTextQs = nullptr;
    std::array<QLabel*, 4>
        powerUnits{}; // StaticTextPa_, StaticTextPb_, StaticTextPc_, StaticTextP_
    // UpDownPa0, Pb0, Pc0, Pa1, Pb1, Pc1, Psa0, Psa1, Psc0, Psc1; the Tag is the step code.
    std::array<TUpDown*, 10> powerSteps{};
    QLabel* editedReading = nullptr;
};
