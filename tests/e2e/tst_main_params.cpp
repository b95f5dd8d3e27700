// Main parameters and display rows against the simulated transducer: the three-step read
// chain, the single writes with their follow-ups, the edit rules and the row write.
#include "SimFixture.h"
#include "pages/settings/SettingsTables.h"
#include "platform/TComPort.h"
#include "platform/TTimer.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {
void openSettings(SimFixture& f) { f.w->PageControl1->setCurrentIndex(1); }

void readAll(SimFixture& f) {
    f.w->BitBtnMainParam->click();
    QTRY_VERIFY_WITH_TIMEOUT(!f.w->TimerSetAuto->enabled() && !f.w->AwaitingAnswer, 8000);
}
} // namespace

class TestMainParams : public QObject {
    Q_OBJECT
private slots:
    void readChainByVersion_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("count");
        QTest::newRow("199") << 199 << 10;
        QTest::newRow("200") << 200 << 17;
        QTest::newRow("456 = 0x1C8, low byte 200") << 456 << 17;
        QTest::newRow("256 = 0x100, low byte 0") << 256 << 10;
    }
    void readChainByVersion() {
        QFETCH(int, version);
        QFETCH(int, count);
        SimFixture f;
        f.sim.device().setVersion(uint16_t(version));
        f.sim.device().setWord(1024, 0x0105); // only the low byte counts
        f.sim.device().setWord(1026, 25);
        f.sim.device().setWord(1028, 0x00FF); // -1: no selection
        QList<QByteArray> requests;
        QObject::connect(&f.sim, &sim::Simulator::requestReceived,
                         [&](const QByteArray& r) { requests << r.left(6); });
        openSettings(f);
        readAll(f);
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests[0], QByteArray::fromHex("010302000001"));
        QCOMPARE(requests[1], QByteArray::fromHex("0103020000") + char(count));
        QCOMPARE(requests[2], QByteArray::fromHex("010304000006"));
        QCOMPARE(f.w->StaticTextVersPrg->text(), QString::number(version));
        QCOMPARE(f.w->StaticTextNumMeasureParam->text(), QString("29"));
        QCOMPARE(f.w->EditReadLog->text(), QString("1"));
        QCOMPARE(f.w->EditNumDev->text(), QString("1234"));
        QCOMPARE(f.w->EditReadYear->text(), QString("2008"));
        QCOMPARE(f.w->ComboBoxBaudComA->currentText(), QString("9600"));
        QCOMPARE(f.w->StaticTextSchInp->text(), QString("четырехпроводная"));
        QCOMPARE(f.w->StaticTextVersDev->text(), QString("ИТ4416"));
        QCOMPARE(f.w->sComboBoxStatComB->isEnabled(), count == 17);
        QCOMPARE(f.w->BitBtnWriteParComB->isEnabled(), count == 17); // mode "Modbus"
        QCOMPARE(f.w->sComboBoxStatComB->currentIndex(), count == 17 ? 1 : -1);
        QCOMPARE(f.w->IndRowSelectors[0]->currentText(), QString("Ток  Ic"));
        QCOMPARE(f.w->IndRowSelectors[1]->currentText(), QString("Частота  F"));
        QCOMPARE(f.w->IndRowSelectors[2]->currentIndex(), -1);
        QVERIFY(f.log.texts.isEmpty());
    }

    void channel2InInformationMode() {
        SimFixture f;
        f.sim.device().setWord(540, 0); // "Информ."
        f.sim.device().setWord(542, 600); // not one of the six rates: selection unchanged
        openSettings(f);
        readAll(f);
        QVERIFY(f.w->sComboBoxStatComB->isEnabled());
        QVERIFY(!f.w->ComboBoxBaudComB->isEnabled());
        QVERIFY(!f.w->BitBtnWriteBaudComB->isEnabled());
        QCOMPARE(f.w->ComboBoxBaudComB->currentIndex(), -1);
        // Writing mode "Modbus" enables the pair; writing "Информ." shows 9600 / отключен.
        choose(f.w->sComboBoxStatComB, 1);
        f.w->sBitBtnWriteStatysComB->click();
        QTRY_COMPARE(f.log.texts, QStringList{"Информация записана "});
        QVERIFY(f.w->ComboBoxBaudComB->isEnabled());
        choose(f.w->sComboBoxStatComB, 0);
        f.w->sBitBtnWriteStatysComB->click();
        QTRY_COMPARE(f.log.texts.size(), 2);
        QCOMPARE(f.w->ComboBoxBaudComB->currentText(), QString("9600"));
        QCOMPARE(f.w->ComboBoxParComB->currentText(), QString("отключен"));
        QVERIFY(!f.w->BitBtnWriteParComB->isEnabled());
        QCOMPARE(f.sim.device().word(540), uint16_t(0));
        QCOMPARE(f.sim.device().word(542), uint16_t(600)); // the display change wrote nothing
    }

    void writeLogicalAddress() {
        SimFixture f;
        openSettings(f);
        f.w->EditReadLog->setText("5");
        f.w->BitBtnWriteLog->click();
        QTRY_COMPARE(f.log.texts, QStringList{"Информация записана "});
        QCOMPARE(f.sim.lastRequest(), sim::WithCrc(QByteArray::fromHex("010602040005")));
        for (QLineEdit* e : {f.w->Edit1, f.w->Edit2, f.w->Edit12}) QCOMPARE(e->text(), QString("5"));
        QCOMPARE(f.sim.device().address(), uint8_t(5));
        f.w->PageControl1->setCurrentIndex(0);
        f.w->BitBtnStart->click();
        QTRY_VERIFY(!f.w->MeasuredFields[25]->text().isEmpty());
        QCOMPARE(uint8_t(f.sim.lastRequest()[0]), uint8_t(5));
    }

    void writeChannel1Speed() {
        SimFixture f;
        openSettings(f);
        choose(f.w->ComboBoxBaudComA, 4); // "19200"
        f.w->BitBtnWriteBaudComA->click();
        QTRY_COMPARE(f.log.texts, QStringList{"Информация записана "});
        QCOMPARE(f.sim.lastRequest().left(6), QByteArray::fromHex("0106020C0004"));
        QCOMPARE(f.w->Port().baud(), 19200);
        QCOMPARE(f.sim.lineSpeed(), 19200);
        QCOMPARE(f.w->ComboBoxBaud1->currentText(), QString("19200"));
        QVERIFY(DecodeCp1251(f.cfg.read()).contains("Скорость=19200"));
        f.w->PageControl1->setCurrentIndex(0);
        f.w->BitBtnStart->click();
        QTRY_VERIFY(!f.w->MeasuredFields[25]->text().isEmpty());
    }

    void guards() {
        SimFixture f;
        openSettings(f);
        f.w->BitBtnWriteLog->click();
        for (QPushButton* b : {f.w->BitBtnWriteBrightness, f.w->BitBtnWriteBaudComA, f.w->BitBtnWriteParComA})
            b->click();
        f.w->BitBtnSaveNumDev->click(); // never focused, still empty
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
        f.w->EditReadLog->setFocus();
        QTest::keyClicks(f.w->EditReadLog, "123456");
        QCOMPARE(f.w->EditReadLog->text(), QString("12345"));
        QTest::keyClicks(f.w->EditReadLog, "x");
        QCOMPARE(f.w->EditReadLog->text(), QString());
        f.w->EditReadYear->setFocus(); // leaving the empty address field puts 1 there
        QTRY_COMPARE(f.w->EditReadLog->text(), QString("1"));
        QTest::keyClicks(f.w->EditReadYear, "a");
        QCOMPARE(f.w->EditReadYear->text(), QString()); // back to the text it had when focused
        f.w->EditReadLog->setFocus();
        f.w->EditReadYear->setText("2010");
        f.w->EditReadYear->setFocus();
        f.w->EditReadYear->end(false);
        QTest::keyClicks(f.w->EditReadYear, "a");
        QCOMPARE(f.w->EditReadYear->text(), QString("2010"));
        f.w->EditReadYear->setText(QString());
        f.w->EditNumDev->setFocus();
        QTRY_COMPARE(f.w->EditReadYear->text(), QString("2008"));
        f.w->EditReadLog->setFocus();
        QTRY_COMPARE(f.w->EditNumDev->text(), QString("0"));
    }

    void displayRowsRoundTrip() {
        SimFixture f;
        openSettings(f);
        QVERIFY(!f.w->BitBtnSaveIndParam->isEnabled());
        choose(f.w->IndRowSelectors[0], 3);
        choose(f.w->IndRowSelectors[1], 25);
        choose(f.w->IndRowSelectors[2], 28);
        QVERIFY(f.w->BitBtnSaveIndParam->isEnabled());
        f.w->BitBtnSaveIndParam->click();
        QVERIFY(!f.w->BitBtnSaveIndParam->isEnabled());
        QTRY_COMPARE(f.log.texts, QStringList{"Информация записана "});
        QCOMPARE(f.sim.lastRequest().left(13), QByteArray::fromHex("01100400000306000300190" "01C"));
        for (QComboBox* c : f.w->IndRowSelectors) c->setCurrentIndex(0);
        readAll(f);
        QCOMPARE(f.w->IndRowSelectors[0]->currentText(), QString("Ток  Ia"));
        QCOMPARE(f.w->IndRowSelectors[1]->currentText(), QString("Частота  F"));
        QCOMPARE(f.w->IndRowSelectors[2]->currentText(), QString("Напряжение линейное среднее Uл ср"));
    }
};

QTEST_MAIN(TestMainParams)
#include "tst_main_params.moc"
