#include "pages/measure/PollGroup.h"

#include "pages/PageHost.h"
#include "pages/LineTarget.h"
#include "port/Inquiry.h"
#include "device/MeasuredValues.h"
#include "device/RequestKinds.h"
#include "widgets/Controls.h"
#include "platform/Conversions.h"
#include "widgets/Handlers.h"
#include "widgets/TStatusLight.h"
#include "platform/TComPort.h"
#include "platform/TcpLink.h"
#include "port/LineTiming.h"
#include "port/ModbusMaster.h"

#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {
// Alt+Ч reads, Alt+С stops; the 'o' of "Стoп" is Latin, read as the Cyrillic one.
const char* const kReadCaption = "     &Читать";
const char* const kStopCaption = "     &Стoп";
constexpr int kMaxAutoPeriod = 60000;
// How often the auto poll tries a gateway it cannot reach, at most.
constexpr int kGatewayRetryMs = 3000;
} // namespace

PollGroup::PollGroup(PageHost& host, QWidget* parent)
    : QGroupBox(QStringLiteral("Опрос"), parent), host(host), master(host.Master()), poller(host.Master()) {
    setObjectName(QStringLiteral("GroupBoxPoll"));
    auto* grid = new QGridLayout(this);
    const QString periodCaption = QStringLiteral("Период, мс");
    EditAuto = NewEdit(this, "EditAuto", periodCaption, QStringLiteral("100"));
    EditAuto->setMaximumWidth(70);
    grid->addWidget(NewCaption(this, periodCaption, EditAuto), 0, 0);
    grid->addWidget(EditAuto, 0, 1);
    CheckBoxAuto = Named(new QCheckBox(QStringLiteral("Авто опрос"), this), "CheckBoxAuto");
    grid->addWidget(CheckBoxAuto, 1, 0, 1, 2);
    BitBtnStart = NewButton(this, "BitBtnStart", QString::fromUtf8(kReadCaption));
    grid->addWidget(BitBtnStart, 2, 0);
    pollLamp = Named(new TStatusLight(this), "ApdStatusLight3", QStringLiteral("Лампа опроса"));
    pollLamp->setMeaning(kLampLime, QStringLiteral("идет обмен с прибором"));
    pollLamp->setMeaning(kLampRed, QStringLiteral("прибор не ответил на прошлый запрос"));
    pollLamp->setLitColor(kLampLime);
    pollLamp->setNotLitColor(palette().color(QPalette::Button));
    grid->addWidget(pollLamp, 2, 1, Qt::AlignCenter);

    struct StatRow {
        const char* name;
        const char* caption;
        QLabel** field;
    };
    const StatRow rows[] = {
        {"StaticTextTimeMeasure", "Время ответа:", &StaticTextTimeMeasure},
        {"StaticTextMax", "max =", &StaticTextMax},
        {"StaticTextAllEnquiry", "Всего запросов:", &StaticTextAllEnquiry},
        {"StaticTextNoAnsw", "Нет ответа", &StaticTextNoAnsw},
        {"StaticTextErrCRC", "Ошибка CRC", &StaticTextErrCRC},
    };
    int line = 3;
    for (const StatRow& r : rows) {
        *r.field = NewValueLabel(this, r.name);
        // A fixed size: a new text repaints the label alone and asks for no new layout.
        (*r.field)->setFixedSize(80, (*r.field)->sizeHint().height());
        grid->addWidget(NewCaption(this, QString::fromUtf8(r.caption), *r.field), line, 0);
        grid->addWidget(*r.field, line++, 1);
    }
    ButtonStatClear = NewButton(this, "ButtonStatClear", QStringLiteral("Сброс"));
    grid->addWidget(ButtonStatClear, line, 0, 1, 2);

    TimerAuto = new QTimer(this);
    TimerAuto->setObjectName(QStringLiteral("TimerAuto"));
    TimerAuto->setSingleShot(true);
    TimerAuto->setTimerType(Qt::PreciseTimer);
    TimerAuto->setInterval(100);
    On(TimerAuto, &QTimer::timeout, this, [this] { pollTick(); });
    On(BitBtnStart, &QPushButton::clicked, this, [this] { startOrStopPoll(); });
    On(ButtonStatClear, &QPushButton::clicked, this, [this] { clearStatistics(); });
    On(EditAuto, &QLineEdit::textChanged, this, [this] { periodEdited(); });
    WireMaster();
}

