// Metrology calibration against the simulated transducer: the readings and their nominal
// check, the reference writes of "Ввод" and of the value-entry dialog, the power steps.
#include "SimFixture.h"
#include "device/RequestKinds.h"
#include "device/CalibValues.h"
#include "pages/settings/calibration/ValueEntryDialog.h"
#include "platform/TTimer.h"
#include "widgets/TUpDown.h"
#include "device/Registers.h"

#include <QApplication>
#include <array>
#include <cmath>
#include <cstring>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace {
QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

// The device's scheme (0 four-wire, 1 three-wire) and its four transformer-ratio floats.
void setScheme(SimFixture& f, int scheme, const std::array<float, 4>& ratios) {
    sim::DeviceModel& d = f.sim.device();
    d.setWord(reg::Scheme, uint16_t(scheme));
    for (int k = 0; k < 4; ++k) d.setFloat(reg::Ratios + 4 * k, ratios[size_t(k)]);
}

// The metrology tab shown and its link started.
void startLink(SimFixture& f) {
    f.w->pageTabs->setCurrentIndex(1);
    Find<QTabWidget>(*f.settings, "PageControlSetAllParam")->setCurrentIndex(1);
    Find<QPushButton>(*f.metrology, "BitBtnSetNet")->click();
}
} // namespace

class TestMetrology : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void readingsReferencesAndSteps() {
        SimFixture f;
        ValueEntryDialog dialog;
        f.metrology->UseEntryDialog(&dialog);
        f.w->show();
        sim::DeviceModel& d = f.sim.device();
        setScheme(f, 0, {130.0f, 100.0f, 6.5f, 5.0f}); // four-wire
        const float nominal = NominalValue(Nominal::PhaseVoltage, {130.0f, 6.5f, 0, 0, false});
        d.setMeasured(0, 57.735f);
        d.setMeasured(1, 0.6f * nominal); // exactly 60 %: no reference taken
        d.setMeasured(2, 0.61f * nominal);
        d.setMeasured(3, 5.0f);
        d.setMeasured(9, 999.9f);
        d.setMeasured(21, 1500.0f);
        QList<QByteArray> requests;
        QObject::connect(&f.sim, &sim::Simulator::requestReceived, [&](const QByteArray& r) { requests << r; });
        startLink(f);
        auto text = [&](const char* name) { return Find<QLabel>(*f.w, name)->text(); };
        QTRY_COMPARE_WITH_TIMEOUT(text("StaticTextUan"), QString("57.735"), 6000);
        QCOMPARE(text("StaticTextIa3"), QString("5.0000"));
        QCOMPARE(text("StaticTextPa"), QString("999.90"));
        QCOMPARE(text("StaticTextPa_"), QString(" W"));
        QCOMPARE(text("StaticTextP"), QString("1.5000"));
        QCOMPARE(text("StaticTextP_"), QString("kW"));
        QVERIFY(Find<QLabel>(*f.w, "StaticText3Ua")->isHidden());
        QVERIFY(!Find<QPushButton>(*f.w, "Button3Ubn")->isEnabled());
        QVERIFY(Find<QPushButton>(*f.w, "Button3Ucn")->isEnabled());

