// The calibration links against the simulated transducer: opening, polling, saving, the
// failure limit, the locks, and the current-output mode writes.
#include "SimFixture.h"
#include "device/RequestKinds.h"
#include "widgets/Accessibility.h"
#include "platform/TIniFile.h"
#include "widgets/TRadioGroup.h"
#include "widgets/TStatusLight.h"
#include "platform/TTimer.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>

namespace {
// The captions the link buttons show when idle and while a link runs, compared with DrawnText of
// the button text, leading spaces included.
const QString kStart = QStringLiteral("   Старт");
const QString kStop = QStringLiteral("   Стоп");

// Names a request by the hex of its first six bytes: device address, function, register and then
// count or written value, as in 010602FF0000 for the write of 0 to register 767 that the save
// below sends.
QByteArray head(const char* hex) { return QByteArray::fromHex(hex); }

// The requests the device saw, and the colour both link lamps had taken for each.
struct Requests {
    // The first six bytes of each request the simulator received, in arrival order.
    QList<QByteArray> seen;
    // Kept index for index with seen, because both lists are appended in the same handler; lampsOf
    // relies on that pairing.
    QList<QColor> lamps;
    // Connected with the simulator as context, so the handler runs for every request while the
    // simulator lives and the Requests must stay alive as long. A request taken while the two
    // lamps show different colours records an invalid QColor, which then fails any comparison with
    // lime or blue.
    explicit Requests(SimFixture& f) {
        QObject::connect(&f.sim, &sim::Simulator::requestReceived, &f.sim, [this, &f](const QByteArray& r) {
            seen << r.left(6);
            const QColor c = Find<TStatusLight>(*f.metrology, "ApdStatusLight1")->litColor();
            lamps << (c == Find<TStatusLight>(*f.current, "ApdStatusLight2")->litColor()
                          ? c
                          : QColor());
        });
    }
    // The lamp colour of every request with this head.
    QList<QColor> lampsOf(const QByteArray& h) const {
        // Walks both parallel lists together and keeps the lamp colour of each request whose head
        // equals h exactly.
        QList<QColor> l;
        for (int i = 0; i < seen.size(); ++i)
            if (seen[i] == h) l << lamps[i];
        return l;
    }
    // Counts only exact head matches, so reads of different registers or counts are never mixed.
    int count(const QByteArray& h) const { return int(seen.count(h)); }
};

// Selects the outer page first, then the sub-tab on it; the tests pass 1 for metrology and 2 for
// the current outputs.
void openTab(SimFixture& f, int tab) {
    f.w->pageTabs->setCurrentIndex(1);
    Find<QTabWidget>(*f.settings, "PageControlSetAllParam")->setCurrentIndex(tab);
}

// True only when all four named widgets share the given enabled state; one that differs makes it
// false.
bool allEnabled(SimFixture& f, bool enabled) {
    for (const char* name : {"TSSetParam", "TS_4416", "TS_ExtDev", "BitBtnExit"})
        if (Find(*f.w, name)->isEnabled() != enabled) return false;
    return true;
}
bool locked(SimFixture& f) { return allEnabled(f, false); }
// Beyond the four widgets being enabled, the metrology save button must be disabled, as it is
// whenever no link is open.
bool unlocked(SimFixture& f) {
    return allEnabled(f, true) &&
           !Find<QPushButton>(*f.metrology, "BitBtnSeveSetInfo")->isEnabled();
}
} // namespace

