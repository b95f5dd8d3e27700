#pragma once
// The poll group "Опрос" of the measured-values page: the single read, the auto poll and
// the exchange statistics that the master counts.
#include "device/MeasuredValues.h"
#include "port/Inquiry.h"
#include "port/RequestOwner.h"

#include <QGroupBox>

class ModbusMaster;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class PageHost;
class TStatusLight;
class QTimer;

class PollGroup : public QGroupBox {
    Q_OBJECT
public:
    PollGroup(PageHost& host, QWidget* parent);

    // Started with "Авто опрос" ticked and not stopped since: the button shows "Стoп".
    bool AutoPollRunning() const { return autoPollRunning; }
    // A counted request armed the poll while "Авто опрос" is ticked: it sends on its own.
    bool PollArmed() const { return pollArmed; }
    // The auto poll goes on through a gateway's loss; the loss is told at its first failure
    // only, until the gateway answers again.
    bool GatewayLossAlreadySaid() const { return gatewayFailures > 1; }

    void startOrStopPoll();
    void pollTick();
    void clearStatistics();
    void periodEdited();

signals:
    // The values of an answer to the poll's measured-values read.
    void measuredRead(const MeasuredReading& reading);
    // The auto poll started, stopped, or was armed by a counted request.
    void autoPollChanged();

protected:
    // A skin change gives the lamp the new button face as its colour when out.
    void changeEvent(QEvent* event) override;

private:
    void WireMaster();
    void ScheduleNextPoll();
    // Arms the auto poll after a counted request, whichever page sent it.
    void ArmAutoPoll();
    void ShowAnswerTime();
    // Sends the poll's own measured-values read (never another page's request).
    void SendPollRequest();

    QLineEdit* EditAuto = nullptr;
    QCheckBox* CheckBoxAuto = nullptr;
    QPushButton* BitBtnStart = nullptr;
    QPushButton* ButtonStatClear = nullptr;
    QLabel* StaticTextTimeMeasure = nullptr;
    QLabel* StaticTextMax = nullptr;
    QLabel* StaticTextAllEnquiry = nullptr;
    QLabel* StaticTextNoAnsw = nullptr;
    QLabel* StaticTextErrCRC = nullptr;
    TStatusLight* pollLamp = nullptr;
    // The next request of the auto poll: started when an exchange ends, for the later of
    // the period since the previous send and the line's silence after the answer.
    QTimer* TimerAuto = nullptr;
    bool autoPollRunning = false;
    int pollPeriod = 0;    // ms; 0: no repetition
    bool pollArmed = false; // a counted request armed the poll
    int gatewayFailures = 0; // failures in a row of the auto poll through a gateway

    PageHost& host;
    ModbusMaster& master;
    RequestOwner poller;
    TInquiry pollRequest; // the measured-values read at the poll's address
};
