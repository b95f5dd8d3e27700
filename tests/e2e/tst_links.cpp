// The calibration links against the simulated transducer: opening, polling, saving, the
// failure limit, the locks, and the current-output mode writes.
#include "SimFixture.h"
#include "platform/TRadioGroup.h"
#include "platform/TStatusLight.h"
#include "platform/TTimer.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>

namespace {
const QString kStart = QStringLiteral("   Старт");
const QString kStop = QStringLiteral("   Стоп");

QByteArray head(const char* hex) { return QByteArray::fromHex(hex); }

struct Requests {
    QList<QByteArray> seen;
    explicit Requests(sim::Simulator& s) {
        QObject::connect(&s, &sim::Simulator::requestReceived, &s,
                         [this](const QByteArray& r) { seen << r.left(6); });
    }
    int count(const QByteArray& h) const { return int(seen.count(h)); }
};

void openTab(SimFixture& f, int tab) {
    f.w->PageControl1->setCurrentIndex(1);
    f.w->PageControlSetAllParam->setCurrentIndex(tab);
}

bool locked(TForm1& w) {
    return !w.TSSetParam->isEnabled() && !w.TS_4416->isEnabled() && !w.TS_ExtDev->isEnabled() &&
           !w.BitBtnExit->isEnabled();
}
bool unlocked(TForm1& w) {
    return w.TSSetParam->isEnabled() && w.TS_4416->isEnabled() && w.TS_ExtDev->isEnabled() &&
           w.BitBtnExit->isEnabled() && !w.BitBtnSeveSetInfo->isEnabled();
}
} // namespace

class TestLinks : public QObject {
    Q_OBJECT
private slots:
    void metrologyLinkOpensSavesAndEndsAfterTenFailures() {
        SimFixture f;
        f.sim.device().setWord(528, 2); // any value but 0 is three-wire
        Requests rq(f.sim);
        openTab(f, 1);
        QVERIFY(f.w->PageControl2or3Elem->isHidden());
        f.w->BitBtnSetNet->click();
        QVERIFY(locked(*f.w));
        QVERIFY(f.w->BitBtnSeveSetInfo->isEnabled());
        QTRY_COMPARE(f.w->BitBtnSetNet->text(), kStop);
        QVERIFY(f.w->MetrologyLinkOpen);
        QCOMPARE(f.w->ComboBoxSetSch->currentIndex(), 0);
        QCOMPARE(f.w->ThreeWireScheme, 1);
        QVERIFY(!f.w->GroupBoxNetSchKp->isEnabled());
        QCOMPARE(rq.seen.value(0), head("010302100001"));
        // Ratios, then the readings poll about once a second.
        QTRY_COMPARE(rq.count(head("010308000008")), 1);
        QTRY_VERIFY(!f.w->PageControl2or3Elem->isHidden());
        QVERIFY(f.w->PageControl2or3Elem->isTabVisible(0));  // three-wire tab
        QVERIFY(!f.w->PageControl2or3Elem->isTabVisible(1)); // four-wire tab hidden
        QTRY_VERIFY_WITH_TIMEOUT(rq.count(head("01030000003A")) >= 2, 5000);

        // Save: 767 := 0 on the next tick, waited for up to 5000 ms; then the poll resumes.
        f.w->BitBtnSeveSetInfo->click();
        QCOMPARE(f.w->TimerWaitAnsw->interval(), 5000);
        QVERIFY(f.w->CalibWritePending);
        QTRY_COMPARE_WITH_TIMEOUT(f.sim.device().storedCalibrations(), 1, 5000);
        QCOMPARE(rq.count(head("010602FF0000")), 1);
        QTRY_VERIFY(!f.w->CalibWritePending);
        const int polls = rq.count(head("01030000003A"));
        QTRY_VERIFY_WITH_TIMEOUT(rq.count(head("01030000003A")) > polls, 5000);
        QCOMPARE(f.log.texts, QStringList());

        // The device falls silent: the tenth failed exchange ends the link.
        f.sim.setAnswering(false);
        QTRY_COMPARE_WITH_TIMEOUT(f.w->BitBtnSetNet->text(), kStart, 60000);
        QVERIFY(!f.w->MetrologyLinkOpen);
        QCOMPARE(f.w->LinkFailures, uint16_t(0));
        QVERIFY(!f.w->TimerSetAuto->enabled());
        QVERIFY(f.w->PageControl2or3Elem->isHidden());
        QVERIFY(f.w->GroupBoxNetSchKp->isEnabled());
        QVERIFY(unlocked(*f.w));
        // Ending the current-output link on the failure limit writes 766 := 0 as well.
        QTRY_COMPARE(rq.count(head("010602FE0000")), 1);
    }