void PollGroup::WireMaster() {
    ModbusMaster* m = &master;
    auto show = [](QLabel* label, uint16_t count) { label->setText(QString::number(count)); };
    On(m, &ModbusMaster::inquiryCounted, this, [this, show] {
        show(StaticTextAllEnquiry, master.statistics().inquiries);
        if (CheckBoxAuto->isChecked()) ArmAutoPoll();
    });
    On(m, &ModbusMaster::frameReceived, this, [this] {
        if (master.backgroundExchange()) return; // the line overview's, not the page's device
        BitBtnStart->setEnabled(true);
        gatewayFailures = 0;
    });
    On(m, &ModbusMaster::crcError, this, [this, show] { show(StaticTextErrCRC, master.statistics().crcErrors); });
    On(m, &ModbusMaster::answerAccepted, this, [this] {
        if (master.backgroundExchange()) return;
        pollLamp->setLitColor(kLampLime);
        pollLamp->setLit(true);
    });
    On(m, &ModbusMaster::answerHandled, this, [this] {
        if (master.backgroundExchange()) return;
        ShowAnswerTime();
        pollLamp->setLit(false);
    });
    On(m, &ModbusMaster::timedOut, this, [this, show] {
        if (master.backgroundExchange()) return;
        show(StaticTextNoAnsw, master.statistics().noAnswers);
        BitBtnStart->setEnabled(true);
        pollLamp->setLitColor(kLampRed);
        pollLamp->setLit(false);
    });
    // The poll is driven by the end of each exchange: never two requests in flight, and no
    // timer ticking while an answer is awaited. It is scheduled as soon as the master is
    // idle, so it goes on while a message box about this exchange is open.
    On(m, &ModbusMaster::answerAccepted, this, [this] {
        if (CheckBoxAuto->isChecked() && pollArmed) ScheduleNextPoll();
    });
    On(m, &ModbusMaster::timedOut, this, [this] {
        if (!master.LastExchangeLost()) gatewayFailures = 0; // the gateway passed the request on
        if (CheckBoxAuto->isChecked() && pollArmed) ScheduleNextPoll();
    });
    // A port that cannot be used ends the auto poll: it would only fail again and again.
    On(m, &ModbusMaster::portFailed, this, [this](PortFailure where) {
        if (where != PortFailure::Send && where != PortFailure::Lost) return;
        BitBtnStart->setEnabled(true);
        // Through a gateway the poll goes on through a network loss, trying again every few
        // seconds, and resumes by itself when the gateway is back: a control room cannot
        // walk to the device to start it again.
        if (autoPollRunning && IsGateway(master.Port().deviceName())) {
            ++gatewayFailures;
            pollLamp->setLitColor(kLampRed);
            pollLamp->setLit(false);
            pollArmed = true;
            TimerAuto->start(std::max(kGatewayRetryMs, pollPeriod));
            return;
        }
        if (autoPollRunning) startOrStopPoll();
        TimerAuto->stop();
        pollArmed = false;
        emit autoPollChanged();
    });
}

void PollGroup::startOrStopPoll() {
    LineTarget& target = host.Target();
    if (autoPollRunning) {
        CheckBoxAuto->setChecked(false);
        autoPollRunning = false;
        gatewayFailures = 0;
        SetButtonText(BitBtnStart, QString::fromUtf8(kReadCaption));
        TimerAuto->stop();
        // Nothing more is sent; a read on the line is answered as usual.
        if (!poller.onLine()) poller.drop();
        pollArmed = false;
        CheckBoxAuto->setEnabled(true);
        host.EnableExit(true);
        pollLamp->setLit(false);
        target.SetPollAddressLocked(false);
        emit autoPollChanged();
        return;
    }
    const int address = target.PollAddress();
    pollLamp->setLitColor(kLampLime);
    pollLamp->setLit(true);
    if (CheckBoxAuto->isChecked()) {
        autoPollRunning = true;
        SetButtonText(BitBtnStart, QString::fromUtf8(kStopCaption));
        CheckBoxAuto->setEnabled(false);
        host.EnableExit(false);
        pollLamp->setLit(false);
        target.SetPollAddressLocked(true);
    } else {
        BitBtnStart->setEnabled(false);
    }
    pollRequest.Address = uint16_t(address);
    Prepare(pollRequest, kind::MeasuredValues);
    SendPollRequest();
    emit autoPollChanged();
}

