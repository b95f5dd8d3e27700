/*
 * Reads and sets the device clock and the pulse-output mode over the window's Modbus master. The
 * clock group pairs a calendar and three time spin boxes with a "current time" checkbox. A
 * one-second TTimer copies the PC clock into them while that box is checked, and any user touch on
 * the date or time unchecks it. ShowDateTime sets the controls under the settingByProgram flag so
 * its own changes do not count as the user's. Reads send an inquiry and decode the answer in
 * ClockAnswered or PulseOutputAnswered. Writes send register blocks and report success through the
 * clockWritten and writeAcknowledged signals.
 */
#include "pages/settings/ClockTab.h"

#include "device/SettingsTables.h"

#include "pages/PageHost.h"
#include "pages/LineTarget.h"
#include "pages/Pages.h"
#include "pages/settings/DisplayRowsGroup.h"
#include "pages/settings/MainParamsTab.h"
#include "port/Inquiry.h"
#include "device/ClockValues.h"

#include "device/RequestKinds.h"
#include "widgets/Controls.h"
#include "platform/Conversions.h"
#include "widgets/Handlers.h"
#include "widgets/TRadioGroup.h"
#include "platform/TTimer.h"
#include "port/Crc16.h"
#include "port/ModbusMaster.h"
#include "device/RegisterData.h"
#include "device/Registers.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QEvent>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>
#include <QVBoxLayout>

ClockTab::ClockTab(PageHost& host) : host(host) {
    Named(this, "TSSetTime", QStringLiteral("Прочие настройки"));
    auto* row = new QHBoxLayout(this);
    row->addWidget(BuildClockGroup(), 0, Qt::AlignTop);
    row->addWidget(BuildPulseGroup(), 0, Qt::AlignTop);
    row->addStretch(1);

    // Ticks every 1000 ms for as long as the tab exists. followPcClock does nothing while the
    // checkbox is clear.
    TimerClock = new TTimer(this, 1000);
    TimerClock->setObjectName(QStringLiteral("TimerClock"));
    TimerClock->setEnabled(true);
    On(TimerClock, &TTimer::timeout, this, [this] { followPcClock(); });
    On(sBitBtnReadTime, &QPushButton::clicked, this, [this] { readClock(); });
    On(sBitBtnWriteTime, &QPushButton::clicked, this, [this] { writeClock(); });
    On(sBitBtnReadImpuls, &QPushButton::clicked, this, [this] { readPulseOutput(); });
    On(sBitBtnSaveImpuls, &QPushButton::clicked, this, [this] { writePulseOutput(); });
    // Every change of date or time unchecks the follow box, unless ShowDateTime is making it.
    On(sMonthCalendar, &QCalendarWidget::selectionChanged, this, [this] { dateChosen(); });
    // A click on the date already selected is the user's hand on the date too.
    On(sMonthCalendar, &QCalendarWidget::clicked, this, [this] { dateChosen(); });
    for (QSpinBox* s : {sSpinEditHour, sSpinEditMin, sSpinEditSek}) {
        On(s, &QSpinBox::valueChanged, this, [this] { dateChosen(); });
        // An emptied spin edit shows 0 at once. The spin box itself says nothing while its
        // text is no number, so its line edit is watched.
        if (auto* edit = s->findChild<QLineEdit*>())
            On(edit, &QLineEdit::textChanged, this, [edit](const QString& text) {
                // Writing "0" makes the text a number again, so valueChanged fires and dateChosen
                // unchecks the follow box.
                if (text.isEmpty()) edit->setText(QStringLiteral("0"));
            });
    }
    sMonthCalendar->installEventFilter(this);
    // Mouse presses land on the calendar's child widgets (arrows, year edit, day view), not on the
    // calendar itself, so each child present at construction gets the filter as well.
    for (QWidget* w : sMonthCalendar->findChildren<QWidget*>()) w->installEventFilter(this);
    for (QSpinBox* s : {sSpinEditHour, sSpinEditMin, sSpinEditSek}) {
        s->installEventFilter(this);
        for (QWidget* w : s->findChildren<QWidget*>()) w->installEventFilter(this);
    }
    // Every answer and every time-out give the write button back.
    ModbusMaster* m = &host.Master();
    On(m, &ModbusMaster::frameReceived, this, [this] { sBitBtnWriteTime->setEnabled(true); });
    On(m, &ModbusMaster::timedOut, this, [this] { sBitBtnWriteTime->setEnabled(true); });
}

QSpinBox* ClockTab::NewSpin(QWidget* parent, const char* name, int maximum) {
    auto* s = Named(new QSpinBox(parent), name);
    // Ranges start at 0. ShowDateTime relies on them to skip hour, minute or second values the
    // device cannot have.
    s->setRange(0, maximum);
    s->setValue(0);
    s->setFixedWidth(56);
    return s;
}

