// The device clock and the pulse output against the simulator: the clock set to a given
// time and to the PC's, read back with its difference, a clock that forms no date, the
// write button given back, and the pulse-output mode both ways.
#include "SimFixture.h"
#include "widgets/TRadioGroup.h"
#include "platform/TTimer.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

namespace {
// Shows all pages first, since the clock tab is hidden until then (see hiddenUnlessAsked), then
// selects the main tab at index 1 and, in the settings tab widget, the clock tab.
void openClockTab(SimFixture& f) {
    f.w->ShowAllPages();
    f.w->pageTabs->setCurrentIndex(1);
    Find<QTabWidget>(*f.settings, "PageControlSetAllParam")->setCurrentWidget(f.clock);
}
// Waits up to 4 seconds until the master awaits no answer, that is until the exchange started last
// has ended.
void waitIdle(SimFixture& f) { QTRY_VERIFY_WITH_TIMEOUT(!f.m->AwaitingAnswer(), 4000); }
} // namespace

class TestClock : public QObject {
    Q_OBJECT
private slots:
    // The clock tab and main tab 4 stay hidden until ShowAllPages is called or the settings text
    // passed to the fixture sets AllPages=1 under [Страницы]; in that second fixture the clock is
    // expected at tab index 3.
    void hiddenUnlessAsked() {
        SimFixture f;
        QTabWidget* tabs = Find<QTabWidget>(*f.settings, "PageControlSetAllParam");
        QVERIFY(!tabs->isTabVisible(tabs->indexOf(f.clock)));
        QVERIFY(!f.w->pageTabs->isTabVisible(4));
        f.w->ShowAllPages();
        QVERIFY(tabs->isTabVisible(tabs->indexOf(f.clock)));
        QVERIFY(f.w->pageTabs->isTabVisible(4));
        // The same from the settings file.
        SimFixture g(QStringLiteral("\r\n[Страницы]\r\nAllPages=1\r\n"));
        QVERIFY(Find<QTabWidget>(*g.settings, "PageControlSetAllParam")->isTabVisible(3));
        QVERIFY(g.w->pageTabs->isTabVisible(4));
    }

