#pragma once
// The tab "Прочие настройки" (TSSetTime), hidden unless all pages are asked for: the
// device clock, read (kind 6) and set (kind 17) with its drift from the PC's clock shown,
// optionally following the PC's clock, and the pulse-output mode (register 536, kinds 9
// and 18).
#include <span>
#include <QDateTime>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>

class QCalendarWidget;
class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class PageHost;
class TRadioGroup;
class TTimer;

class ClockTab : public QWidget {
    Q_OBJECT
public:
    explicit ClockTab(PageHost& host);

    void readClock();
    void writeClock();
    void readPulseOutput();
    void writePulseOutput();
    void followPcClock();
    void dateChosen();
    // The answers: `data` is the data part of the function-3 answer.
    void ClockAnswered(std::span<const uint8_t> data);
    void PulseOutputAnswered(std::span<const uint8_t> data);

protected:
    // A mouse press anywhere on the calendar (its month arrows too) or on a spin edit is the
    // user's hand on the date or time: the box stops following the PC's clock.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The clock written: confirmed as the display rows are.
    void clockWritten();
    // A write acknowledged as a main-parameter write.
    void writeAcknowledged(uint16_t reg);

private:
    QWidget* BuildClockGroup();
    QWidget* BuildPulseGroup();
    QSpinBox* NewSpin(QWidget* parent, const char* name, int maximum);
    // The calendar's own arrows, month and year controls and days, named for the
    // accessibility interface.
    void NameCalendarParts();
    // Sets the date and time controls without it counting as the user's change.
    void ShowDateTime(const QDate& date, int hours, int minutes, int seconds);

    PageHost& host;
    QCalendarWidget* sMonthCalendar = nullptr;
    QSpinBox* sSpinEditHour = nullptr;
    QSpinBox* sSpinEditMin = nullptr;
    QSpinBox* sSpinEditSek = nullptr;
    QCheckBox* sCheckSaveCurrTime = nullptr;
    QPushButton* sBitBtnWriteTime = nullptr;
    QPushButton* sBitBtnReadTime = nullptr;
    QLabel* sLabelTimeRW = nullptr;
    QLabel* sLabelCurrTime = nullptr;
    QLabel* sLabelDifTime = nullptr;
    TRadioGroup* RGImpuls = nullptr;
    QPushButton* sBitBtnSaveImpuls = nullptr;
    QPushButton* sBitBtnReadImpuls = nullptr;
    TTimer* TimerClock = nullptr;
    std::array<uint16_t, 6> clockWords{};
    bool settingByProgram = false;
};