QWidget* ClockTab::BuildClockGroup() {
    QGroupBox* group = NewGroup(this, "sGroupBoxTime", QStringLiteral("Дата и время"));
    auto* column = new QVBoxLayout(group);
    sMonthCalendar = Named(new QCalendarWidget(group), "sMonthCalendar");
    sMonthCalendar->setFixedSize(260, 180);
    // The dates whose year the device's year register holds with its century, four digits:
    // the calendar would offer years back to 4713 BC, and a year below 1 would go out as
    // another number.
    sMonthCalendar->setDateRange(QDate(1000, 1, 1), QDate(9999, 12, 31));
    sMonthCalendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    NameCalendarParts();
    column->addWidget(sMonthCalendar);

    auto* times = new QHBoxLayout;
    sSpinEditHour = NewSpin(group, "sSpinEditHour", 23);
    sSpinEditMin = NewSpin(group, "sSpinEditMin", 59);
    sSpinEditSek = NewSpin(group, "sSpinEditSek", 59);
    const std::pair<QSpinBox*, const char*> spins[] = {
        {sSpinEditHour, "часов"}, {sSpinEditMin, "минут"}, {sSpinEditSek, "секунд"}};
    for (const auto& [spin, caption] : spins) {
        spin->setAccessibleName(QString::fromUtf8(caption));
        times->addWidget(spin);
        times->addWidget(NewCaption(group, QString::fromUtf8(caption), spin));
    }
    times->addStretch(1);
    column->addLayout(times);

    sCheckSaveCurrTime = Named(new QCheckBox(QStringLiteral("Текущее время"), group), "sCheckSaveCurrTime");
    column->addWidget(sCheckSaveCurrTime);
    auto* buttons = new QHBoxLayout;
    sBitBtnWriteTime = NewButton(group, "sBitBtnWriteTime", QStringLiteral("Запись"));
    sBitBtnReadTime = NewButton(group, "sBitBtnReadTime", QStringLiteral("Чтение"));
    NameWhich(sBitBtnWriteTime, QStringLiteral("дата и время"));
    NameWhich(sBitBtnReadTime, QStringLiteral("дата и время"));
    buttons->addWidget(sBitBtnWriteTime);
    buttons->addWidget(sBitBtnReadTime);
    column->addLayout(buttons);

    auto* labels = new QGridLayout;
    sLabelTimeRW = NewValueLabel(group, "sLabelTimeRW");
    sLabelCurrTime = NewValueLabel(group, "sLabelCurrTime");
    sLabelDifTime = NewValueLabel(group, "sLabelDifTime");
    labels->addWidget(NewCaption(group, QStringLiteral("Прибор:"), sLabelTimeRW), 0, 0);
    labels->addWidget(sLabelTimeRW, 0, 1);
    labels->addWidget(NewCaption(group, QStringLiteral("Текущее время:"), sLabelCurrTime), 1, 0);
    labels->addWidget(sLabelCurrTime, 1, 1);
    labels->addWidget(NewCaption(group, QStringLiteral("Разница:"), sLabelDifTime), 2, 0);
    labels->addWidget(sLabelDifTime, 2, 1);
    labels->setColumnStretch(1, 1);
    column->addLayout(labels);
    return group;
}

QWidget* ClockTab::BuildPulseGroup() {
    QGroupBox* group = NewGroup(this, "sGroupBoxImpuls", QStringLiteral("Импульсный выход"));
    auto* column = new QVBoxLayout(group);
    RGImpuls = Named(new TRadioGroup(QStringLiteral("Режимы"), kPulseOutputItems, group), "RGImpuls",
                     QStringLiteral("Режимы"));
    RGImpuls->setItemIndex(0);
    column->addWidget(RGImpuls);
    auto* buttons = new QHBoxLayout;
    sBitBtnSaveImpuls = NewButton(group, "sBitBtnSaveImpuls", QStringLiteral("Запись"));
    sBitBtnReadImpuls = NewButton(group, "sBitBtnReadImpuls", QStringLiteral("Чтение"));
    NameWhich(sBitBtnSaveImpuls, QStringLiteral("режим импульсного выхода"));
    NameWhich(sBitBtnReadImpuls, QStringLiteral("режим импульсного выхода"));
    buttons->addWidget(sBitBtnSaveImpuls);
    buttons->addWidget(sBitBtnReadImpuls);
    column->addLayout(buttons);
    return group;
}

