// Who may put a request on the line, seen from the device's side with each request's time:
// a requester's unanswered request is replaced by its next one, never piled up; a link or
// chain that ends takes back what it had; the auto poll sends only its own read; a write
// goes out once per press; an unanswered request of one requester does not hold up another
// past the time its answer could take.
#include "SimFixture.h"
#include "UserLocale.h"
#include "device/Registers.h"
#include "platform/TTimer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace {
// Every request the device saw, with the milliseconds since the recorder started.
struct TimedRequests {
    struct Seen {
        qint64 ms;
        QByteArray head; // without the CRC
    };
    QList<Seen> seen;
    QElapsedTimer clock;
    QMetaObject::Connection connection;
    explicit TimedRequests(SimFixture& f) {
        clock.start();
        connection = QObject::connect(&f.sim, &sim::Simulator::requestReceived, &f.sim, [this](const QByteArray& r) {
            seen << Seen{clock.elapsed(), r.left(r.size() - 2)};
        });
    }
    ~TimedRequests() { QObject::disconnect(connection); }
    QList<qint64> timesOf(const char* hexHead) const {
        QList<qint64> t;
        for (const Seen& s : seen)
            if (s.head.startsWith(QByteArray::fromHex(hexHead))) t << s.ms;
        return t;
    }
    int count(const char* hexHead) const { return int(timesOf(hexHead).size()); }
    // The frames with their times, for a failure's message.
    QString listing() const {
        QStringList l;
        for (const Seen& s : seen) l << QStringLiteral("%1 ms %2").arg(s.ms).arg(QString::fromLatin1(s.head.toHex(' ')));
        return l.join(u'\n');
    }
};

void openTab(SimFixture& f, int tab) {
    f.w->pageTabs->setCurrentIndex(1);
    Find<QTabWidget>(*f.settings, "PageControlSetAllParam")->setCurrentIndex(tab);
}

// Nothing reaches the device for `ms`.
bool silentFor(SimFixture& f, int ms) {
    QSignalSpy spy(&f.sim, &sim::Simulator::requestReceived);
    return !spy.wait(ms);
}

const char* const kVersionRead = "010302000001";
const char* const kBlockRead = "01030200"; // 10 or 17 registers from 512
const char* const kRowsRead = "010304000006";
const char* const kCalibValues = "01030000003A";
} // namespace

class TestRequestOwners : public QObject {
    Q_OBJECT
private slots:
    // A step of the main-parameter chain that gets no answer goes out again on the next tick
    // of the sequence and is answered; no copies pile up behind the time-out.
    void unansweredChainStepIsSentAgainOnTheNextTick() {
        SimFixture f;
        TimedRequests rq(f);
        openTab(f, 0);
        f.sim.failAfterRequests(2, *sim::Fault::parse("drop")); // the block read, once
        Find<QPushButton>(*f.mainParams, "BitBtnMainParam")->click();
        QTRY_COMPARE_WITH_TIMEOUT(rq.count(kRowsRead), 1, 8000);
        const QList<qint64> block = rq.timesOf(kBlockRead);
        QVERIFY2(block.size() >= 3, qPrintable(rq.listing())); // the version read matches too
        const QList<qint64> blockOnly = block.mid(1);
        QCOMPARE(blockOnly.size(), 2);
        // Sent again a tick later, well before the 3 s time-out.
        QVERIFY2(blockOnly[1] - blockOnly[0] > 500 && blockOnly[1] - blockOnly[0] < 2000, qPrintable(rq.listing()));
        QCOMPARE(f.m->statistics().noAnswers, uint16_t(0));
        QTRY_VERIFY(Find<QPushButton>(*f.mainParams, "BitBtnMainParam")->isEnabled());
        QVERIFY2(silentFor(f, 2500), qPrintable(rq.listing()));
    }

