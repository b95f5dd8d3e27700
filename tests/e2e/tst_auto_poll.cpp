// The measure page's auto poll end to end: the real window polls the simulated transducer on
// a pseudo-terminal; the spacing of its requests, its start and stop, its period field, a
// silent device, the adapter pulled out and plugged back mid-poll, and a message box that
// does not hold it up.
#include "RequestCycleTexts.h"
#include "SimFixture.h"
#include "widgets/Accessibility.h"
#include "platform/TComPort.h"
#include "widgets/TStatusLight.h"
#include "platform/TTimer.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

class TestAutoPoll : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void autoPollSpacing_data() {
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("minGapMs"); // from one request to the next
        QTest::newRow("period 1 ms: the line's silence after each answer") << 1 << 0;
        QTest::newRow("period 100 ms: the period between sends") << 100 << 99;
    }
    void autoPollSpacing() {
        // Each request goes out after the previous answer (never two in flight), at least
        // the line's 3.5 characters of silence after it, and not before the period is over.
        QFETCH(int, period);
        QFETCH(int, minGapMs);
        SimFixture f;
        f.sim.setWireTiming(true);
        QElapsedTimer clock;
        clock.start();
        QList<qint64> requests, answers;
        bool overlapped = false;
        QObject::connect(&f.sim, &sim::Simulator::requestReceived, [&](const QByteArray&) {
            if (requests.size() > answers.size()) overlapped = true;
            requests << clock.nsecsElapsed();
        });
        QObject::connect(&f.sim, &sim::Simulator::answerSent, [&](const QByteArray&) { answers << clock.nsecsElapsed(); });
        Find<QLineEdit>(*f.poll, "EditAuto")->setText(QString::number(period));
        Find<QCheckBox>(*f.poll, "CheckBoxAuto")->setChecked(true);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_VERIFY_WITH_TIMEOUT(requests.size() >= 12, 10000);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QVERIFY(!overlapped);
        const double silenceNs = 3.5 * 10 / 9600 * 1e9;
        for (int i = 1; i < 12; ++i) {
            QVERIFY2(requests[i] - answers[i - 1] >= silenceNs * 0.9, qPrintable(QString::number(i)));
            QVERIFY(requests[i] - requests[i - 1] >= qint64(minGapMs) * 1000000);
        }
    }

    void autoPollRepeatsAndStops() {
        SimFixture f;
        Find<QLineEdit>(*f.poll, "EditAuto")->setText("50");
        Find<QCheckBox>(*f.poll, "CheckBoxAuto")->setChecked(true);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QCOMPARE(DrawnText(Find<QPushButton>(*f.poll, "BitBtnStart")->text()), QString("     Стoп"));
        QVERIFY(!f.conn->pollAddressEdit->isEnabled());
        QVERIFY(!f.w->BitBtnExit->isEnabled());
        QVERIFY(!Find<QCheckBox>(*f.poll, "CheckBoxAuto")->isEnabled());
        QTRY_VERIFY(f.sim.requestCount() >= 5);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QCOMPARE(DrawnText(Find<QPushButton>(*f.poll, "BitBtnStart")->text()), QString("     Читать"));
        QVERIFY(!Find<QCheckBox>(*f.poll, "CheckBoxAuto")->isChecked());
        QVERIFY(f.conn->pollAddressEdit->isEnabled());
        QVERIFY(f.w->BitBtnExit->isEnabled());
        QTRY_VERIFY(!f.m->AwaitingAnswer());
        const int count = f.sim.requestCount();
        QTest::qWait(200);
        QCOMPARE(f.sim.requestCount(), count);
        QCOMPARE(Find<QLabel>(*f.poll, "StaticTextAllEnquiry")->text(), QString::number(count));

        // A page change stops it too; the information page runs at 9600 without parity.
        Find<QCheckBox>(*f.poll, "CheckBoxAuto")->setChecked(true);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_VERIFY(f.sim.requestCount() >= count + 3);
        f.w->pageTabs->setCurrentIndex(3);
        QVERIFY(!f.poll->AutoPollRunning());
        QCOMPARE(DrawnText(Find<QPushButton>(*f.poll, "BitBtnStart")->text()), QString("     Читать"));
        QVERIFY(f.m->InfoChannelMode());
        QCOMPARE(f.m->Port().baud(), 9600);
        QCOMPARE(f.m->Port().parity(), 0);
        QVERIFY(f.log.texts.isEmpty());
    }

    void autoPollPeriodField() {
        SimFixture f;
        Find<QLineEdit>(*f.poll, "EditAuto")->setText("70000");
        Find<QCheckBox>(*f.poll, "CheckBoxAuto")->setChecked(true);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QCOMPARE(Find<QLineEdit>(*f.poll, "EditAuto")->text(), QString("60000"));
        QCOMPARE(Find<QTimer>(*f.poll, "TimerAuto")->interval(), 60000);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();

        Find<QLineEdit>(*f.poll, "EditAuto")->setText("abc");
        Find<QCheckBox>(*f.poll, "CheckBoxAuto")->setChecked(true);
        QTRY_VERIFY(!f.m->AwaitingAnswer());
        const int before = f.sim.requestCount();
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QCOMPARE(Find<QLineEdit>(*f.poll, "EditAuto")->text(), QString());
        QTRY_VERIFY(!f.m->AwaitingAnswer());
        QTest::qWait(300);
        QCOMPARE(f.sim.requestCount(), before + 1); // no valid period: no repetition
        QTest::keyClicks(Find<QLineEdit>(*f.poll, "EditAuto"), "40");
        QTRY_VERIFY(f.sim.requestCount() >= before + 4); // resumes once a period is entered
        Find<QLineEdit>(*f.poll, "EditAuto")
            ->setText("0"); // a period of 0 typed while it runs stops the repeating
        QTRY_VERIFY(!f.m->AwaitingAnswer());
        const int stopped = f.sim.requestCount();
        QTest::qWait(300);
        QCOMPARE(f.sim.requestCount(), stopped);
        QCOMPARE(DrawnText(Find<QPushButton>(*f.poll, "BitBtnStart")->text()),
                 QString("     Ст"
                         "o"
                         "п")); // still running, only idle (Latin o)
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();

        Find<QLineEdit>(*f.poll, "EditAuto")->setText("-5"); // a negative period counts as 0
        Find<QCheckBox>(*f.poll, "CheckBoxAuto")->setChecked(true);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QCOMPARE(Find<QTimer>(*f.poll, "TimerAuto")->interval(), 0);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
    }

    void autoPollWithSilentDevice() {
        SimFixture f;
        f.sim.setAnswering(false);
        Find<QLineEdit>(*f.poll, "EditAuto")->setText("100");
        Find<QCheckBox>(*f.poll, "CheckBoxAuto")->setChecked(true);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTest::qWait(1000);
        QCOMPARE(f.sim.requestCount(), 1); // ticks with a request in flight send nothing
        QTRY_COMPARE_WITH_TIMEOUT(Find<QLabel>(*f.poll, "StaticTextNoAnsw")->text(), QString("1"),
                                  5000);
        QTRY_COMPARE(f.sim.requestCount(), 2); // the next tick after the time-out sends again
        QCOMPARE(Find<TStatusLight>(*f.poll, "ApdStatusLight3")->litColor(), QColor(255, 0, 0));
        f.sim.setAnswering(true);
        QTRY_COMPARE_WITH_TIMEOUT(Find<TStatusLight>(*f.poll, "ApdStatusLight3")->litColor(),
                                  QColor(0, 255, 0), 5000);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
    }

    void adapterPulledOutAndPluggedBack() {
        // The port's device goes away mid-poll (a USB adapter pulled out: its terminal hangs
        // up and its path disappears) and comes back at the same path.
        SimFixture f;
        f.shortTimeOut();
        const QString link = f.portBehindLink();
        f.sim.device().setMeasured(25, 49.5f); // so the device plugged back shows apart
        Find<QLineEdit>(*f.poll, "EditAuto")->setText("20");
        Find<QCheckBox>(*f.poll, "CheckBoxAuto")->setChecked(true);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_VERIFY(f.sim.requestCount() >= 3);
        QSignalSpy failures(f.m, &ModbusMaster::portFailed);
        QSignalSpy timedOut(f.m, &ModbusMaster::timedOut);
        f.sim.stop();
        QVERIFY(QFile::remove(link));

        // Said once, with the reason; the poll stops and the port is closed, so nothing
        // more happens while the device is gone.
        QTRY_COMPARE(f.log.texts.size(), 1);
        QCOMPARE(f.log.texts[0], QStringLiteral("Ошибка при чтении номера порта: COM 1 \r"
                                                "Устройство порта (%1) отключено: связь с ним потеряна. \r"
                                                "Порт будет открыт снова при следующем запросе.")
                                     .arg(link));
        QCOMPARE(failures.size(), 1);
        QVERIFY(!f.m->Port().isOpen());
        QVERIFY(!f.poll->AutoPollRunning());
        QCOMPARE(DrawnText(Find<QPushButton>(*f.poll, "BitBtnStart")->text()), QString("     Читать"));
        QVERIFY(Find<QPushButton>(*f.poll, "BitBtnStart")->isEnabled());
        QVERIFY(!Find<QTimer>(*f.poll, "TimerAuto")->isActive());
        QVERIFY(!f.m->AwaitingAnswer());
        QVERIFY(!f.m->answerTimerRunning());
        QVERIFY(timedOut.size() <= 1); // the request in flight, if any, ended at once

        // A read while it is still gone says that the device is missing and sends nothing.
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QCOMPARE(f.log.texts.size(), 2);
        QCOMPARE(f.log.texts[1], QStringLiteral("Ошибка при чтении номера порта: COM 1 \r"
                                                "Устройство порта (%1) не найдено.").arg(link));
        QVERIFY(!f.m->Port().isOpen());

        // Plugged back in at the same path: the next read opens the port again.
        sim::Simulator back;
        QVERIFY(back.start());
        back.device().setDrift(false);
        QVERIFY(QFile::link(back.devicePath(), link));
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_COMPARE(back.requestCount(), 1);
        // The answer handled: the status line and the fields may still show the old device's.
        QTRY_VERIFY(!f.m->AwaitingAnswer() &&
                    Find<QPushButton>(*f.poll, "BitBtnStart")->isEnabled());
        QCOMPARE(f.status(), kOk);
        QCOMPARE(f.field(25), QString("50.000"));
        // And the auto poll runs again.
        Find<QCheckBox>(*f.poll, "CheckBoxAuto")->setChecked(true);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_VERIFY2_WITH_TIMEOUT(
            back.requestCount() >= 4,
            qPrintable(QStringLiteral("%1 requests, poll %2, messages: %3")
                           .arg(back.requestCount())
                           .arg(f.poll->AutoPollRunning() ? "running" : "stopped")
                           .arg(f.log.texts.join(" | "))),
            15000);
        QCOMPARE(f.log.texts.size(), 2);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
    }

    void valuesEmptiedWhenTheAdapterIsPulled() {
        // The adapter goes away between two reads: the values read before it stay no longer
        // on the page as if they were live, as after a time-out.
        SimFixture f;
        const QString link = f.portBehindLink();
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_VERIFY(!f.field(0).isEmpty() && !f.m->AwaitingAnswer());
        QSignalSpy timedOut(f.m, &ModbusMaster::timedOut);
        f.sim.stop();
        QVERIFY(QFile::remove(link));
        QTRY_COMPARE(f.log.texts.size(), 1);
        QVERIFY2(f.log.texts[0].contains(QStringLiteral("отключено")), qPrintable(f.log.texts[0]));
        QCOMPARE(timedOut.size(), 0); // no exchange was under way
        for (int n = 0; n < kMeasuredValueCount; ++n) QCOMPARE(f.field(n), QString());
    }

    void modalBoxKeepsTimersRunning() {
        SimFixture f;
        MessageRecorder off = SetMessageRecorder({}); // real message boxes in this test
        f.w->show();
        Find<QLineEdit>(*f.poll, "EditAuto")->setText("50");
        Find<QCheckBox>(*f.poll, "CheckBoxAuto")->setChecked(true);
        f.sim.queueFault(*sim::Fault::parse("exc:2"));
        int handledWhileOpen = 0;
        QObject::connect(f.m, &ModbusMaster::answerHandled, [&] {
            if (QApplication::activeModalWidget()) ++handledWhileOpen;
        });
        QString shown;
        QElapsedTimer open;
        QTimer closer;
        closer.setInterval(50);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            if (shown.isEmpty()) {
                shown = box->text();
                open.start();
            }
            if (handledWhileOpen >= 3 || open.elapsed() > 5000) box->accept();
        });
        closer.start();
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty() && !QApplication::activeModalWidget(), 10000);
        QCOMPARE(shown, QString("Адрес данных указанный в запросе недоступен"));
        // The poll went on meanwhile, and its answers were handled while the box was open.
        QVERIFY(handledWhileOpen >= 3);
        QCOMPARE(f.m->statistics().noAnswers, uint16_t(0));
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        SetMessageRecorder(off);
    }
};

QTEST_MAIN(TestAutoPoll)
#include "tst_auto_poll.moc"