    void openingReadWithoutLinkUnlocks_data() {
        QTest::addColumn<bool>("exception");
        QTest::newRow("no answer") << false;
        QTest::newRow("exception answer") << true;
    }
    void openingReadWithoutLinkUnlocks() {
        QFETCH(bool, exception);
        SimFixture f;
        if (exception) f.sim.queueFault({sim::Fault::Exception, 2});
        else f.sim.setAnswering(false);
        openTab(f, 1);
        f.w->BitBtnSetNet->click();
        QVERIFY(locked(*f.w));
        QTRY_VERIFY_WITH_TIMEOUT(unlocked(*f.w), 5000);
        QCOMPARE(f.w->BitBtnSetNet->text(), kStart);
        QVERIFY(!f.w->MetrologyLinkOpen);
        QVERIFY(!f.w->TimerSetAuto->enabled());
        QCOMPARE(f.log.texts, exception ? QStringList{"Адрес данных указанный в запросе недоступен"}
                                        : QStringList{});
    }

    void subTabChangeEndsTheLink() {
        SimFixture f;
        openTab(f, 1);
        f.w->BitBtnSetNet->click();
        QTRY_COMPARE(f.w->BitBtnSetNet->text(), kStop);
        f.w->PageControlSetAllParam->setCurrentIndex(2);
        QCOMPARE(f.w->BitBtnSetNet->text(), kStart);
        QVERIFY(!f.w->MetrologyLinkOpen);
        QVERIFY(unlocked(*f.w));
    }

    void currentLink() {
        SimFixture f;
        f.sim.device().setWord(534, 1); // 4-20 mA outputs
        Requests rq(f.sim);
        openTab(f, 2);
        QVERIFY(!f.w->sRadioGroupHwCurr->isEnabled());
        QCOMPARE(f.w->sRadioGroupHwCurr->itemIndex(), 1);
        f.w->sBitBtnSetCurr->click();
        QVERIFY(!f.w->BitBtnExit->isEnabled());
        QTRY_COMPARE(f.w->sBitBtnSetCurr->text(), kStop);
        QCOMPARE(f.w->sComboBoxSelHwCurr->currentIndex(), 1);
        QVERIFY(f.w->sRadioGroupHwCurr->isEnabled());
        QVERIFY(!f.w->sComboBoxSelHwCurr->isEnabled());
        QVERIFY(f.w->BitBtnSeveHwCurrInfo->isEnabled());
        // The middle limit (item 1) puts the outputs in mode 2; then register 532 is polled.
        QTRY_COMPARE_WITH_TIMEOUT(f.sim.device().word(766), uint16_t(2), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(rq.count(head("010302140001")) >= 1, 8000);

        f.w->BitBtnSeveHwCurrInfo->click();
        QCOMPARE(f.w->TimerSetAuto->interval(), 3000);
        QCOMPARE(f.w->SequenceInquiry, &f.w->CurrStepInquiry);
        QCOMPARE(f.w->CurrStepInquiry.StartRegister, uint16_t(767));
        QTRY_COMPARE_WITH_TIMEOUT(f.sim.device().storedCalibrations(), 1, 6000);

        // Stopping writes 766 := 0 at once.
        QTRY_VERIFY(!f.w->AwaitingAnswer);
        QSignalSpy sent(f.w.get(), &TForm1::frameSent);
        f.w->sBitBtnSetCurr->click();
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent[0][0].toByteArray().left(6), head("010602FE0000"));
        QCOMPARE(f.w->sBitBtnSetCurr->text(), kStart);
        QVERIFY(f.w->BitBtnExit->isEnabled());
        QVERIFY(!f.w->sRadioGroupHwCurr->isEnabled());
        QVERIFY(f.w->ApdStatusLight2->isHidden());
        QTRY_COMPARE(f.sim.device().word(766), uint16_t(0));
        QCOMPARE(f.log.texts, QStringList());
    }

    void currentOpeningWithoutDeviceGivesExitBack() {
        SimFixture f;
        f.sim.setAnswering(false);
        openTab(f, 2);
        f.w->sBitBtnSetCurr->click();
        QVERIFY(!f.w->BitBtnExit->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(f.w->BitBtnExit->isEnabled(), 5000);
        QCOMPARE(f.w->sBitBtnSetCurr->text(), kStart);
    }
};

QTEST_MAIN(TestLinks)
#include "tst_links.moc"