class TestLinks : public QObject {
    Q_OBJECT
private slots:
    // Traces one metrology link from start to end: the opening read of the scheme register, the
    // ratios read, the readings poll, one save, then ten failed exchanges that close it.
    void metrologyLinkOpensSavesAndEndsAfterTenFailures() {
        SimFixture f;
        f.shortTimeOut();
        f.sim.device().setWord(528, 2); // any value but 0 is three-wire
        Requests rq(f);
        // Each answer lights the link's lamp before the success tail puts it out.
        QList<bool> litOnAnswer;
        // Records, for each accepted answer, whether the metrology lamp was visible and lit at
        // that moment; every entry must be true.
        QObject::connect(f.m, &ModbusMaster::answerAccepted, [&] {
            litOnAnswer << (!Find<TStatusLight>(*f.metrology, "ApdStatusLight1")->isHidden() &&
                            Find<TStatusLight>(*f.metrology, "ApdStatusLight1")->lit());
        });
        openTab(f, 1);
        QVERIFY(Find<QTabWidget>(*f.metrology, "PageControl2or3Elem")->isHidden());
        Find<QPushButton>(*f.metrology, "BitBtnSetNet")->click();
        // The locks take hold at the click, before any answer arrives, and the save button is
        // usable at once.
        QVERIFY(locked(f));
        QVERIFY(Find<QPushButton>(*f.metrology, "BitBtnSeveSetInfo")->isEnabled());
        QTRY_COMPARE(DrawnText(Find<QPushButton>(*f.metrology, "BitBtnSetNet")->text()), kStop);
        QVERIFY(f.seq->linkState(Link::Metrology) == LinkState::Open);
        QCOMPARE(Find<QComboBox>(*f.metrology, "ComboBoxSetSch")->currentIndex(), 0);
        // Register 528 was set to 2 above, and any non-zero value reads back as the three-wire
        // scheme, 1.
        QCOMPARE(Find<SchemeGroup>(*f.metrology, "GroupBoxNetSchKp")->ThreeWireScheme(),
                 uint16_t(1));
        QVERIFY(!Find<SchemeGroup>(*f.metrology, "GroupBoxNetSchKp")->isEnabled());
        // The first request the device saw is the single-register read of 528, the scheme
        // register.
        QCOMPARE(rq.seen.value(0), head("010302100001"));
        // Ratios, then the readings poll about once a second.
        QTRY_COMPARE(rq.count(head("010308000008")), 1);
        QTRY_VERIFY(!Find<QTabWidget>(*f.metrology, "PageControl2or3Elem")->isHidden());
        QVERIFY(Find<QTabWidget>(*f.metrology, "PageControl2or3Elem")
                    ->isTabVisible(0)); // three-wire tab
        QVERIFY(!Find<QTabWidget>(*f.metrology, "PageControl2or3Elem")
                     ->isTabVisible(1)); // four-wire tab hidden
        // Two polls of the readings block within 5 s show the poll repeats rather than running
        // once.
        QTRY_VERIFY_WITH_TIMEOUT(rq.count(head("01030000003A")) >= 2, 5000);

        // Save: 767 := 0 on the next tick, waited for up to 5000 ms; then the poll resumes.
        int storeWait = 0;
        // Captures the answer wait in force at the moment the store frame leaves; the save must
        // wait 5000 ms instead of the short timeout set above.
        QObject::connect(f.m, &ModbusMaster::frameSent, [&](const QByteArray& sent) {
            if (sent.startsWith(QByteArray::fromHex("010602FF0000"))) storeWait = f.m->answerWait();
        });
        Find<QPushButton>(*f.metrology, "BitBtnSeveSetInfo")->click();
        // The write is only queued by the click; it goes out on the next tick of the sequence.
        QVERIFY(f.seq->calibWritePending());
        QTRY_COMPARE_WITH_TIMEOUT(f.sim.device().storedCalibrations(), 1, 5000);
        QCOMPARE(rq.count(head("010602FF0000")), 1);
        QCOMPARE(storeWait, 5000);
        QTRY_VERIFY(!f.seq->calibWritePending());
        // Snapshot of the poll count, so the test can see at least one more readings poll once the
        // save is done.
        const int polls = rq.count(head("01030000003A"));
        QTRY_VERIFY_WITH_TIMEOUT(rq.count(head("01030000003A")) > polls, 5000);
        QCOMPARE(f.log.texts, QStringList());
        // Lime after a read, blue after a write, on both lamps.
        for (const QColor& c : rq.lampsOf(head("01030000003A")) + rq.lampsOf(head("010308000008")))
            QCOMPARE(c, QColor(0, 255, 0));
        // Exactly one store write, with both lamps blue when it was sent.
        QCOMPARE(rq.lampsOf(head("010602FF0000")), QList<QColor>{QColor(0, 0, 255)});
        QVERIFY(!litOnAnswer.isEmpty());
        QVERIFY(!litOnAnswer.contains(false));

        // The device falls silent: the tenth failed exchange ends the link.
        int failuresWhileOpen = 0;
        // Counts only timeouts while the link is still Open, so a total of exactly 10 means the
        // tenth failure closed it.
        QObject::connect(f.m, &ModbusMaster::timedOut, [&] {
            if (f.seq->linkState(Link::Metrology) == LinkState::Open) ++failuresWhileOpen;
        });
        f.sim.setAnswering(false);
        QTRY_COMPARE_WITH_TIMEOUT(DrawnText(Find<QPushButton>(*f.metrology, "BitBtnSetNet")->text()), kStart,
                                  60000);
        QCOMPARE(failuresWhileOpen, 10);
        QVERIFY(f.seq->linkState(Link::Metrology) != LinkState::Open);
        // The failure counter goes back to 0 once the link ends, so a later link starts its count
        // afresh.
        QCOMPARE(f.seq->linkFailures(), uint16_t(0));
        QVERIFY(!f.seq->ticking());
        QVERIFY(Find<QTabWidget>(*f.metrology, "PageControl2or3Elem")->isHidden());
        QVERIFY(Find<SchemeGroup>(*f.metrology, "GroupBoxNetSchKp")->isEnabled());
        QVERIFY(unlocked(f));
        // Ending the current-output link on the failure limit writes 766 := 0 as well.
        QTRY_COMPARE(rq.count(head("010602FE0000")), 1);
    }

