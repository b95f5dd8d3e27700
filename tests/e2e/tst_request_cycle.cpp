// The request cycle end to end: the real window reads the simulated transducer on a
// pseudo-terminal, with the simulator's faults.
#include "RequestCycleTexts.h"
#include "SimFixture.h"
#include "device/MeasuredValues.h"
#include "platform/TComPort.h"
#include "platform/TIniFile.h"
#include "widgets/TStatusLight.h"
#include "platform/TTimer.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

class TestRequestCycle : public QObject {
    Q_OBJECT
private slots:
    // Makes the C locale the default before any test runs, so the expected number texts such as
    // "308.500" and "1,234.5679" do not depend on the machine's locale.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // A single read sends one fixed request frame, locks Start while it waits and fills every
    // measured field from the answer. Field 27 shows four decimals with a group separator, so
    // 1234.56789 becomes "1,234.5679". Field 25 is never set here, so its "50.000" is the
    // simulator's own value.
    void singleReadFillsThePage() {
        SimFixture f;
        f.sim.device().setMeasured(0, 308.5f);
        f.sim.device().setMeasured(27, 1234.56789f);
        f.sim.device().setMeasured(22, -12.5f);
        QSignalSpy sent(f.m, &ModbusMaster::frameSent);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        // Checked straight after the click with no wait: the request frame has already gone out by
        // the time click() returns.
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent[0][0].toByteArray(), QByteArray::fromHex("01030000003AC5D9"));
        QVERIFY(!Find<QPushButton>(*f.poll, "BitBtnStart")->isEnabled());
        QTRY_COMPARE(f.field(0), QString("308.500"));
        QCOMPARE(f.field(27), QString("1,234.5679"));
        QCOMPARE(f.field(22), QString("-12.500"));
        QCOMPARE(f.field(25), QString("50.000"));
        for (int n = 0; n < kMeasuredValueCount; ++n) QVERIFY(!f.field(n).isEmpty());
        QCOMPARE(f.status(), kOk);
        QVERIFY(Find<QPushButton>(*f.poll, "BitBtnStart")->isEnabled());
        QVERIFY(!f.m->AwaitingAnswer());
        QCOMPARE(Find<QLabel>(*f.poll, "StaticTextAllEnquiry")->text(), QString("1"));
        // The time label reads "0c" followed by the answer time in milliseconds and "mc"; only the
        // format is checked, because the number varies from run to run.
        QVERIFY(QRegularExpression("^0c \\d+mc$")
                    .match(Find<QLabel>(*f.poll, "StaticTextTimeMeasure")->text())
                    .hasMatch());
        // After a good answer the exchange light is out.
        QVERIFY(!Find<TStatusLight>(*f.poll, "ApdStatusLight3")->lit());
        QVERIFY(f.log.texts.isEmpty());
    }

    // Only the register the simulator flags shows the no-information text. The loop checks every
    // other index and names the failing index in its message.
    void noInformationShownWhereSent() {
        SimFixture f;
        f.sim.device().setNoInfo(3, true);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_COMPARE(f.field(3), QString("нет информ."));
        for (int n = 0; n < kMeasuredValueCount; ++n)
            if (n != 3) QVERIFY2(f.field(n) != "нет информ.", qPrintable(QString::number(n)));
    }

    // The first read proves the link works; only then does the simulator stop answering, so the
    // time-out is the only change.
    void noAnswer() {
        SimFixture f;
        f.shortTimeOut();
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_VERIFY(!f.field(0).isEmpty());
        f.sim.setAnswering(false);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.status(), kNoAnswer, 5000);
        QCOMPARE(Find<QLabel>(*f.poll, "StaticTextNoAnsw")->text(), QString("1"));
        // A time-out empties the values instead of leaving the previous read's values on show.
        QCOMPARE(f.field(0), QString());
        QVERIFY(Find<QPushButton>(*f.poll, "BitBtnStart")->isEnabled());
        QVERIFY(!f.m->AwaitingAnswer());
        // The light keeps red as its lit colour but is out, so it shows the page's button colour.
        QCOMPARE(Find<TStatusLight>(*f.poll, "ApdStatusLight3")->litColor(), QColor(255, 0, 0));
        QVERIFY(!Find<TStatusLight>(*f.poll, "ApdStatusLight3")->lit());
        QCOMPARE(Find<TStatusLight>(*f.poll, "ApdStatusLight3")->shownColor(),
                 f.poll->palette().color(QPalette::Button));
        // The next read lights it lime again while it waits, and puts it out with the answer.
        f.sim.setAnswering(true);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        // Checked before the answer can arrive: the waiting light is lime as soon as the read
        // starts.
        QCOMPARE(Find<TStatusLight>(*f.poll, "ApdStatusLight3")->shownColor(), QColor(0, 255, 0));
        QTRY_COMPARE(f.status(), kOk);
        QCOMPARE(Find<TStatusLight>(*f.poll, "ApdStatusLight3")->shownColor(),
                 f.poll->palette().color(QPalette::Button));
    }

    // A corrupted answer does not end the exchange: the bad CRC is counted, and the request then
    // runs into its own time-out.
    void corruptedAnswerThenTimeOut() {
        SimFixture f;
        QSignalSpy shown(f.w.get(), &MainWindow::statusShown);
        f.sim.queueFault(*sim::Fault::parse("crc"));
        QElapsedTimer clock;
        clock.start();
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_COMPARE(f.status(), kBadCrc);
        QCOMPARE(Find<QLabel>(*f.poll, "StaticTextErrCRC")->text(), QString("1"));
        QVERIFY(f.m->AwaitingAnswer()); // the request stays in flight
        QTRY_COMPARE_WITH_TIMEOUT(Find<QLabel>(*f.poll, "StaticTextNoAnsw")->text(), QString("1"),
                                  5000);
        // The time-out is not shortened here, so "no answer" comes only after close to the full
        // wait, timed from the click.
        QVERIFY(clock.elapsed() >= 2900);
        // Exactly two statuses are shown: first the bad CRC, then the no-answer status that
        // replaces it.
        QCOMPARE(shown.count(), 2);
        QCOMPARE(shown[1][0].toString(), kNoAnswer);
        QCOMPARE(f.field(0), QString());
    }

    // Codes 2 and 70 have a logged text, while codes 9 and 200 log nothing. The split row delivers
    // the same code-2 answer in two parts.
    void exceptionAnswer_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QList<int>>("split");
        QTest::newRow("02") << 2 << QStringList{"Адрес данных указанный в запросе недоступен"} << QList<int>{};
        QTest::newRow("02 split 3 + 2") << 2 << QStringList{"Адрес данных указанный в запросе недоступен"} << QList<int>{3};
        QTest::newRow("70") << 70 << QStringList{"На изменяемый параметр установлена аппаратная защита"} << QList<int>{};
        QTest::newRow("9, no text") << 9 << QStringList{} << QList<int>{};
        QTest::newRow("200, no text") << 200 << QStringList{} << QList<int>{};
    }
    // An exception answer ends the exchange quietly: the values, the status text, both error
    // counters and the answer timer stay as they were.
    void exceptionAnswer() {
        QFETCH(int, code);
        QFETCH(QStringList, messages);
        QFETCH(QList<int>, split);
        SimFixture f;
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_VERIFY(!f.field(0).isEmpty());
        const QString before = f.field(0);
        // The status message is set after the first read has settled, so a later "earlier" proves
        // that the exception wrote no status of its own.
        QTest::qWait(50);
        f.w->ShowStatusMessage("earlier");
        if (split.isEmpty()) {
            f.sim.queueFault(*sim::Fault::parse(QStringLiteral("exc:%1").arg(code)));
        } else {
            // The exception frame in two parts: the first notification reads nothing.
            QByteArray e = sim::WithCrc(QByteArray::fromHex("0183") + char(code));
            // With the simulator silent, this read's request is the second one the simulator sees,
            // counting the read at the start of the test.
            f.sim.setAnswering(false);
            Find<QPushButton>(*f.poll, "BitBtnStart")->click();
            QTRY_COMPARE(f.sim.requestCount(), 2);
            // Only the first three bytes arrive. After 100 ms the master must still be waiting,
            // because a part-frame is neither an answer nor an error.
            f.sim.sendRaw(e.left(3));
            QTest::qWait(100);
            QVERIFY(f.m->AwaitingAnswer());
            f.sim.sendRaw(e.mid(3));
        }
        // In the unsplit case the fault is queued before this read, so the simulator answers this
        // read with the exception.
        if (split.isEmpty()) Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_VERIFY(!f.m->AwaitingAnswer());
        QCOMPARE(f.log.texts, messages);
        QCOMPARE(f.field(0), before); // the values stay
        QCOMPARE(f.status(), QString("earlier"));
        QVERIFY(Find<QPushButton>(*f.poll, "BitBtnStart")->isEnabled());
        QCOMPARE(Find<QLabel>(*f.poll, "StaticTextNoAnsw")->text(), QString());
        QCOMPARE(Find<QLabel>(*f.poll, "StaticTextErrCRC")->text(), QString());
        QVERIFY(!f.m->answerTimerRunning());
    }

    // Each row gives a fault, the status it must end with, and whether the CRC counter shows 1.
    void disturbedAnswers_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("crcError");
        QTest::newRow("split in three") << "split:40,41:30" << kOk << false;
        QTest::newRow("split byte by byte at the start") << "split:1,1,1:20" << kOk << false;
        QTest::newRow("noise before") << "noise:3" << kNoAnswer << true;
        QTest::newRow("another address") << "other" << kNoAnswer << false;
        // The first copy is the answer; what follows it is no part of it.
        QTest::newRow("repeated") << "repeat" << kOk << false;
    }
    void disturbedAnswers() {
        QFETCH(QString, fault);
        QFETCH(QString, status);
        QFETCH(bool, crcError);
        SimFixture f;
        f.shortTimeOut();
        QSignalSpy shown(f.w.get(), &MainWindow::statusShown);
        f.sim.queueFault(*sim::Fault::parse(fault));
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!f.m->AwaitingAnswer(), 5000);
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.last()[0].toString(), status);
        QCOMPARE(Find<QLabel>(*f.poll, "StaticTextErrCRC")->text(), QString(crcError ? "1" : ""));
        // Field 25 is filled only when the exchange ended well.
        QCOMPARE(f.field(25).isEmpty(), status != kOk);
        // The line is clean again: the next read succeeds.
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        // The fault is used up after one exchange, so the second read must show the simulator's
        // value again.
        QTRY_COMPARE(f.field(25), QString("50.000"));
    }

    void timeOutShownBeforeThePortErrorBox() {
        // The port goes away while an answer is awaited: its error box opens over a page
        // that already shows the time-out.
        SimFixture f;
        f.shortTimeOut();
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_VERIFY(!f.field(0).isEmpty());
        f.sim.setAnswering(false);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        // Port number 0 is set while the answer is awaited, so when the wait ends the port error
        // "COM 0" is raised.
        f.m->Port().setPortNumber(0);
        QStringList seen;
        // The recorder captures the page at the moment the error box would open. By then the
        // status must already be "no answer", the counter 1 and the field empty.
        const MessageRecorder previous = SetMessageRecorder([&](MessageKind, const QString& text) {
            seen << text << f.status() << Find<QLabel>(*f.poll, "StaticTextNoAnsw")->text()
                 << f.field(0);
        });
        QTRY_VERIFY_WITH_TIMEOUT(!f.m->AwaitingAnswer(), 5000);
        // The previous recorder is restored so that later messages reach the fixture's log again.
        SetMessageRecorder(previous);
        QCOMPARE(seen, (QStringList{"Ошибка при чтении номера порта: COM 0", kNoAnswer, "1", ""}));
    }

    void pageChangeKeepsAnAnswerComing() {
        // Half an answer is in when the engineer switches to the settings page: the port
        // stays open and the rest completes it.
        SimFixture f;
        // 60 bytes arrive, then the rest follows 400 ms later. The page changes while those 60
        // bytes sit in the port's buffer.
        f.sim.queueFault(*sim::Fault::parse("split:60:400"));
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_COMPARE(f.m->Port().inBuffer(), 60);
        f.w->pageTabs->setCurrentIndex(1);
        QTRY_COMPARE(f.field(25), QString("50.000"));
        QCOMPARE(Find<QLabel>(*f.poll, "StaticTextNoAnsw")->text(), QString());
    }

    void lateAnswerIsNotTheNextOnesAnswer() {
        // An answer that arrives after its time-out is dropped when the next request goes
        // out: the next exchange gets its own answer.
        SimFixture f;
        // The answer is delayed past the time-out, so it lands in the buffer after the exchange is
        // already over.
        f.sim.queueFault(*sim::Fault::parse("delay:3300"));
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_COMPARE_WITH_TIMEOUT(Find<QLabel>(*f.poll, "StaticTextNoAnsw")->text(), QString("1"),
                                  5000);
        // All 121 bytes of the late answer are in the buffer before the next request goes out.
        QTRY_COMPARE(f.m->Port().inBuffer(), 121);
        f.sim.device().setMeasured(25, 49.5f);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_COMPARE(f.field(25), QString("49.500"));
        QCOMPARE(Find<QLabel>(*f.poll, "StaticTextErrCRC")->text(), QString());
        // The counter still shows 1, from the first exchange: the second exchange neither times
        // out nor sees a CRC error from the stale bytes.
        QCOMPARE(Find<QLabel>(*f.poll, "StaticTextNoAnsw")->text(), QString("1"));
    }

    void oversizedAnswerReadOnlyToBuffer() {
        SimFixture f;
        f.sim.setAnswering(false);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_COMPARE(f.sim.requestCount(), 1);
        // 5000 bytes of 0x01 arrive as one answer. They are counted as a single CRC error and no
        // value is shown.
        f.sim.sendRaw(QByteArray(5000, char(0x01)));
        QTRY_COMPARE(Find<QLabel>(*f.poll, "StaticTextErrCRC")->text(), QString("1"));
        QCOMPARE(f.field(0), QString());
    }

    void requestFromInsideAnAnswerReachesTheDevice() {
        SimFixture f;
        // The decoder fills EditUa while the answer is handled: send the next request there,
        // before the flush that ends the handled answer.
        bool once = false;
        // The first change of the first measured field happens while the answer is being decoded;
        // the once flag limits the new request to that first change.
        QObject::connect(Find<QLineEdit>(*f.measure, MeasuredValueIndex[0].field),
                         &QLineEdit::textChanged, f.w.get(), [&] {
                             if (once) return;
                             once = true;
                             TInquiry q;
                             q.Address = 1;
                             q.StartRegister = 512;
                             q.RegisterCount = 17;
                             q.AnswerLength = 39;
                             q.Kind = 1;
                             f.m->SendInquiry(q);
                         });
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        // Both requests reach the simulator, and the last one starts with the header of the
        // inquiry built above. An error-free end shows the new exchange was not disturbed by the
        // flush.
        QTRY_COMPARE(f.sim.requestCount(), 2);
        QCOMPARE(f.sim.lastRequest().left(6), QByteArray::fromHex("010302000011"));
        QTRY_VERIFY(!f.m->AwaitingAnswer());
        QCOMPARE(Find<QLabel>(*f.poll, "StaticTextErrCRC")->text(), QString());
    }

    void statisticsAndCounters() {
        SimFixture f;
        // Starting the inquiry count at 65535 means one more read makes it 0, so the label shows
        // "0" rather than 65536.
        f.m->setStatistics({.inquiries = 65535});
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_VERIFY(!f.m->AwaitingAnswer());
        QCOMPARE(Find<QLabel>(*f.poll, "StaticTextAllEnquiry")->text(),
                 QString("0")); // wraps at 65535
        QVERIFY(!Find<QLabel>(*f.poll, "StaticTextMax")->text().isEmpty());
        Find<QPushButton>(*f.poll, "ButtonStatClear")->click();
        QCOMPARE(Find<QLabel>(*f.poll, "StaticTextAllEnquiry")->text(), QString());
        // Clearing the statistics empties the labels and sets the maximum answer time back to 0.
        QCOMPARE(f.m->statistics().maxAnswerMs, uint16_t(0));
        // Delaying the answer by 30 ms makes the new maximum at least 30, and the label shows that
        // number followed by "mc".
        f.sim.queueFault(*sim::Fault::parse("delay:30"));
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_VERIFY(!f.m->AwaitingAnswer());
        QVERIFY(f.m->statistics().maxAnswerMs >= 30);
        QCOMPARE(Find<QLabel>(*f.poll, "StaticTextMax")->text(),
                 QStringLiteral("%1mc").arg(f.m->statistics().maxAnswerMs));
    }

    // A second message does not restart the message timer. The time left stays below what a
    // restart 300 ms later would give, and the status clears within 4 s.
    void statusMessageIsNotProlonged() {
        SimFixture f;
        f.w->ShowStatusMessage("first");
        QTest::qWait(300);
        f.w->ShowStatusMessage("second");
        QVERIFY(f.w->TimerMess->remainingTime() < 2800);
        QTRY_COMPARE_WITH_TIMEOUT(f.status(), QString(), 4000);
    }
};

QTEST_MAIN(TestRequestCycle)
#include "tst_request_cycle.moc"
