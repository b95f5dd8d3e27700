#pragma once
// The page "   Энергия   " (sTabSheet8), hidden unless all pages are asked for: the four
// energy counters (kind 34), the date of the last clearing (kind 7), the clearing command
// (register 538 := 0, asked first), and the 3-minute and 30-minute power profiles read
// record by record into their tables and charts (kinds 8, 35, 36), with progress, a stop
// button and export to CSV.
#include "device/ProfileDownload.h"

#include "pages/Page.h"

#include <span>
#include <QDateTime>
#include <QElapsedTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

class ModbusMaster;
class ProfileView;
struct ModbusReply;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTextStream;
class QTimer;
class PageHost;

class EnergyPage : public QWidget, public Page {
    Q_OBJECT
public:
    explicit EnergyPage(PageHost& host);

    QString lineUse() const override {
        return readingOpen ? QStringLiteral("идет чтение профиля мощности") : QString();
    }

    // A profile reading runs.
    bool ReadingRunning() const { return readingOpen; }
    // The reading's states and requests.
    ProfileDownload& Download() { return download; }
    // The PC's clock the profile times are computed from.
    void SetPcClock(std::function<QDateTime()> clock) { pcClock = std::move(clock); }
    // The pause before each next record of a 30-minute reading.
    void SetRecordPause(int ms) { recordPauseMs = ms; }
    // Gives the clearing button back after a write the device acknowledged.
    void EnableClearButton();

    void readCounters();
    void readClearingDate();
    void clearEnergy();
    void readProfile();
    void stopProfileRead();

signals:
    // The clearing written: acknowledged as a main-parameter write.
    void writeAcknowledged(uint16_t reg);

private:
    // The answers; `data` is the data of a function-3 answer.
    void EnergyCountersAnswered(std::span<const uint8_t> data);
    void ClearingDateAnswered(std::span<const uint8_t> data);
    // The outcome of the reading's own request.
    void ProfileReplied(const ModbusReply& r);
    QWidget* BuildLeftColumn();
    QWidget* BuildProfiles();
    void Wire();
    void ShowRecordTime(const QDateTime& t);
    // Sends the reading's next request after `pauseMs`, once no other exchange is in flight.
    void SendAfterPause(int pauseMs);
    void SendNext();
    // Fills the main inquiry record with the request the reading is at and sends it; the
    // reading ends when it cannot go out.
    bool SendRequest();
    // Ends the reading; `brokenBy`: why a failed request broke it off.
    void EndReading(const QString& brokenBy = {});
    void UpdateProgress(int done, int total);
    void SaveCsv(const QString& suggested, const std::function<void(QTextStream&)>& write);
    void WriteCountersCsv(QTextStream& out) const;

    QTabWidget* sPageControlEn = nullptr;   // 0: 3-minute, 1: 30-minute profile
    std::array<QLabel*, 4> counterLabels{}; // sLabelsEnergyAp, Am, Rp, Rm
    QPushButton* sBitBtnReadEnergy = nullptr;
    QLabel* sLabelClrEnergyTime = nullptr;
    QPushButton* sBitBtnReadClrEnergyTime = nullptr;
    QPushButton* sBitBtnEnClear = nullptr;
    QLabel* sLabelDataReadEn = nullptr;
    QLabel* sLabelTimeReadEn = nullptr;
    QPushButton* profileReadButton = nullptr; // reads the profile of the active tab
    QPushButton* sBitBtnStopReadEn = nullptr;
    QProgressBar* ProgressBarProfile = nullptr;
    QLabel* LabelProfileEnd = nullptr; // that a reading broke off, and why
    QPushButton* BtnSaveEnergyCsv = nullptr;
    ProfileView* profile3min = nullptr;
    ProfileView* profile30min = nullptr;

    PageHost& host;
    ModbusMaster& master;
    std::function<QDateTime()> pcClock = [] { return QDateTime::currentDateTime(); };
    int recordPauseMs = ProfileDownload::kRecordPauseMs;
    ProfileDownload download;
    bool readingOpen = false; // the page shows a reading in progress
    QTimer* pause = nullptr;
    bool sendWhenIdle = false; // the next request waits for its pause and a free line
    int readingRequest = 0;    // numbers the reading's requests: a reply knows whether it is still awaited
    QElapsedTimer readingClock;
    TimeLeft timeLeft;
    std::array<float, 4> counters{};
    QDateTime countersReadAt;
};