    // The metrology link's readings poll against a silent device: one request a tick, and
    // nothing at all once "Стоп" ends the link.
    void endedLinkSendsNothingMore() {
        SimFixture f;
        TimedRequests rq(f);
        openTab(f, 1);
        Find<QPushButton>(*f.metrology, "BitBtnSetNet")->click();
        QTRY_VERIFY_WITH_TIMEOUT(rq.count(kCalibValues) >= 1, 5000);
        f.sim.setAnswering(false);
        const int before = int(rq.seen.size());
        QTest::qWait(3500); // three ticks and a time-out
        const QList<TimedRequests::Seen> silent = rq.seen.mid(before);
        // One request a tick: no two within half a tick of each other.
        for (int i = 1; i < silent.size(); ++i)
            QVERIFY2(silent[i].ms - silent[i - 1].ms > 500, qPrintable(rq.listing()));
        QVERIFY2(silent.size() >= 2 && silent.size() <= 5, qPrintable(rq.listing()));
        Find<QPushButton>(*f.metrology, "BitBtnSetNet")->click(); // "Стоп"
        QVERIFY2(silentFor(f, 4000), qPrintable(rq.listing()));
        QVERIFY(!f.m->AwaitingAnswer());
        QCOMPARE(f.m->waitingRequests(), 0);
    }