void ClockTab::NameCalendarParts() {
    sMonthCalendar->setAccessibleName(QStringLiteral("Дата"));
    const std::pair<const char*, const char*> parts[] = {
        {"qt_calendar_prevmonth", "Предыдущий месяц"}, {"qt_calendar_nextmonth", "Следующий месяц"},
        {"qt_calendar_monthbutton", "Месяц"},          {"qt_calendar_yearbutton", "Год"},
        {"qt_calendar_yearedit", "Год"},               {"qt_calendar_calendarview", "Дата"},
    };
    for (const auto& [name, caption] : parts)
        if (auto* part = sMonthCalendar->findChild<QWidget*>(QLatin1String(name)))
            part->setAccessibleName(QString::fromUtf8(caption));
    // Tab leaves the days for the next control; the arrows move between them.
    if (auto* days = sMonthCalendar->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview")))
        days->setTabKeyNavigation(false);
}

void ClockTab::ShowDateTime(const QDate& date, int hours, int minutes, int seconds) {
    // Set before the first control changes, because setSelectedDate and setValue emit the signals
    // that call dateChosen.
    settingByProgram = true;
    // An invalid date leaves the calendar's selection as it is. ClockAnswered passes one so that
    // only the time is updated.
    if (date.isValid()) sMonthCalendar->setSelectedDate(date);
    const std::pair<QSpinBox*, int> values[] = {{sSpinEditHour, hours}, {sSpinEditMin, minutes}, {sSpinEditSek, seconds}};
    // A value outside a spin edit's range is not shown there rather than clamped.
    for (const auto& [spin, v] : values)
        if (v >= spin->minimum() && v <= spin->maximum()) spin->setValue(v);
    settingByProgram = false;
}

void ClockTab::followPcClock() {
    if (!sCheckSaveCurrTime->isChecked()) return;
    const QDateTime now = QDateTime::currentDateTime();
    ShowDateTime(now.date(), now.time().hour(), now.time().minute(), now.time().second());
}

bool ClockTab::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        dateChosen();
    // The event is never consumed; the watched widget still handles the press.
    return QWidget::eventFilter(watched, event);
}

void ClockTab::dateChosen() {
    if (!settingByProgram) sCheckSaveCurrTime->setChecked(false);
}

void ClockTab::readClock() {
    // Unchecked first, so the timer does not overwrite the time the answer fills in.
    sCheckSaveCurrTime->setChecked(false);
    TInquiry q = Prepared(kind::ClockRead);
    q.Address = uint16_t(host.Target().DeviceAddress());
    host.Master().SendInquiry(q, OnAnswer([this](const ModbusReply& r) { ClockAnswered(r.data()); }));
}

void ClockTab::writeClock() {
    const QDate date = sMonthCalendar->selectedDate();
    // The words go out in register order: seconds, minutes, hours, day, month, year. For example,
    // 14:05:30 sends 30, 5, 14, then the day, month and four-digit year. They are held in a member
    // rather than a local, so the words q.Values points at stay alive after writeClock returns.
    clockWords = {uint16_t(sSpinEditSek->value()),  uint16_t(sSpinEditMin->value()),
                  uint16_t(sSpinEditHour->value()), uint16_t(date.day()),
                  uint16_t(date.month()),           uint16_t(date.year())};
    TInquiry q;
    q.Address = uint16_t(host.Target().DeviceAddress());
    q.StartRegister = reg::Clock;
    // Six registers starting at reg::Clock, one for each word in clockWords.
    q.RegisterCount = 6;
    q.Values = clockWords.data();
    Prepare(q, kind::BlockWrite);
    // Disabled so a second write cannot start while one is pending. The master's frameReceived or
    // timedOut signal enables it again.
    sBitBtnWriteTime->setEnabled(false);
    // A write that never went out gives the button back at once.
    // The device confirms as for the display rows.
    const bool sent = host.Master().SendInquiryWrite16(
        q, OnAnswer([this](const ModbusReply&) { emit clockWritten(); }));
    if (!sent) sBitBtnWriteTime->setEnabled(true);
}

void ClockTab::readPulseOutput() {
    TInquiry q = Prepared(kind::PulseOutputRead);
    q.Address = uint16_t(host.Target().DeviceAddress());
    host.Master().SendInquiry(q, OnAnswer([this](const ModbusReply& r) { PulseOutputAnswered(r.data()); }));
}

void ClockTab::writePulseOutput() {
    TInquiry q = Prepared(kind::SingleWrite);
    q.Address = uint16_t(host.Target().DeviceAddress());
    q.StartRegister = reg::PulseOutput;
    // itemIndex is -1 when no mode is selected; that is sent as mode 0.
    q.WordValue = uint16_t(std::max(RGImpuls->itemIndex(), 0));
    // Acknowledged as a main-parameter write.
    host.Master().SendInquiryWrite06(
        q, OnAnswer([this](const ModbusReply&) { emit writeAcknowledged(reg::PulseOutput); }));
}

void ClockTab::ClockAnswered(std::span<const uint8_t> data) {
    const QDateTime now = QDateTime::currentDateTime();
    sLabelCurrTime->setText(QLocale().toString(now.date(), QLocale::ShortFormat) + u' ' +
                            now.time().toString(QStringLiteral("HH:mm:ss")));
    // Decoded in the same order writeClock uses, so w[0], w[1] and w[2] are seconds, minutes and
    // hours.
    const std::array<uint16_t, 6> w = ClockWordsFrom(data);
    sLabelTimeRW->setText(ClockText(w));
    const QDateTime device = ClockDateTime(w);
    ShowDateTime(QDate(), w[2], w[1], w[0]);
    // The difference is taken against the PC time read before decoding, the same moment shown in
    // sLabelCurrTime.
    sLabelDifTime->setText(ClockDifferenceText(now, device));
}

void ClockTab::PulseOutputAnswered(std::span<const uint8_t> data) {
    // Register values above 4 select item 4 instead of an index past the end of the list.
    RGImpuls->setItemIndex(std::min<int>(RegisterWord(data, 0), 4));
}