    void openingReadWithoutLinkUnlocks_data() {
        QTest::addColumn<bool>("exception");
        // The opening read fails either through silence or through an exception answer; only the
        // exception gives a message.
        QTest::newRow("no answer") << false;
        QTest::newRow("exception answer") << true;
    }
    void openingReadWithoutLinkUnlocks() {
        QFETCH(bool, exception);
        SimFixture f;
        f.shortTimeOut();
        if (exception) f.sim.queueFault(*sim::Fault::parse("exc:2"));
        else f.sim.setAnswering(false);
        openTab(f, 1);
        Find<QPushButton>(*f.metrology, "BitBtnSetNet")->click();
        QVERIFY(locked(f));
        QTRY_VERIFY_WITH_TIMEOUT(unlocked(f), 5000);
        QCOMPARE(DrawnText(Find<QPushButton>(*f.metrology, "BitBtnSetNet")->text()), kStart);
        QVERIFY(f.seq->linkState(Link::Metrology) != LinkState::Open);
        QVERIFY(!f.seq->ticking());
        QCOMPARE(f.log.texts, exception ? QStringList{"Адрес данных указанный в запросе недоступен"}
                                        : QStringList{});
    }

    // The port's device goes away while a link runs: the link ends with the one message of
    // the lost port, the locks lift, and the sequence sends nothing more.
    void linkEndsWhenThePortsDeviceIsGone_data() {
        // The same tab numbers openTab uses: 1 metrology, 2 current outputs.
        QTest::addColumn<int>("tab");
        QTest::newRow("metrology") << 1;
        QTest::newRow("current outputs") << 2;
    }
    void linkEndsWhenThePortsDeviceIsGone() {
        QFETCH(int, tab);
        SimFixture f;
        f.shortTimeOut();
        // A file path behind the port; stopping the simulator and removing this file below takes
        // the port's device away, and the one message must name this path.
        const QString link = f.portBehindLink();
        openTab(f, tab);
        QPushButton* start = tab == 1 ? Find<QPushButton>(*f.metrology, "BitBtnSetNet")
                                      : Find<QPushButton>(*f.current, "sBitBtnSetCurr");
        start->click();
        QTRY_COMPARE(DrawnText(start->text()), kStop);
        // Three requests show the link really runs before its device disappears.
        QTRY_VERIFY_WITH_TIMEOUT(f.sim.requestCount() >= 3, 5000);
        f.sim.stop();
        QVERIFY(QFile::remove(link));
        QTRY_COMPARE(DrawnText(start->text()), kStart);
        QVERIFY(!f.seq->linkOpen());
        QVERIFY(!f.seq->ticking());
        QVERIFY(unlocked(f));
        QTest::qWait(2500); // two ticks of the sequence would have come
        // Exactly one message in total, even though the sequence had time for two more ticks.
        QCOMPARE(f.log.texts.size(), 1);
        QVERIFY(f.log.texts[0].contains(link));
    }

    // Leaving the metrology sub-tab ends its link; the caption is checked without waiting, so the
    // link closes within the tab change itself.
    void subTabChangeEndsTheLink() {
        SimFixture f;
        openTab(f, 1);
        Find<QPushButton>(*f.metrology, "BitBtnSetNet")->click();
        QTRY_COMPARE(DrawnText(Find<QPushButton>(*f.metrology, "BitBtnSetNet")->text()), kStop);
        Find<QTabWidget>(*f.settings, "PageControlSetAllParam")->setCurrentIndex(2);
        QCOMPARE(DrawnText(Find<QPushButton>(*f.metrology, "BitBtnSetNet")->text()), kStart);
        QVERIFY(f.seq->linkState(Link::Metrology) != LinkState::Open);
        QVERIFY(unlocked(f));
    }