    // Ending the current-output link puts the outputs back to normal at once, however many
    // status reads went unanswered before.
    void endedCurrentLinkRestoresTheOutputsAtOnce() {
        SimFixture f;
        TimedRequests rq(f);
        openTab(f, 2);
        Find<QPushButton>(*f.current, "sBitBtnSetCurr")->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.sim.device().word(reg::CurrentTestMode), uint16_t(2), 5000);
        f.sim.setAnswering(false);
        QTest::qWait(4500);
        f.sim.setAnswering(true);
        QElapsedTimer pressed;
        pressed.start();
        const qint64 at = rq.clock.elapsed();
        Find<QPushButton>(*f.current, "sBitBtnSetCurr")->click(); // "Стоп"
        QTRY_COMPARE_WITH_TIMEOUT(f.sim.device().word(reg::CurrentTestMode), uint16_t(0), 5000);
        const QList<qint64> restore = rq.timesOf("010602FE0000");
        QCOMPARE(restore.size(), 1);
        QVERIFY2(restore[0] - at < 1000, qPrintable(rq.listing()));
        QVERIFY2(silentFor(f, 3500), qPrintable(rq.listing()));
    }

    // "Авто опрос" ticked without "Читать", then the settings read and a write: the poll
    // reads only the measured values, the write goes out once, and no read of zero
    // registers leaves.
    void autoPollSendsOnlyItsOwnRead() {
        SimFixture f;
        TimedRequests rq(f);
        Find<QCheckBox>(*f.poll, "CheckBoxAuto")->setChecked(true);
        openTab(f, 0);
        Find<QPushButton>(*f.mainParams, "BitBtnMainParam")->click();
        QTRY_COMPARE_WITH_TIMEOUT(rq.count(kRowsRead), 1, 8000);
        Find<QLineEdit>(*f.mainParams, "EditNumDev")->setText("4321");
        Find<QPushButton>(*f.mainParams, "BitBtnSaveNumDev")->click();
        QTRY_COMPARE(f.log.texts, QStringList{"Информация записана "});
        QTest::qWait(3000);
        QCOMPARE(rq.count("0106020810E1"), 1);
        QCOMPARE(f.log.texts, QStringList{"Информация записана "});
        for (const TimedRequests::Seen& s : rq.seen) {
            QVERIFY2(s.head.mid(4, 2) != QByteArray(2, '\0') || s.head[1] != 0x03, qPrintable(rq.listing()));
            const bool ownRead = s.head == QByteArray::fromHex(kCalibValues);
            const bool chain = s.head.startsWith(QByteArray::fromHex("01030200")) || s.head == QByteArray::fromHex(kRowsRead);
            QVERIFY2(ownRead || chain || s.head == QByteArray::fromHex("0106020810E1"), qPrintable(rq.listing()));
        }
        Find<QCheckBox>(*f.poll, "CheckBoxAuto")->setChecked(false);
    }

    // A write the device refuses while the chain runs: the refusal is shown, and the chain
    // reads on to the display rows; nothing else is sent after it.
    void refusedWriteDuringTheChain() {
        SimFixture f;
        TimedRequests rq(f);
        openTab(f, 0);
        Find<QPushButton>(*f.mainParams, "BitBtnMainParam")->click();
        QTRY_VERIFY(f.seq->ticking() && !f.m->AwaitingAnswer()); // the block queued
        f.sim.queueFault(*sim::Fault::parse("exc:3"));
        choose(Find<QComboBox>(*f.rows, "ComboBoxBrightness"), 1);
        Find<QPushButton>(*f.rows, "BitBtnWriteBrightness")->click();
        QTRY_COMPARE_WITH_TIMEOUT(rq.count(kRowsRead), 1, 5000);
        QTRY_VERIFY(!f.seq->ticking());
        QCOMPARE(f.log.texts.size(), 1); // the device's refusal
        QVERIFY2(silentFor(f, 2500), qPrintable(rq.listing()));
        QCOMPARE(rq.count(kCalibValues), 0);
    }

    // A write the device does not answer, then the chain pressed a second later: the chain's
    // first read goes out at once, not when the write's 3 s time-out ends.
    void unansweredWriteDoesNotHoldUpTheNextPress() {
        SimFixture f;
        TimedRequests rq(f);
        openTab(f, 0);
        f.sim.queueFault(*sim::Fault::parse("drop"));
        Find<QLineEdit>(*f.mainParams, "EditNumDev")->setText("4321");
        Find<QPushButton>(*f.mainParams, "BitBtnSaveNumDev")->click();
        QTRY_COMPARE(rq.count("0106020810E1"), 1);
        const qint64 written = rq.timesOf("0106020810E1")[0];
        QTest::qWait(1000);
        const qint64 pressed = rq.clock.elapsed();
        Find<QPushButton>(*f.mainParams, "BitBtnMainParam")->click();
        QTRY_COMPARE(rq.count(kVersionRead), 1);
        const qint64 chainSent = rq.timesOf(kVersionRead)[0];
        QVERIFY2(chainSent - pressed < 300 && chainSent - written < 2000, qPrintable(rq.listing()));
        QTRY_COMPARE_WITH_TIMEOUT(rq.count(kRowsRead), 1, 5000);
        QCOMPARE(f.m->statistics().noAnswers, uint16_t(1)); // the write's missing answer, once
        QCOMPARE(rq.count("0106020810E1"), 1);
    }

    // Under Russian regional settings the ratios read from the device are written back as
    // they are: 100/100 V and 5/5 A stay so, never 1/1.
    void ratiosReadBackAndSavedUnderRussianSettings() {
        const UserLocale russian(QStringLiteral("ru_RU"));
        QVERIFY(russian.installed);
        SimFixture f;
        const float block[4] = {130.0f, 100.0f, 6.5f, 5.0f}; // the device keeps 1.3 times the primary
        for (int k = 0; k < 4; ++k) f.sim.device().setFloat(reg::Ratios + 4 * k, block[k]);
        openTab(f, 1);
        SchemeGroup& g = *Find<SchemeGroup>(*f.metrology, "GroupBoxNetSchKp");
        Find<QPushButton>(g, "BitBtnReadSchKp")->click();
        QTRY_COMPARE_WITH_TIMEOUT(Find<QComboBox>(g, "ComboBoxMaxValU")->currentText(), QString("100"), 5000);
        QTRY_VERIFY(!f.seq->ticking());
        QCOMPARE(Find<QComboBox>(g, "ComboBoxMaxValU_")->currentText(), QString("100"));
        QCOMPARE(Find<QComboBox>(g, "ComboBoxMaxValI_")->currentText(), QString("5"));
        QCOMPARE(Find<QComboBox>(g, "ComboBoxMaxValI")->currentText(), QString("5"));
        Find<QPushButton>(g, "BitBtnSaveSchKp")->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.log.texts, QStringList{"Информация записана "}, 10000);
        QCOMPARE(f.sim.device().readFloat(reg::Ratios), 130.0f);
        QCOMPARE(f.sim.device().readFloat(reg::Ratios + 4), 100.0f);
        QCOMPARE(f.sim.device().readFloat(reg::Ratios + 8), 6.5f);
        QCOMPARE(f.sim.device().readFloat(reg::Ratios + 12), 5.0f);

        // The measured values in the user's format.
        f.sim.device().setMeasured(0, 100.0f);
        f.sim.device().setMeasured(27, 1234.56789f);
        f.w->pageTabs->setCurrentIndex(0);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_COMPARE(f.field(0), QString("100,000"));
        QCOMPARE(f.field(27), QString("1\u00A0234,5679"));
    }
};

QTEST_MAIN(TestRequestOwners)
#include "tst_request_owners.moc"
