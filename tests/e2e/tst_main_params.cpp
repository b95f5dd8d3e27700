// Main parameters and display rows against the simulated transducer: the three-step read
// chain, the single writes with their follow-ups, the edit rules and the row write.
#include "SimFixture.h"
#include "device/SettingsTables.h"
#include "platform/TComPort.h"
#include "platform/TTimer.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {
// Index 1 of the window's page tabs is the page that holds the main-parameter and display-row
// tabs, and every test opens it before touching their fields or buttons.
void openSettings(SimFixture& f) { f.w->pageTabs->setCurrentIndex(1); }

// Starts the whole read chain and waits, for up to eight seconds, until the sequence has stopped
// ticking and the master no longer awaits an answer, so every step of the chain has finished
// before the caller inspects any field.
void readAll(SimFixture& f) {
    Find<QPushButton>(*f.mainParams, "BitBtnMainParam")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!f.seq->ticking() && !f.m->AwaitingAnswer(), 8000);
}
} // namespace

// Each test builds its own SimFixture, so the simulator's words, the log and the window state
// start fresh every time.
class TestMainParams : public QObject {
    Q_OBJECT
private slots:
    // The words read in the chain's second step depend on the version word's low byte: low byte
    // 200 gives the 17-word read, while low bytes 199 and 0 give only 10. That is why 456 (0x1C8)
    // behaves like 200 and 256 (0x100) behaves like 199.
    void readChainByVersion_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("scheme");
        QTest::addColumn<int>("type");
        QTest::newRow("199") << 199 << 10 << 0 << 0;
        QTest::newRow("200") << 200 << 17 << 3 << 5;
        QTest::newRow("456 = 0x1C8, low byte 200") << 456 << 17 << 0 << 1;
        QTest::newRow("256 = 0x100, low byte 0") << 256 << 10 << 1 << 0;
    }
    void readChainByVersion() {
        QFETCH(int, version);
        QFETCH(int, count);
        QFETCH(int, scheme);
        QFETCH(int, type);
        SimFixture f;
        // A distinct word at every offset of the block, so each value must come from its own.
        const uint16_t block[17] = {uint16_t(version), 31, 7, 2, 4321, 2011, 19200, 1, uint16_t(scheme),
                                    uint16_t(type), 101, 102, 103, 104, 1, 4800, 2};
        // The simulator's word addresses match the register addresses in the requests, so block[i]
        // sits at register 0x200 + 2i. For example, block[14] (mode 1) is at 540 = 0x21C, the same
        // register the channel-2 mode write targets.
        for (int i = 0; i < 17; ++i) f.sim.device().setWord(512 + 2 * i, block[i]);
        // A low byte of 5 selects "Ток  Ic" in the first display row, and the high byte 0x01 must
        // be ignored for that to hold.
        f.sim.device().setWord(1024, 0x0105); // only the low byte counts
        f.sim.device().setWord(1026, 25);
        // A low byte of 0xFF, read as a signed byte, is -1, which leaves the third row's selector
        // with no item chosen.
        f.sim.device().setWord(1028, 0x00FF); // -1: no selection
        QList<QByteArray> requests;
        QObject::connect(&f.sim, &sim::Simulator::requestReceived,
                         [&](const QByteArray& r) { requests << r.left(6); });
        openSettings(f);
        readAll(f);
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests[0], QByteArray::fromHex("010302000001"));
        // The second request reads from register 0x200 and ends with the word count the version
        // selected, either 10 or 17.
        QCOMPARE(requests[1], QByteArray::fromHex("0103020000") + char(count));
        QCOMPARE(requests[2], QByteArray::fromHex("010304000006"));
        MainParamsTab& t = *f.mainParams;
        QCOMPARE(Find<QLabel>(t, "StaticTextVersPrg")->text(), QString::number(version));
        QCOMPARE(Find<QLabel>(t, "StaticTextNumMeasureParam")->text(), QString("31"));
        QCOMPARE(Find<QLineEdit>(t, "EditReadLog")->text(), QString("7"));
        // The brightness word block[3] = 2 shows as "низкая".
        QCOMPARE(Find<QComboBox>(*f.rows, "ComboBoxBrightness")->currentText(), QString("низкая"));
        QCOMPARE(Find<QLineEdit>(t, "EditNumDev")->text(), QString("4321"));
        QCOMPARE(Find<QLineEdit>(t, "EditReadYear")->text(), QString("2011"));
        QCOMPARE(Find<QComboBox>(t, "ComboBoxBaudComA")->currentText(), QString("19200"));
        QCOMPARE(Find<QComboBox>(t, "ComboBoxParComA")->currentText(), QString("нечетный"));
        QCOMPARE(Find<QLabel>(t, "StaticTextSchInp")->text(),
                 QString(scheme == 0 ? "четырехпроводная" : "трехпроводная"));
        QCOMPARE(Find<QLabel>(t, "StaticTextVersDev")->text(),
                 QString(type == 0 ? "ИТ4416" : "4416"));
        // The channel-2 controls are filled and enabled only when all 17 words were read. Mode
        // word 1 selects index 1, "Modbus", which in turn enables the channel-2 parity write; with
        // 10 words they stay empty with index -1.
        QCOMPARE(Find<QComboBox>(t, "sComboBoxStatComB")->isEnabled(), count == 17);
        QCOMPARE(Find<QPushButton>(t, "BitBtnWriteParComB")->isEnabled(),
                 count == 17); // mode "Modbus"
        QCOMPARE(Find<QComboBox>(t, "sComboBoxStatComB")->currentIndex(), count == 17 ? 1 : -1);
        QCOMPARE(Find<QComboBox>(t, "ComboBoxBaudComB")->currentText(),
                 QString(count == 17 ? "4800" : ""));
        QCOMPARE(Find<QComboBox>(t, "ComboBoxParComB")->currentText(),
                 QString(count == 17 ? "четный" : ""));
        QCOMPARE(Find<QComboBox>(*f.rows, "ComboBoxIndParam0")->currentText(), QString("Ток  Ic"));
        QCOMPARE(Find<QComboBox>(*f.rows, "ComboBoxIndParam1")->currentText(),
                 QString("Частота  F"));
        QCOMPARE(Find<QComboBox>(*f.rows, "ComboBoxIndParam2")->currentIndex(), -1);
        // A successful read chain writes nothing to the log.
        QVERIFY(f.log.texts.isEmpty());
    }

    void chainEndsWhenRefusedOrLeft_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("the block read refused") << "refused";
        QTest::newRow("the block unanswered, another tab chosen") << "tab";
        QTest::newRow("the block unanswered, another page chosen") << "page";
    }
    void chainEndsWhenRefusedOrLeft() {
        QFETCH(QString, how);
        SimFixture f;
        // Short answer time-outs let the unanswered cases end within the waits below.
        f.shortTimeOut();
        QList<QByteArray> requests;
        QObject::connect(&f.sim, &sim::Simulator::requestReceived, [&](const QByteArray& r) { requests << r.left(6); });
        openSettings(f);
        // The first queued fault is the default, so the version read is answered normally and the
        // chain goes on to the block read.
        f.sim.queueFault(sim::Fault{}); // the version read is answered
        f.sim.queueFault(*sim::Fault::parse(how == "refused" ? "exc:2" : "drop"));
        // For the leave cases every later request is dropped as well, so the block read never gets
        // an answer while the user switches away.
        if (how != "refused") f.sim.setPersistentFault(*sim::Fault::parse("drop"));
        Find<QPushButton>(*f.mainParams, "BitBtnMainParam")->click();
        // Two requests means the block read has been sent; only then is the tab or page changed.
        QTRY_COMPARE(requests.size(), 2);
        if (how == "tab")
            Find<QTabWidget>(*f.settings, "PageControlSetAllParam")->setCurrentIndex(1);
        if (how == "page") f.w->pageTabs->setCurrentIndex(2);
        QTRY_VERIFY_WITH_TIMEOUT(!f.m->AwaitingAnswer(), 3000);
        QTest::qWait(2500); // two ticks of the sequence
        // The second request asks for 17 words (0x11). No third request, the row read, ever
        // follows, whether the block was refused or left unanswered.
        QCOMPARE(requests, (QList<QByteArray>{QByteArray::fromHex("010302000001"), QByteArray::fromHex("010302000011")}));
        QVERIFY(!f.seq->ticking());
        // Ending the chain early still re-enables the read button.
        QVERIFY(Find<QPushButton>(*f.mainParams, "BitBtnMainParam")->isEnabled());
    }

    void chainNotStartedAfterItsPageWasLeft() {
        SimFixture f;
        QList<QByteArray> requests;
        QObject::connect(&f.sim, &sim::Simulator::requestReceived, [&](const QByteArray& r) { requests << r.left(6); });
        openSettings(f);
        Find<QPushButton>(*f.mainParams, "BitBtnMainParam")->click();
        // The page is left while the version read is still outstanding, so the answer, when it
        // arrives, must not start the block read.
        f.w->pageTabs->setCurrentIndex(0); // before the version's answer
        QTRY_VERIFY(!f.m->AwaitingAnswer());
        QTest::qWait(1500);
        QCOMPARE(requests, QList<QByteArray>{QByteArray::fromHex("010302000001")});
        QVERIFY(!f.seq->ticking());
    }

    // Focus reaches the year field while no window is active. The text it should fall back to must
    // still be the one it showed then, so the rejected "a" restores "2011".
    void fieldFocusedWhileTheWindowWasInactive() {
        // The field that has the focus when the window comes back keeps its own text.
        SimFixture f;
        f.w->show();
        QApplication::setActiveWindow(f.w.get());
        openSettings(f);
        Find<QLineEdit>(*f.mainParams, "EditNumDev")->setText("4321");
        Find<QLineEdit>(*f.mainParams, "EditReadYear")->setText("2011");
        Find<QLineEdit>(*f.mainParams, "EditNumDev")->setFocus();
        QTRY_VERIFY(Find<QLineEdit>(*f.mainParams, "EditNumDev")->hasFocus());
        QApplication::setActiveWindow(nullptr);
        Find<QLineEdit>(*f.mainParams, "EditReadYear")->setFocus();
        QApplication::setActiveWindow(f.w.get());
        QTRY_VERIFY(Find<QLineEdit>(*f.mainParams, "EditReadYear")->hasFocus());
        Find<QLineEdit>(*f.mainParams, "EditReadYear")->end(false);
        QTest::keyClicks(Find<QLineEdit>(*f.mainParams, "EditReadYear"), "a");
        QCOMPARE(Find<QLineEdit>(*f.mainParams, "EditReadYear")->text(), QString("2011"));
    }

    // A write pressed while the chain runs is written once, and the chain reads on to the
    // display rows.
    void writeDuringTheChainIsWrittenOnceAndTheChainGoesOn() {
        SimFixture f;
        QList<QByteArray> requests;
        QObject::connect(&f.sim, &sim::Simulator::requestReceived, [&](const QByteArray& r) { requests << r.left(6); });
        openSettings(f);
        Find<QPushButton>(*f.mainParams, "BitBtnMainParam")->click();
        // The version answer has arrived and the sequence is waiting to send its next read. The
        // brightness write is pressed in that gap.
        QTRY_VERIFY(f.seq->ticking() && !f.m->AwaitingAnswer()); // step 3 queued
        choose(Find<QComboBox>(*f.rows, "ComboBoxBrightness"), 1);
        Find<QPushButton>(*f.rows, "BitBtnWriteBrightness")->click();
        QTRY_COMPARE(f.log.texts, QStringList{"Информация записана "});
        QTRY_VERIFY_WITH_TIMEOUT(requests.contains(QByteArray::fromHex("010304000006")), 5000);
        QTRY_VERIFY(!f.seq->ticking());
        QTest::qWait(1500);
        QCOMPARE(requests.size(), 4);
        // The write goes out right after the version read and exactly once, as function 6 on
        // register 0x206 with value 1. The block read and the row read then follow, four requests
        // in all.
        QCOMPARE(requests.mid(0, 2), (QList<QByteArray>{QByteArray::fromHex("010302000001"), QByteArray::fromHex("010602060001")}));
        QVERIFY(requests[2].startsWith(QByteArray::fromHex("01030200")));
        QCOMPARE(requests[3], QByteArray::fromHex("010304000006"));
        // Only the write logs its message; the reads of the chain add nothing.
        QCOMPARE(f.log.texts.size(), 1);
        QVERIFY(Find<QPushButton>(*f.mainParams, "BitBtnMainParam")->isEnabled());
    }

    void singleWrites_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value"); // a text for an edit, an item for a selector
        QTest::addColumn<QByteArray>("request");
        // Each single write is function 6 to one register of the main block: address 0x204,
        // brightness 0x206, device number 0x208, year 0x20A, channel-1 speed 0x20C and parity
        // 0x20E, channel-2 mode 0x21C, speed 0x21E and parity 0x220. Selectors send their item
        // index, edits send their number, for example 4321 = 0x10E1 and 2012 = 0x07DC.
        QTest::newRow("address") << "BitBtnWriteLog" << "EditReadLog" << "5" << QByteArray::fromHex("010602040005");
        QTest::newRow("brightness") << "BitBtnWriteBrightness" << "ComboBoxBrightness" << "2" << QByteArray::fromHex("010602060002");
        QTest::newRow("device number") << "BitBtnSaveNumDev" << "EditNumDev" << "4321" << QByteArray::fromHex("0106020810E1");
        QTest::newRow("year") << "BitBtnWriteYear" << "EditReadYear" << "2012" << QByteArray::fromHex("0106020A07DC");
        QTest::newRow("channel 1 speed") << "BitBtnWriteBaudComA" << "ComboBoxBaudComA" << "2" << QByteArray::fromHex("0106020C0002");
        QTest::newRow("channel 1 parity") << "BitBtnWriteParComA" << "ComboBoxParComA" << "2" << QByteArray::fromHex("0106020E0002");
        QTest::newRow("channel 2 mode") << "sBitBtnWriteStatysComB" << "sComboBoxStatComB" << "1" << QByteArray::fromHex("0106021C0001");
        QTest::newRow("channel 2 speed") << "BitBtnWriteBaudComB" << "ComboBoxBaudComB" << "5" << QByteArray::fromHex("0106021E0005");
        QTest::newRow("channel 2 parity") << "BitBtnWriteParComB" << "ComboBoxParComB" << "1" << QByteArray::fromHex("010602200001");
    }
    void singleWrites() {
        QFETCH(QString, button);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QByteArray, request);
        SimFixture f;
        openSettings(f);
        // The channel-2 controls start disabled until a 17-word read enables them, so they are
        // enabled directly here to let their writes run.
        f.mainParams->EnableChannel2(true);
        // findChild returns null for a selector name, so that branch chooses the item whose index
        // is the value given.
        if (auto* edit = f.w->findChild<QLineEdit*>(field)) edit->setText(value);
        else choose(Find<QComboBox>(*f.w, qPrintable(field)), value.toInt());
        Find<QPushButton>(*f.w, qPrintable(button))->click();
        QTRY_COMPARE(f.log.texts, QStringList{"Информация записана "});
        // The full frame including its CRC must match, so no stray byte can follow the value.
        QCOMPARE(f.sim.lastRequest(), sim::WithCrc(request));
        // A single request means none of these writes triggers a read-back.
        QCOMPARE(f.sim.requestCount(), 1);
        if (button == "BitBtnWriteParComA") {
            // The tool's own line follows the device's new parity, and keeps it.
            QCOMPARE(f.m->Port().parity(), 2);
            for (QComboBox* c :
                 {Find<QComboBox>(*f.w, "ComboBoxPar1"), Find<QComboBox>(*f.w, "ComboBoxPar2"),
                  Find<QComboBox>(*f.w, "ComboBoxPar4")})
                QCOMPARE(c->currentIndex(), 2);
            // The configuration file is compared after CP1251 decoding, and the new parity must
            // appear under the "Паритет" key.
            QVERIFY(DecodeCp1251(f.cfg.read()).contains("Паритет=2"));
        }
    }

    void channel2InInformationMode() {
        SimFixture f;
        f.sim.device().setWord(540, 0); // "Информ."
        // 600 is not one of the six rates, so reading it leaves the speed selector at index -1
        // instead of choosing an item.
        f.sim.device().setWord(542, 600); // not one of the six rates: selection unchanged
        openSettings(f);
        readAll(f);
        // In information mode the mode selector stays usable, while channel 2's speed and its
        // write are disabled.
        QVERIFY(Find<QComboBox>(*f.mainParams, "sComboBoxStatComB")->isEnabled());
        QVERIFY(!Find<QComboBox>(*f.mainParams, "ComboBoxBaudComB")->isEnabled());
        QVERIFY(!Find<QPushButton>(*f.mainParams, "BitBtnWriteBaudComB")->isEnabled());
        QCOMPARE(Find<QComboBox>(*f.mainParams, "ComboBoxBaudComB")->currentIndex(), -1);
        // Writing mode "Modbus" enables the pair; writing "Информ." shows 9600 / отключен.
        choose(Find<QComboBox>(*f.mainParams, "sComboBoxStatComB"), 1);
        Find<QPushButton>(*f.mainParams, "sBitBtnWriteStatysComB")->click();
        QTRY_COMPARE(f.log.texts, QStringList{"Информация записана "});
        QVERIFY(Find<QComboBox>(*f.mainParams, "ComboBoxBaudComB")->isEnabled());
        choose(Find<QComboBox>(*f.mainParams, "sComboBoxStatComB"), 0);
        Find<QPushButton>(*f.mainParams, "sBitBtnWriteStatysComB")->click();
        // Two log entries mean both mode writes were confirmed.
        QTRY_COMPARE(f.log.texts.size(), 2);
        QCOMPARE(Find<QComboBox>(*f.mainParams, "ComboBoxBaudComB")->currentText(),
                 QString("9600"));
        QCOMPARE(Find<QComboBox>(*f.mainParams, "ComboBoxParComB")->currentText(),
                 QString("отключен"));
        QVERIFY(!Find<QPushButton>(*f.mainParams, "BitBtnWriteParComB")->isEnabled());
        // The device holds mode 0 again after the second write. Its speed word is still 600,
        // because showing 9600 and "отключен" only changed the display.
        QCOMPARE(f.sim.device().word(540), uint16_t(0));
        QCOMPARE(f.sim.device().word(542), uint16_t(600)); // the display change wrote nothing
    }

    void writeLogicalAddress() {
        SimFixture f;
        openSettings(f);
        Find<QLineEdit>(*f.mainParams, "EditReadLog")->setText("5");
        Find<QPushButton>(*f.mainParams, "BitBtnWriteLog")->click();
        QTRY_COMPARE(f.log.texts, QStringList{"Информация записана "});
        QCOMPARE(f.sim.lastRequest(), sim::WithCrc(QByteArray::fromHex("010602040005")));
        // A confirmed address write copies the new address into the poll, device and energy
        // address fields of the connection tab.
        for (QLineEdit* e : {f.conn->pollAddressEdit, f.conn->deviceAddressEdit, f.conn->energyAddressEdit}) QCOMPARE(e->text(), QString("5"));
        QCOMPARE(f.sim.device().address(), uint8_t(5));
        f.w->pageTabs->setCurrentIndex(0);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        // The poll can only fill measured value 25 if the device, now at address 5, answers the
        // requests sent to that address.
        QTRY_VERIFY(!Find<QLineEdit>(*f.measure, MeasuredValueIndex[25].field)->text().isEmpty());
        QCOMPARE(uint8_t(f.sim.lastRequest()[0]), uint8_t(5));
    }

    void writeChannel1Speed() {
        SimFixture f;
        openSettings(f);
        // Item index 4 is 19200, and the request carries that index, 0x0004, as its value.
        choose(Find<QComboBox>(*f.mainParams, "ComboBoxBaudComA"), 4); // "19200"
        Find<QPushButton>(*f.mainParams, "BitBtnWriteBaudComA")->click();
        QTRY_COMPARE(f.log.texts, QStringList{"Информация записана "});
        QCOMPARE(f.sim.lastRequest().left(6), QByteArray::fromHex("0106020C0004"));
        // After the write, the tool's own port, the simulator's line, the measure page's speed
        // selector and the configuration file all switch to 19200. The poll that follows proves
        // the two ends still understand each other.
        QCOMPARE(f.m->Port().baud(), 19200);
        QCOMPARE(f.sim.lineSpeed(), 19200);
        QCOMPARE(Find<QComboBox>(*f.w, "ComboBoxBaud1")->currentText(), QString("19200"));
        QVERIFY(DecodeCp1251(f.cfg.read()).contains("Скорость=19200"));
        f.w->pageTabs->setCurrentIndex(0);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_VERIFY(!Find<QLineEdit>(*f.measure, MeasuredValueIndex[25].field)->text().isEmpty());
    }

    void guards() {
        SimFixture f;
        openSettings(f);
        // With every field still empty or unselected, each guard logs its reason and sends
        // nothing.
        Find<QPushButton>(*f.mainParams, "BitBtnWriteLog")->click();
        for (QPushButton* b : {Find<QPushButton>(*f.rows, "BitBtnWriteBrightness"),
                               Find<QPushButton>(*f.mainParams, "BitBtnWriteBaudComA"),
                               Find<QPushButton>(*f.mainParams, "BitBtnWriteParComA")})
            b->click();
        Find<QPushButton>(*f.mainParams, "BitBtnSaveNumDev")->click(); // never focused, still empty
        // Empty edits give "не задана" and selectors with no item give "не корректна", logged in
        // the order the buttons were pressed.
        QCOMPARE(f.log.texts, (QStringList{"Информация не задана", "Информация не корректна",
                                           "Информация не корректна", "Информация не корректна",
                                           "Информация не задана"}));
        QCOMPARE(f.sim.requestCount(), 0);
    }

    void editRules() {
        SimFixture f;
        f.w->show();
        QApplication::setActiveWindow(f.w.get());
        openSettings(f);
        Find<QLineEdit>(*f.mainParams, "EditReadLog")->setFocus();
        // The sixth digit is refused, so the address keeps five.
        QTest::keyClicks(Find<QLineEdit>(*f.mainParams, "EditReadLog"), "123456");
        QCOMPARE(Find<QLineEdit>(*f.mainParams, "EditReadLog")->text(), QString("12345"));
        // A rejected key restores the text the field had when it got the focus. The address was
        // empty then, so the refused "x" empties it.
        QTest::keyClicks(Find<QLineEdit>(*f.mainParams, "EditReadLog"), "x");
        QCOMPARE(Find<QLineEdit>(*f.mainParams, "EditReadLog")->text(), QString());
        Find<QLineEdit>(*f.mainParams, "EditReadYear")
            ->setFocus(); // leaving the empty address field puts 1 there
        QTRY_COMPARE(Find<QLineEdit>(*f.mainParams, "EditReadLog")->text(), QString("1"));
        QTest::keyClicks(Find<QLineEdit>(*f.mainParams, "EditReadYear"), "a");
        QCOMPARE(Find<QLineEdit>(*f.mainParams, "EditReadYear")->text(),
                 QString()); // back to the text it had when focused
        Find<QLineEdit>(*f.mainParams, "EditReadLog")->setFocus();
        // The year is set while another field has the focus, so when it is focused it records
        // "2010" as its fallback, and the refused "a" brings that back.
        Find<QLineEdit>(*f.mainParams, "EditReadYear")->setText("2010");
        Find<QLineEdit>(*f.mainParams, "EditReadYear")->setFocus();
        Find<QLineEdit>(*f.mainParams, "EditReadYear")->end(false);
        QTest::keyClicks(Find<QLineEdit>(*f.mainParams, "EditReadYear"), "a");
        QCOMPARE(Find<QLineEdit>(*f.mainParams, "EditReadYear")->text(), QString("2010"));
        Find<QLineEdit>(*f.mainParams, "EditReadYear")->setText(QString());
        Find<QLineEdit>(*f.mainParams, "EditNumDev")->setFocus();
        // On leaving, an empty year becomes 2008, an empty device number becomes 0, and an empty
        // address becomes 1.
        QTRY_COMPARE(Find<QLineEdit>(*f.mainParams, "EditReadYear")->text(), QString("2008"));
        Find<QLineEdit>(*f.mainParams, "EditReadLog")->setFocus();
        QTRY_COMPARE(Find<QLineEdit>(*f.mainParams, "EditNumDev")->text(), QString("0"));

        // Another window or a context menu takes the focus: no leave rule runs.
        Find<QLineEdit>(*f.mainParams, "EditReadLog")->clear();
        // Focus lost to another window or to a popup menu is not a real leave, so the empty
        // address stays empty until the focus truly moves to another field.
        for (Qt::FocusReason r : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
            QFocusEvent out(QEvent::FocusOut, r);
            QApplication::sendEvent(Find<QLineEdit>(*f.mainParams, "EditReadLog"), &out);
        }
        QCOMPARE(Find<QLineEdit>(*f.mainParams, "EditReadLog")->text(), QString());
        Find<QLineEdit>(*f.mainParams, "EditNumDev")->setFocus();
        QTRY_COMPARE(Find<QLineEdit>(*f.mainParams, "EditReadLog")->text(), QString("1"));
    }

    void displayRowsRoundTrip() {
        SimFixture f;
        openSettings(f);
        // The row write button stays disabled until a row selection changes.
        QVERIFY(!Find<QPushButton>(*f.rows, "BitBtnSaveIndParam")->isEnabled());
        choose(Find<QComboBox>(*f.rows, "ComboBoxIndParam0"), 3);
        choose(Find<QComboBox>(*f.rows, "ComboBoxIndParam1"), 25);
        choose(Find<QComboBox>(*f.rows, "ComboBoxIndParam2"), 28);
        QVERIFY(Find<QPushButton>(*f.rows, "BitBtnSaveIndParam")->isEnabled());
        Find<QPushButton>(*f.rows, "BitBtnSaveIndParam")->click();
        // The button is disabled again as soon as the write is sent.
        QVERIFY(!Find<QPushButton>(*f.rows, "BitBtnSaveIndParam")->isEnabled());
        QTRY_COMPARE(f.log.texts, QStringList{"Информация записана "});
        // The frame is function 16 to register 0x400: three registers, six bytes, holding item
        // indices 3, 25 and 28 (0x1C). The hex text is two adjoining literals joined into one.
        QCOMPARE(f.sim.lastRequest().left(13), QByteArray::fromHex("01100400000306000300190" "01C"));
        for (const char* row : {"ComboBoxIndParam0", "ComboBoxIndParam1", "ComboBoxIndParam2"})
            Find<QComboBox>(*f.rows, row)->setCurrentIndex(0);
        // The rows are reset to index 0 first, so the texts read back can only come from the
        // values the device stored.
        readAll(f);
        QCOMPARE(Find<QComboBox>(*f.rows, "ComboBoxIndParam0")->currentText(), QString("Ток  Ia"));
        QCOMPARE(Find<QComboBox>(*f.rows, "ComboBoxIndParam1")->currentText(),
                 QString("Частота  F"));
        QCOMPARE(Find<QComboBox>(*f.rows, "ComboBoxIndParam2")->currentText(),
                 QString("Напряжение линейное среднее Uл ср"));
    }
};

QTEST_MAIN(TestMainParams)
#include "tst_main_params.moc"