    void currentLink() {
        SimFixture f;
        f.sim.device().setWord(534, 1); // 4-20 mA outputs
        Requests rq(f);
        openTab(f, 2);
        QVERIFY(!Find<TRadioGroup>(*f.current, "sRadioGroupHwCurr")->isEnabled());
        // The hardware mode is shown from register 534 before the link opens, while the radio
        // group is still disabled.
        QCOMPARE(Find<TRadioGroup>(*f.current, "sRadioGroupHwCurr")->itemIndex(), 1);
        Find<QPushButton>(*f.current, "sBitBtnSetCurr")->click();
        QVERIFY(!f.w->BitBtnExit->isEnabled());
        QTRY_COMPARE(DrawnText(Find<QPushButton>(*f.current, "sBitBtnSetCurr")->text()), kStop);
        QCOMPARE(Find<QComboBox>(*f.current, "sComboBoxSelHwCurr")->currentIndex(), 1);
        QVERIFY(Find<TRadioGroup>(*f.current, "sRadioGroupHwCurr")->isEnabled());
        QVERIFY(!Find<QComboBox>(*f.current, "sComboBoxSelHwCurr")->isEnabled());
        QVERIFY(Find<QPushButton>(*f.current, "BitBtnSeveHwCurrInfo")->isEnabled());
        // The middle limit (item 1) puts the outputs in mode 2; then register 532 is polled.
        QTRY_COMPARE_WITH_TIMEOUT(f.sim.device().word(766), uint16_t(2), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(rq.count(head("010302140001")) >= 1, 8000);

        Find<QPushButton>(*f.current, "BitBtnSeveHwCurrInfo")->click();
        // The save slows the tick to 3000 ms and queues a current-output write whose register is
        // 767.
        QCOMPARE(f.seq->tickInterval(), 3000);
        QCOMPARE(f.seq->queuedKind(), std::optional<uint8_t>(kind::CurrentWrite));
        QCOMPARE(f.seq->queuedRequest()->StartRegister, uint16_t(767));
        QTRY_COMPARE_WITH_TIMEOUT(f.sim.device().storedCalibrations(), 1, 6000);

        // Stopping writes 766 := 0 at once.
        QTRY_VERIFY(!f.m->AwaitingAnswer());
        QSignalSpy sent(f.m, &ModbusMaster::frameSent);
        Find<QPushButton>(*f.current, "sBitBtnSetCurr")->click();
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent[0][0].toByteArray().left(6), head("010602FE0000"));
        QCOMPARE(DrawnText(Find<QPushButton>(*f.current, "sBitBtnSetCurr")->text()), kStart);
        QVERIFY(f.w->BitBtnExit->isEnabled());
        QVERIFY(!Find<TRadioGroup>(*f.current, "sRadioGroupHwCurr")->isEnabled());
        QVERIFY(Find<TStatusLight>(*f.current, "ApdStatusLight2")->isHidden());
        QTRY_COMPARE(f.sim.device().word(766), uint16_t(0));
        QCOMPARE(f.log.texts, QStringList());
    }

    void pageChangeWhileLinkOpensStartsNoPoll() {
        // The opening read is still awaited: the locked measured-values page is no running
        // poll, so choosing it sends nothing and leaves its read button as it was.
        SimFixture f;
        f.sim.setAnswering(false);
        openTab(f, 1);
        Find<QPushButton>(*f.metrology, "BitBtnSetNet")->click();
        // With the device silent the link stays in Opening, the state this test needs.
        QVERIFY(f.seq->linkState(Link::Metrology) == LinkState::Opening);
        QVERIFY(locked(f));
        QSignalSpy sent(f.m, &ModbusMaster::frameSent);
        // Switching to the measured-values page while the link is opening must send nothing.
        f.w->pageTabs->setCurrentIndex(0);
        QCOMPARE(sent.count(), 0);
        QVERIFY(Find<QPushButton>(*f.poll, "BitBtnStart")
                    ->isEnabledTo(f.measure)); // the page itself stays locked
        // Choosing the page did not set the auto poll running.
        QVERIFY(!f.poll->AutoPollRunning());
    }

    // The current-output link fails to open with no device: Exit is disabled at the click and
    // enabled again after the opening read times out.
    void currentOpeningWithoutDeviceGivesExitBack() {
        SimFixture f;
        f.shortTimeOut();
        f.sim.setAnswering(false);
        openTab(f, 2);
        Find<QPushButton>(*f.current, "sBitBtnSetCurr")->click();
        QVERIFY(!f.w->BitBtnExit->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(f.w->BitBtnExit->isEnabled(), 5000);
        QCOMPARE(DrawnText(Find<QPushButton>(*f.current, "sBitBtnSetCurr")->text()), kStart);
    }
};

QTEST_MAIN(TestLinks)
#include "tst_links.moc"