    void setToAGivenTimeAndToThePcs() {
        SimFixture f;
        openClockTab(f);
        QList<QByteArray> requests;
        QObject::connect(&f.sim, &sim::Simulator::requestReceived, [&](const QByteArray& r) { requests << r; });
        Find<QCalendarWidget>(*f.clock, "sMonthCalendar")->setSelectedDate(QDate(2020, 1, 5));
        Find<QSpinBox>(*f.clock, "sSpinEditHour")->setValue(1);
        Find<QSpinBox>(*f.clock, "sSpinEditMin")->setValue(2);
        Find<QSpinBox>(*f.clock, "sSpinEditSek")->setValue(3);
        Find<QPushButton>(*f.clock, "sBitBtnWriteTime")->click();
        // The write button stays disabled while the write is in flight and comes back once the
        // answer is handled.
        QVERIFY(!Find<QPushButton>(*f.clock, "sBitBtnWriteTime")->isEnabled());
        waitIdle(f);
        QVERIFY(Find<QPushButton>(*f.clock, "sBitBtnWriteTime")->isEnabled());
        // Seconds first, the year with its century.
        QCOMPARE(requests.value(0).left(19), QByteArray::fromHex("0110090000060C" "0003" "0002" "0001" "0005" "0001" "07E4"));
        QVERIFY(f.log.texts.contains(QStringLiteral("Информация записана ")));
        // Only the start is compared: the device's clock runs on, so the last digit of the seconds
        // may have moved.
        f.clock->readClock();
        waitIdle(f);
        QVERIFY(Find<QLabel>(*f.clock, "sLabelTimeRW")
                    ->text()
                    .startsWith(QStringLiteral("05.01.2020 01:02:0")));
        QCOMPARE(Find<QSpinBox>(*f.clock, "sSpinEditHour")->value(), 1);

        // Following the PC's clock, then writing: the device is within a second of the PC.
        Find<QCheckBox>(*f.clock, "sCheckSaveCurrTime")->setChecked(true);
        // Checking the box makes the page follow the PC's clock on its timer, so the calendar
        // reaches today's date within 2.5 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(Find<QCalendarWidget>(*f.clock, "sMonthCalendar")->selectedDate(),
                                  QDate::currentDate(), 2500);
        QVERIFY(Find<QCheckBox>(*f.clock, "sCheckSaveCurrTime")
                    ->isChecked()); // the tick is no user's change
        Find<QPushButton>(*f.clock, "sBitBtnWriteTime")->click();
        waitIdle(f);
        Find<QPushButton>(*f.clock, "sBitBtnReadTime")->click();
        // Reading the clock also clears the following.
        QVERIFY(!Find<QCheckBox>(*f.clock, "sCheckSaveCurrTime")->isChecked());
        waitIdle(f);
        const QString difference = Find<QLabel>(*f.clock, "sLabelDifTime")->text();
        // The clock's second may roll over between the write and the read, so 00:00:01 is accepted
        // too.
        QVERIFY2(difference == u"00:00:00" || difference == u"00:00:01", qPrintable(difference));
        QVERIFY(!Find<QLabel>(*f.clock, "sLabelCurrTime")->text().isEmpty());
        // A hand-made change stops the following.
        Find<QCheckBox>(*f.clock, "sCheckSaveCurrTime")->setChecked(true);
        // Adding one modulo 60 keeps the minute in range and always changes it, e.g. 59 becomes 0.
        Find<QSpinBox>(*f.clock, "sSpinEditMin")
            ->setValue((Find<QSpinBox>(*f.clock, "sSpinEditMin")->value() + 1) % 60);
        QVERIFY(!Find<QCheckBox>(*f.clock, "sCheckSaveCurrTime")->isChecked());
        // So does a click on the date that is already selected.
        Find<QCheckBox>(*f.clock, "sCheckSaveCurrTime")->setChecked(true);
        // The clicked signal is emitted by hand with the date already selected, so the selection
        // itself does not change.
        emit Find<QCalendarWidget>(*f.clock, "sMonthCalendar")
            ->clicked(Find<QCalendarWidget>(*f.clock, "sMonthCalendar")->selectedDate());
        QVERIFY(!Find<QCheckBox>(*f.clock, "sCheckSaveCurrTime")->isChecked());
        // And a click that changes no value: the month arrow, or into a spin edit. The next
        // tick then leaves the month the user went to.
        QCalendarWidget* calendar = Find<QCalendarWidget>(*f.clock, "sMonthCalendar");
        Find<QCheckBox>(*f.clock, "sCheckSaveCurrTime")->setChecked(true);
        const int month = calendar->monthShown();
        // qt_calendar_nextmonth is the object name Qt gives the calendar's next-month button.
        QTest::mouseClick(Find<QToolButton>(*calendar, "qt_calendar_nextmonth"), Qt::LeftButton);
        QVERIFY(!Find<QCheckBox>(*f.clock, "sCheckSaveCurrTime")->isChecked());
        // followPcClock is called directly rather than waiting for the timer; month % 12 + 1 wraps
        // December to January.
        f.clock->followPcClock();
        QCOMPARE(calendar->monthShown(), month % 12 + 1);
        Find<QCheckBox>(*f.clock, "sCheckSaveCurrTime")->setChecked(true);
        QTest::mouseClick(Find<QSpinBox>(*f.clock, "sSpinEditSek")->findChild<QLineEdit*>(),
                          Qt::LeftButton);
        QVERIFY(!Find<QCheckBox>(*f.clock, "sCheckSaveCurrTime")->isChecked());
    }

    void yearWrittenAsShown() {
        // The year register holds the year with its century: the calendar offers no date
        // whose year would reach the device as another number.
        SimFixture f;
        openClockTab(f);
        QList<QByteArray> requests;
        QObject::connect(&f.sim, &sim::Simulator::requestReceived, [&](const QByteArray& r) { requests << r; });
        // Years below 1000 and above 9999 are asked for; the test reads back what the calendar
        // kept and needs it to have four digits.
        for (const QDate& asked : {QDate(-5, 3, 1), QDate(999, 3, 1), QDate(10000, 3, 1)}) {
            Find<QCalendarWidget>(*f.clock, "sMonthCalendar")->setSelectedDate(asked);
            const int year =
                Find<QCalendarWidget>(*f.clock, "sMonthCalendar")->selectedDate().year();
            QVERIFY2(year >= 1000 && year <= 9999, qPrintable(QString::number(year)));
            requests.clear();
            Find<QPushButton>(*f.clock, "sBitBtnWriteTime")->click();
            waitIdle(f);
            // Bytes 17 and 18 of the write request must equal that year as four hex digits, e.g.
            // 1000 gives 03e8.
            QCOMPARE(requests.value(0).mid(17, 2).toHex(), QByteArray::number(year, 16).rightJustified(4, '0'));
        }
    }

    void clockThatFormsNoDate() {
        SimFixture f;
        openClockTab(f);
        Find<QSpinBox>(*f.clock, "sSpinEditHour")->setValue(5);
        // The frozen clock holds, as the expected label shows, hour 24 and month 13, fields that
        // form no date.
        f.sim.device().freezeClock({10, 20, 24, 1, 13, 2026, 0});
        Find<QPushButton>(*f.clock, "sBitBtnReadTime")->click();
        waitIdle(f);
        QCOMPARE(Find<QLabel>(*f.clock, "sLabelTimeRW")->text(),
                 QStringLiteral("01.13.2026 24:20:10"));
        // With no date, no difference to the PC is computed and a dash is shown; seconds and
        // minutes are still taken into the spins.
        QCOMPARE(Find<QLabel>(*f.clock, "sLabelDifTime")->text(), QStringLiteral("—"));
        QCOMPARE(Find<QSpinBox>(*f.clock, "sSpinEditSek")->value(), 10);
        QCOMPARE(Find<QSpinBox>(*f.clock, "sSpinEditMin")->value(), 20);
        QCOMPARE(Find<QSpinBox>(*f.clock, "sSpinEditHour")->value(), 5); // 24 does not fit
        // And no message is logged for the bad date.
        QVERIFY(f.log.texts.isEmpty());
    }

    // The window is shown and activated so that the spin edits can take keyboard focus.
    void emptiedSpinEditShowsZero() {
        SimFixture f;
        f.w->show();
        QApplication::setActiveWindow(f.w.get());
        openClockTab(f);
        for (QSpinBox* spin :
             {Find<QSpinBox>(*f.clock, "sSpinEditHour"), Find<QSpinBox>(*f.clock, "sSpinEditMin"),
              Find<QSpinBox>(*f.clock, "sSpinEditSek")}) {
            spin->setValue(7);
            spin->setFocus();
            QTRY_VERIFY(spin->hasFocus());
            spin->selectAll();
            // Emptying the selected text with backspace leaves 0 rather than an empty box.
            QTest::keyClick(spin, Qt::Key_Backspace);
            QCOMPARE(spin->text(), QStringLiteral("0"));
            QCOMPARE(spin->value(), 0);
            QTest::keyClicks(spin, "5");
            // Moving focus away commits the typed 5.
            Find<QPushButton>(*f.clock, "sBitBtnReadTime")->setFocus();
            QTRY_VERIFY(!spin->hasFocus());
            QCOMPARE(spin->value(), 5);
        }
    }

    void writeButtonBackAfterTimeOut() {
        SimFixture f;
        // A shortened answer time-out lets the silent device's write end within the 3-second wait,
        // counted as one missing answer.
        f.shortTimeOut();
        openClockTab(f);
        f.sim.setAnswering(false);
        Find<QPushButton>(*f.clock, "sBitBtnWriteTime")->click();
        QVERIFY(!Find<QPushButton>(*f.clock, "sBitBtnWriteTime")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(Find<QPushButton>(*f.clock, "sBitBtnWriteTime")->isEnabled(),
                                 3000);
        QCOMPARE(f.m->statistics().noAnswers, uint16_t(1));
    }

    void pulseOutput() {
        SimFixture f;
        openClockTab(f);
        Find<TRadioGroup>(*f.clock, "RGImpuls")->setItemIndex(3);
        Find<QPushButton>(*f.clock, "sBitBtnSaveImpuls")->click();
        waitIdle(f);
        // Radio item 3 reaches the device as word 536 holding 3.
        QCOMPARE(f.sim.device().word(536), uint16_t(3));
        QVERIFY(f.log.texts.contains(QStringLiteral("Информация записана ")));
        // Reading back maps word values to items: 1 selects item 1, while 7 selects item 4.
        const std::pair<uint16_t, int> reads[] = {{1, 1}, {7, 4}};
        for (const auto& [value, item] : reads) {
            f.sim.device().setWord(536, value);
            Find<QPushButton>(*f.clock, "sBitBtnReadImpuls")->click();
            waitIdle(f);
            QCOMPARE(Find<TRadioGroup>(*f.clock, "RGImpuls")->itemIndex(), item);
        }
    }
};

// A full GUI application main, since the test drives real widgets and, in
// emptiedSpinEditShowsZero, a shown window.
QTEST_MAIN(TestClock)
#include "tst_clock.moc"