        // "Ввод" of Ua: the nominal 100 / 1.732051 as a single to 1792, controls locked meanwhile.
        Find<QPushButton>(*f.w, "Button3Uan")->click();
        QVERIFY(f.seq->calibWritePending());
        QVERIFY(!Find<QPushButton>(*f.w, "Button3Ian")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(requests.contains(sim::WithCrc(hex("0110070000020442 66F0A9"))), 5000);
        QTRY_VERIFY(!f.seq->calibWritePending());
        QCOMPARE(f.seq->queuedKind(), std::optional<uint8_t>(kind::CalibValues));

        // A poll answer that arrives while a write waits leaves the buttons locked.
        QTRY_VERIFY(!f.m->AwaitingAnswer());
        f.seq->stop();
        Find<QPushButton>(*f.w, "Button3Ucn")->click();
        QVERIFY(f.seq->calibWritePending());
        std::array<uint8_t, 116> block{};
        const float uc = 0.9f * nominal;
        uint32_t bits;
        std::memcpy(&bits, &uc, 4);
        for (int i = 0; i < 4; ++i) block[size_t(8 + i)] = uint8_t(bits >> (24 - 8 * i));
        f.metrology->DecodeCalibValues(block);
        QVERIFY(!Find<QPushButton>(*f.w, "Button3Ucn")->isEnabled());
        f.seq->start();
        QTRY_VERIFY_WITH_TIMEOUT(!f.seq->calibWritePending(), 5000);

        // "Ввод" of Ia: the nominal 5 A to 1816.
        Find<QPushButton>(*f.w, "Button3Ian")->click();
        QTRY_VERIFY_WITH_TIMEOUT(requests.contains(sim::WithCrc(hex("01100718000204 40A00000"))), 5000);
        QTRY_VERIFY(!f.seq->calibWritePending());

        // A power step: phase B of the narrow pair, the down half; the reading moves.
        QTRY_VERIFY(!text("StaticTextPb").isEmpty());
        const QString before = text("StaticTextPb");
        Find<TUpDown>(*f.w, "UpDownPb0")->downButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(requests.contains(sim::WithCrc(hex("010602810001"))), 5000);
        QTRY_VERIFY(!f.seq->calibWritePending());
        QTRY_VERIFY_WITH_TIMEOUT(text("StaticTextPb") != before, 5000);

        // The dialog: opened by a double click, the main window disabled, 4.5 A to 1816.
        QLabel* ia = Find<QLabel>(*f.w, "StaticTextIa3");
        QTest::mouseDClick(ia, Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.pos(), f.w->pos() + QPoint(340, 220)); // the channel's offsets
        QVERIFY(!f.w->isEnabled());
        QLineEdit* edit = Find<QLineEdit>(dialog, "EditImpValue");
        QCOMPARE(edit->text(), ia->text()); // taken as the dialog comes up
        dialog.rememberValue();
        edit->setText("4.5x"); // not a number: back to the remembered text
        QCOMPARE(edit->text(), ia->text());
        edit->setText("4.5");
        // Switching to another window and back leaves the typed value alone.
        QEvent deactivate(QEvent::WindowDeactivate), activate(QEvent::WindowActivate);
        QApplication::sendEvent(&dialog, &deactivate);
        QApplication::sendEvent(&dialog, &activate);
        QCOMPARE(edit->text(), QString("4.5"));
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(requests.contains(sim::WithCrc(hex("011007180002044090 0000"))), 5000);
        dialog.close();
        QVERIFY(f.w->isEnabled());
        // Esc closes it too, and gives the main window back.
        QTest::mouseDClick(ia, Qt::LeftButton);
        QVERIFY(!f.w->isEnabled());
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QVERIFY(f.w->isEnabled());
        QCOMPARE(f.log.texts, QStringList());

        // A power step without answer: the link does not fall silent, the poll resumes.
        f.shortTimeOut();
        f.seq->stop(); // the next answer is the step's
        QTRY_VERIFY(!f.m->AwaitingAnswer());
        f.sim.queueFault(*sim::Fault::parse("drop"));
        Find<TUpDown>(*f.w, "UpDownPa1")->upButton()->click();
        f.seq->start();
        QTRY_VERIFY_WITH_TIMEOUT(requests.contains(sim::WithCrc(hex("010602800003"))), 5000);
        const int polls = int(requests.count(sim::WithCrc(hex("01030000003A"))));
        QTRY_VERIFY_WITH_TIMEOUT(requests.count(sim::WithCrc(hex("01030000003A"))) > polls, 5000);
        QCOMPARE(int(requests.count(sim::WithCrc(hex("010602800003")))), 1); // the step is not repeated
        Find<QPushButton>(*f.metrology, "BitBtnSetNet")->click();
    }

