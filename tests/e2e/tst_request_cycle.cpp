// The request cycle end to end: the real window reads the simulated transducer on a
// pseudo-terminal, with the simulator's faults.
#include "SimFixture.h"
#include "device/MeasuredValues.h"
#include "platform/TComPort.h"
#include "platform/TIniFile.h"
#include "platform/TStatusLight.h"
#include "platform/TTimer.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>

namespace {
const QString kOk = QStringLiteral("  Операция завершена успешно");
const QString kNoAnswer = QStringLiteral("  Нет ответа от устройства !");
const QString kBadCrc = QStringLiteral("  Ошибка контрольной суммы !");

} // namespace

class TestRequestCycle : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void singleReadFillsThePage() {
        SimFixture f;
        f.sim.device().setMeasured(0, 308.5f);
        f.sim.device().setMeasured(27, 1234.56789f);
        f.sim.device().setMeasured(22, -12.5f);
        QSignalSpy sent(f.m, &ModbusMaster::frameSent);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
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
        QVERIFY(QRegularExpression("^0c \\d+mc$")
                    .match(Find<QLabel>(*f.poll, "StaticTextTimeMeasure")->text())
                    .hasMatch());
        QVERIFY(!Find<TStatusLight>(*f.poll, "ApdStatusLight3")->lit());
        QVERIFY(f.log.texts.isEmpty());
    }

    void noInformationShownWhereSent() {
        SimFixture f;
        f.sim.device().setNoInfo(3, true);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_COMPARE(f.field(3), QString("нет информ."));
        for (int n = 0; n < kMeasuredValueCount; ++n)
            if (n != 3) QVERIFY2(f.field(n) != "нет информ.", qPrintable(QString::number(n)));
    }

    void noAnswer() {
        SimFixture f;
        f.shortTimeOut();
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_VERIFY(!f.field(0).isEmpty());
        f.sim.setAnswering(false);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.status(), kNoAnswer, 5000);
        QCOMPARE(Find<QLabel>(*f.poll, "StaticTextNoAnsw")->text(), QString("1"));
        QCOMPARE(f.field(0), QString());
        QVERIFY(Find<QPushButton>(*f.poll, "BitBtnStart")->isEnabled());
        QVERIFY(!f.m->AwaitingAnswer());
        QCOMPARE(Find<TStatusLight>(*f.poll, "ApdStatusLight3")->litColor(), QColor(255, 0, 0));
        QVERIFY(!Find<TStatusLight>(*f.poll, "ApdStatusLight3")->lit());
        QCOMPARE(Find<TStatusLight>(*f.poll, "ApdStatusLight3")->shownColor(),
                 f.poll->palette().color(QPalette::Button));
        // The next read lights it lime again while it waits, and puts it out with the answer.
        f.sim.setAnswering(true);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QCOMPARE(Find<TStatusLight>(*f.poll, "ApdStatusLight3")->shownColor(), QColor(0, 255, 0));
        QTRY_COMPARE(f.status(), kOk);
        QCOMPARE(Find<TStatusLight>(*f.poll, "ApdStatusLight3")->shownColor(),
                 f.poll->palette().color(QPalette::Button));
    }

    void corruptedAnswerThenTimeOut() {
        SimFixture f;
        QSignalSpy shown(f.w.get(), &TForm1::statusShown);
        f.sim.queueFault(*sim::Fault::parse("crc"));
        QElapsedTimer clock;
        clock.start();
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_COMPARE(f.status(), kBadCrc);
        QCOMPARE(Find<QLabel>(*f.poll, "StaticTextErrCRC")->text(), QString("1"));
        QVERIFY(f.m->AwaitingAnswer()); // the request stays in flight
        QTRY_COMPARE_WITH_TIMEOUT(Find<QLabel>(*f.poll, "StaticTextNoAnsw")->text(), QString("1"),
                                  5000);
        QVERIFY(clock.elapsed() >= 2900);
        QCOMPARE(shown.count(), 2);
        QCOMPARE(shown[1][0].toString(), kNoAnswer);
        QCOMPARE(f.field(0), QString());
    }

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
    void exceptionAnswer() {
        QFETCH(int, code);
        QFETCH(QStringList, messages);
        QFETCH(QList<int>, split);
        SimFixture f;
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_VERIFY(!f.field(0).isEmpty());
        const QString before = f.field(0);
        QTest::qWait(50);
        f.w->ShowStatusMessage("earlier");
        if (split.isEmpty()) {
            f.sim.queueFault(*sim::Fault::parse(QStringLiteral("exc:%1").arg(code)));
        } else {
            // The exception frame in two parts: the first notification reads nothing.
            QByteArray e = sim::WithCrc(QByteArray::fromHex("0183") + char(code));
            f.sim.setAnswering(false);
            Find<QPushButton>(*f.poll, "BitBtnStart")->click();
            QTRY_COMPARE(f.sim.requestCount(), 2);
            f.sim.sendRaw(e.left(3));
            QTest::qWait(100);
            QVERIFY(f.m->AwaitingAnswer());
            f.sim.sendRaw(e.mid(3));
        }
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
        QSignalSpy shown(f.w.get(), &TForm1::statusShown);
        f.sim.queueFault(*sim::Fault::parse(fault));
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!f.m->AwaitingAnswer(), 5000);
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.last()[0].toString(), status);
        QCOMPARE(Find<QLabel>(*f.poll, "StaticTextErrCRC")->text(), QString(crcError ? "1" : ""));
        QCOMPARE(f.field(25).isEmpty(), status != kOk);
        // The line is clean again: the next read succeeds.
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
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
        f.m->Port().setPortNumber(0);
        QStringList seen;
        const MessageRecorder previous = SetMessageRecorder([&](MessageKind, const QString& text) {
            seen << text << f.status() << Find<QLabel>(*f.poll, "StaticTextNoAnsw")->text()
                 << f.field(0);
        });
        QTRY_VERIFY_WITH_TIMEOUT(!f.m->AwaitingAnswer(), 5000);
        SetMessageRecorder(previous);
        QCOMPARE(seen, (QStringList{"Ошибка при чтении номера порта: COM 0", kNoAnswer, "1", ""}));
    }

    void pageChangeKeepsAnAnswerComing() {
        // Half an answer is in when the engineer switches to the settings page: the port
        // stays open and the rest completes it.
        SimFixture f;
        f.sim.queueFault(*sim::Fault::parse("split:60:400"));
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_COMPARE(f.m->Port().inBuffer(), 60);
        f.w->PageControl1->setCurrentIndex(1);
        QTRY_COMPARE(f.field(25), QString("50.000"));
        QCOMPARE(Find<QLabel>(*f.poll, "StaticTextNoAnsw")->text(), QString());
    }

    void lateAnswerIsNotTheNextOnesAnswer() {
        // An answer that arrives after its time-out is dropped when the next request goes
        // out: the next exchange gets its own answer.
        SimFixture f;
        f.sim.queueFault(*sim::Fault::parse("delay:3300"));
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_COMPARE_WITH_TIMEOUT(Find<QLabel>(*f.poll, "StaticTextNoAnsw")->text(), QString("1"),
                                  5000);
        QTRY_COMPARE(f.m->Port().inBuffer(), 121);
        f.sim.device().setMeasured(25, 49.5f);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_COMPARE(f.field(25), QString("49.500"));
        QCOMPARE(Find<QLabel>(*f.poll, "StaticTextErrCRC")->text(), QString());
        QCOMPARE(Find<QLabel>(*f.poll, "StaticTextNoAnsw")->text(), QString("1"));
    }

    void oversizedAnswerReadOnlyToBuffer() {
        SimFixture f;
        f.sim.setAnswering(false);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_COMPARE(f.sim.requestCount(), 1);
        f.sim.sendRaw(QByteArray(5000, char(0x01)));
        QTRY_COMPARE(Find<QLabel>(*f.poll, "StaticTextErrCRC")->text(), QString("1"));
        QCOMPARE(f.field(0), QString());
    }

    void requestFromInsideAnAnswerReachesTheDevice() {
        SimFixture f;
        // The decoder fills EditUa while the answer is handled: send the next request there,
        // before the flush that ends the handled answer.
        bool once = false;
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
        QTRY_COMPARE(f.sim.requestCount(), 2);
        QCOMPARE(f.sim.lastRequest().left(6), QByteArray::fromHex("010302000011"));
        QTRY_VERIFY(!f.m->AwaitingAnswer());
        QCOMPARE(Find<QLabel>(*f.poll, "StaticTextErrCRC")->text(), QString());
    }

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
        QCOMPARE(Find<QPushButton>(*f.poll, "BitBtnStart")->text(), QString("     Стoп"));
        QVERIFY(!f.conn->Edit1->isEnabled());
        QVERIFY(!f.w->BitBtnExit->isEnabled());
        QVERIFY(!Find<QCheckBox>(*f.poll, "CheckBoxAuto")->isEnabled());
        QTRY_VERIFY(f.sim.requestCount() >= 5);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QCOMPARE(Find<QPushButton>(*f.poll, "BitBtnStart")->text(), QString("     Читать"));
        QVERIFY(!Find<QCheckBox>(*f.poll, "CheckBoxAuto")->isChecked());
        QVERIFY(f.conn->Edit1->isEnabled());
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
        f.w->PageControl1->setCurrentIndex(3);
        QVERIFY(!f.poll->AutoPollRunning());
        QCOMPARE(Find<QPushButton>(*f.poll, "BitBtnStart")->text(), QString("     Читать"));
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
        QCOMPARE(Find<QPushButton>(*f.poll, "BitBtnStart")->text(),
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
        QCOMPARE(Find<QPushButton>(*f.poll, "BitBtnStart")->text(), QString("     Читать"));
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

    void statisticsAndCounters() {
        SimFixture f;
        f.m->InquiryCount = 65535;
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_VERIFY(!f.m->AwaitingAnswer());
        QCOMPARE(Find<QLabel>(*f.poll, "StaticTextAllEnquiry")->text(),
                 QString("0")); // wraps at 65535
        QVERIFY(!Find<QLabel>(*f.poll, "StaticTextMax")->text().isEmpty());
        Find<QPushButton>(*f.poll, "ButtonStatClear")->click();
        QCOMPARE(Find<QLabel>(*f.poll, "StaticTextAllEnquiry")->text(), QString());
        QCOMPARE(f.m->MaxAnswerTime, uint16_t(0));
        f.sim.queueFault(*sim::Fault::parse("delay:30"));
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_VERIFY(!f.m->AwaitingAnswer());
        QVERIFY(f.m->MaxAnswerTime >= 30);
        QCOMPARE(Find<QLabel>(*f.poll, "StaticTextMax")->text(),
                 QStringLiteral("%1mc").arg(f.m->MaxAnswerTime));
    }

    void statusMessageIsNotProlonged() {
        SimFixture f;
        f.w->ShowStatusMessage("first");
        QTest::qWait(300);
        f.w->ShowStatusMessage("second");
        QVERIFY(f.w->TimerMess->remainingTime() < 2800);
        QTRY_COMPARE_WITH_TIMEOUT(f.status(), QString(), 4000);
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
        QCOMPARE(f.m->NoAnswerCount, uint16_t(0));
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        SetMessageRecorder(off);
    }
};

QTEST_MAIN(TestRequestCycle)
#include "tst_request_cycle.moc"