void PollGroup::SendPollRequest() {
    poller.send(&ModbusMaster::SendInquiry, pollRequest, [this](const ModbusReply& r) {
        if (!r.answered()) return;
        if (const auto reading = DecodeMeasured(r.data())) emit measuredRead(*reading);
    });
}

void PollGroup::ArmAutoPoll() {
    // Armed by another page's request, the poll reads the measured values at the poll's
    // address; without a valid address it cannot poll.
    if (!autoPollRunning) {
        int address = 0;
        if (!TryStrToInt(host.Target().PollAddressText(), address)) return;
        pollRequest.Address = uint16_t(address);
        Prepare(pollRequest, kind::MeasuredValues);
    }
    host.Target().SetPollAddressLocked(true);
    int period = 0;
    if (!TryStrToInt(EditAuto->text(), period)) {
        // No period can be taken from the field: the poll waits until one is entered.
        EditAuto->clear();
        period = 0;
    } else if (period > kMaxAutoPeriod) {
        period = kMaxAutoPeriod;
        EditAuto->setText(QString::number(kMaxAutoPeriod));
    } else if (period < 0) {
        period = 0;
    }
    pollPeriod = period;
    pollArmed = true;
    TimerAuto->setInterval(period);
    emit autoPollChanged();
}

void PollGroup::ScheduleNextPoll() {
    if (pollPeriod <= 0 || master.AwaitingAnswer()) return;
    const TComPort& port = master.Port();
    const double sinceSend = double(QDateTime::currentMSecsSinceEpoch() - master.sendTime());
    const double wait = std::max(pollPeriod - sinceSend, SilenceMs(port.baud(), port.parity() != 0));
    TimerAuto->start(int(std::ceil(wait)));
}

void PollGroup::pollTick() {
    if (!CheckBoxAuto->isChecked()) return;
    host.Target().SetPollAddressLocked(true);
    pollLamp->setLit(true);
    if (!master.AwaitingAnswer()) SendPollRequest();
    // Another's request holds the line: look again a period later (its end reschedules the
    // poll as well, but a request given up without an answer ends with no signal).
    else if (pollArmed && pollPeriod > 0) TimerAuto->start(pollPeriod);
}

void PollGroup::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange && pollLamp)
        pollLamp->setNotLitColor(palette().color(QPalette::Button));
    QGroupBox::changeEvent(event);
}

void PollGroup::clearStatistics() {
    master.ResetStatistics();
    StaticTextNoAnsw->clear();
    StaticTextErrCRC->clear();
    StaticTextAllEnquiry->clear();
}

void PollGroup::periodEdited() {
    // A period entered while the poll runs takes effect at once, so a poll that waited for
    // a valid period resumes.
    int period = 0;
    if (autoPollRunning && TryStrToInt(EditAuto->text(), period)) {
        pollPeriod = std::clamp(period, 0, kMaxAutoPeriod);
        // A period of 0 never fires: a running countdown stops (QTimer would restart it
        // with interval 0 and send at once).
        if (pollPeriod == 0) {
            TimerAuto->stop();
            return;
        }
        TimerAuto->setInterval(pollPeriod);
        if (pollArmed && !TimerAuto->isActive()) ScheduleNextPoll();
    }
}

void PollGroup::ShowAnswerTime() {
    const uint16_t previousMax = master.statistics().maxAnswerMs;
    const qint64 elapsed = master.TakeAnswerTime();
    StaticTextTimeMeasure->setText(
        QStringLiteral("%1c %2mc").arg((elapsed / 1000) % 60).arg(elapsed % 1000));
    if (elapsed > previousMax) StaticTextMax->setText(QStringLiteral("%1mc").arg(master.statistics().maxAnswerMs));
}