    // "Стоп" ends what the link had queued: a reference write pressed just before it is
    // dropped, the controls come back, and the next link judges the buttons again.
    void stopEndsQueuedWrite() {
        SimFixture f;
        f.w->show();
        sim::DeviceModel& d = f.sim.device();
        setScheme(f, 0, {130.0f, 100.0f, 6.5f, 5.0f});
        d.setMeasured(0, 57.735f);
        d.setMeasured(3, 0.1f); // below 60 % of 5 A
        QList<QByteArray> requests;
        QObject::connect(&f.sim, &sim::Simulator::requestReceived, [&](const QByteArray& r) { requests << r; });
        startLink(f);
        QPushButton* start = Find<QPushButton>(*f.metrology, "BitBtnSetNet");
        auto* ua = Find<QPushButton>(*f.w, "Button3Uan");
        QTRY_VERIFY_WITH_TIMEOUT(ua->isEnabled() && Find<QLabel>(*f.w, "StaticTextUan")->text() == "57.735", 6000);
        QTRY_VERIFY(!f.m->AwaitingAnswer());
        ua->click();
        QVERIFY(!ua->isEnabled());
        start->click(); // before the next tick
        QVERIFY(!f.seq->calibWritePending());
        QVERIFY(ua->isEnabled());
        QVERIFY(Find<TUpDown>(*f.w, "UpDownPa0")->isEnabled());
        const int polls = int(requests.count(sim::WithCrc(hex("01030000003A"))));
        QTRY_VERIFY(!f.m->AwaitingAnswer());
        start->click();
        QTRY_VERIFY_WITH_TIMEOUT(requests.count(sim::WithCrc(hex("01030000003A"))) > polls + 1, 8000);
        QVERIFY(ua->isEnabled());
        QVERIFY(!Find<QPushButton>(*f.w, "Button3Ian")->isEnabled()); // judged by the new readings
        QVERIFY(Find<TUpDown>(*f.w, "UpDownPa0")->isEnabled());
        for (const QByteArray& r : requests) QVERIFY(!r.startsWith(hex("01100700"))); // never sent
        start->click();
    }

    // The three-wire sub-tab: the 60 % rule and the zero band in double and extended precision,
    // and the Ib reading without dialog or button.
    void threeWireThresholds() {
        SimFixture f;
        ValueEntryDialog dialog;
        f.metrology->UseEntryDialog(&dialog);
        f.w->show();
        sim::DeviceModel& d = f.sim.device();
        setScheme(f, 1, {130.0f, 100.0f, 130.0f, 100.0f}); // nominals 100 V and 100 A
        const float justAbove = std::nextafter(60.0f, 100.0f); // 60.0000038: above 60 %
        d.setMeasured(3, justAbove);
        d.setMeasured(5, 60.0f);
        d.setMeasured(6, 0.01f); // as a single just below 0.01: zero
        d.setMeasured(7, 80.0f);
        startLink(f);
        auto text = [&](const char* name) { return Find<QLabel>(*f.w, name)->text(); };
        QTRY_COMPARE_WITH_TIMEOUT(text("StaticTextUbc"), QString("80.000"), 6000);
        QCOMPARE(text("StaticTextUab"), QString("0.0"));
        QVERIFY(Find<QPushButton>(*f.w, "Button2Ian")->isEnabled());
        QVERIFY(!Find<QPushButton>(*f.w, "Button2Icn")->isEnabled());
        QVERIFY(!Find<QPushButton>(*f.w, "Button2Uan")->isEnabled());
        QVERIFY(Find<QPushButton>(*f.w, "Button2Ubn")->isEnabled());
        QCOMPARE(f.w->findChild<QPushButton*>("Button2Ibn"), nullptr);
        QTest::mouseDClick(Find<QLabel>(*f.w, "StaticTextIb2"), Qt::LeftButton);
        QTest::mouseDClick(Find<QLabel>(*f.w, "StaticTextUca"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QVERIFY(f.w->isEnabled());
        Find<QPushButton>(*f.metrology, "BitBtnSetNet")->click();
    }
};

QTEST_MAIN(TestMetrology)
#include "tst_metrology.moc"
