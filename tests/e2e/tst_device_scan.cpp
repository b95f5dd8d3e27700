// "Поиск прибора" in the real window against the simulator: it finds the device at another
// address and speed and connects the window to it; a cancelled or refused search leaves
// the connection as it was.
#include "SimFixture.h"
#include "platform/Settings.h"
#include "pages/scan/DeviceScanDialog.h"
#include "platform/TComPort.h"
#include "platform/TIniFile.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace {
// Chooses the range, the speeds and no-parity only, with a short wait per probe.
void narrow(DeviceScanDialog* d, int first, int last, const QList<int>& bauds) {
    d->SpinFirst->setValue(first);
    d->SpinLast->setValue(last);
    d->SpinMargin->setValue(15);
    for (QCheckBox* c : d->SpeedChecks) c->setChecked(bauds.contains(c->text().toInt()));
    for (int i = 0; i < d->ParityChecks.size(); ++i) d->ParityChecks[i]->setChecked(i == 0);
}
} // namespace

class TestDeviceScan : public QObject {
    Q_OBJECT
private slots:
    void findsDeviceAndConnectsToIt() {
        SimFixture f;
        f.sim.device().setAddress(17);
        f.sim.setRequiredSpeed(19200);
        auto* d = Find<DeviceScanDialog>(*f.w, "DeviceScanDialog");
        Find<QPushButton>(*f.w, "BtnFindDevice")->click();
        QVERIFY(d->isVisible());
        narrow(d, 1, 247, {9600, 19200});
        QSignalSpy requests(&f.sim, &sim::Simulator::requestReceived);
        d->BtnFullScan->click();
        QVERIFY(d->Scan()->running());
        QVERIFY(!d->BtnFullScan->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!d->Scan()->running(), 60000);
        QCOMPARE(d->TableFound->rowCount(), 1);
        const QStringList expected = {"17", "19200", "отключен", "200", "ИТ4416"};
        for (int c = 0; c < 5; ++c) QCOMPARE(d->TableFound->item(0, c)->text(), expected[c]);
        QCOMPARE(d->LabelScanState->text(), QStringLiteral("Поиск закончен. Найдено приборов: 1"));
        // 247 addresses at 9600, then 1 to 16 and 17 with its identity read at 19200, then on.
        QCOMPARE(int(requests.size()), 2 * 247 + 1);
        for (const auto& r : requests) QCOMPARE(uint8_t(r.at(0).toByteArray()[1]), uint8_t(3));
        QVERIFY(f.log.texts.isEmpty());

        d->BtnApplyFound->click();
        QVERIFY(!d->isVisible());
        QCOMPARE(f.conn->Edit1->text(), QStringLiteral("17"));
        QCOMPARE(f.conn->Edit12->text(), QStringLiteral("17"));
        QCOMPARE(f.conn->ComboBoxBaud1->currentText(), QStringLiteral("19200"));
        QCOMPARE(f.conn->ComboBoxBaud2->currentText(), QStringLiteral("19200"));
        QCOMPARE(f.m->Port().baud(), 19200);
        QCOMPARE(f.w->Ini().ReadInteger(settings::kConnection, settings::kSpeed, 0), 19200);
        // The window now talks to the device.
        f.poll->BitBtnStart->click();
        QTRY_VERIFY(!f.field(0).isEmpty());
        QVERIFY(f.log.texts.isEmpty());
    }

    void quickScanAtTheCurrentSpeed() {
        SimFixture f;
        f.sim.device().setAddress(7);
        auto* d = Find<DeviceScanDialog>(*f.w, "DeviceScanDialog");
        d->open();
        d->BtnQuickScan->click();
        QTRY_VERIFY_WITH_TIMEOUT(!d->Scan()->running(), 20000);
        QCOMPARE(d->Scan()->done(), 10);
        QCOMPARE(d->TableFound->rowCount(), 1);
        QCOMPARE(d->TableFound->item(0, 0)->text(), QStringLiteral("7"));
        QCOMPARE(d->TableFound->item(0, 1)->text(), QStringLiteral("9600"));
    }

    void externalDevicePageKeepsItsFixedLine() {
        // The window is set to 19200; the external-device page runs the port at 9600.
        SimFixture f(QStringLiteral("Скорость=19200\r\n"));
        f.sim.device().setAddress(7);
        f.sim.setRequiredSpeed(19200);
        f.w->PageControl1->setCurrentIndex(2);
        QCOMPARE(f.m->Port().baud(), 9600);
        auto* d = Find<DeviceScanDialog>(*f.w, "DeviceScanDialog");
        d->open();
        d->SpinMargin->setValue(15);
        QVERIFY(d->StartQuick()); // at the window's speed, not the page's
        QTRY_VERIFY_WITH_TIMEOUT(!d->Scan()->running(), 20000);
        QCOMPARE(d->TableFound->rowCount(), 1);
        QCOMPARE(d->TableFound->item(0, 1)->text(), QStringLiteral("19200"));
        d->BtnApplyFound->click();
        QCOMPARE(f.conn->Edit1->text(), QStringLiteral("7"));
        QCOMPARE(f.m->Port().baud(), 9600);
    }

    void appliedParityIsShown() {
        SimFixture f;
        f.sim.device().setAddress(3);
        f.sim.setRequiredParity(1);
        auto* d = Find<DeviceScanDialog>(*f.w, "DeviceScanDialog");
        d->open();
        narrow(d, 3, 3, {9600});
        d->ParityChecks[1]->setChecked(true);
        QVERIFY(d->StartFull());
        QTRY_VERIFY_WITH_TIMEOUT(!d->Scan()->running(), 20000);
        QCOMPARE(d->TableFound->rowCount(), 1);
        QCOMPARE(d->TableFound->item(0, 2)->text(), QStringLiteral("нечетный"));
        d->BtnApplyFound->click();
        QCOMPARE(f.m->Port().parity(), 1);
        QCOMPARE(f.conn->ParityLabels.size(), 3);
        for (QLabel* l : f.conn->ParityLabels) QCOMPARE(l->text(), QStringLiteral("нечетный"));
    }

    void cancelLeavesConnectionAsItWas() {
        SimFixture f;
        f.sim.device().setAddress(200);
        auto* d = Find<DeviceScanDialog>(*f.w, "DeviceScanDialog");
        d->open();
        narrow(d, 1, 247, {9600, 19200});
        QSignalSpy requests(&f.sim, &sim::Simulator::requestReceived);
        d->BtnFullScan->click();
        QTRY_VERIFY(requests.size() >= 5);
        d->BtnCancelScan->click();
        QVERIFY(!d->Scan()->running());
        QVERIFY(d->LabelScanState->text().startsWith(QStringLiteral("Поиск остановлен. Приборы не найдены")));
        const int sent = int(requests.size());
        QTest::qWait(150);
        QCOMPARE(int(requests.size()), sent);
        Find<QPushButton>(*d, "BtnCloseScan")->click();
        QVERIFY(!d->isVisible());
        QCOMPARE(f.conn->Edit1->text(), QStringLiteral("1"));
        QCOMPARE(f.m->Port().baud(), 9600);
        // The window's port opens again for its next request (the device has address 200).
        f.conn->Edit1->setText(QStringLiteral("200"));
        f.poll->BitBtnStart->click();
        QTRY_VERIFY(!f.field(0).isEmpty());
        QVERIFY(f.log.texts.isEmpty());
    }

    void refusedWhileTheLineIsInUse() {
        SimFixture f;
        auto* d = Find<DeviceScanDialog>(*f.w, "DeviceScanDialog");
        f.poll->EditAuto->setText("200");
        f.poll->CheckBoxAuto->setChecked(true);
        f.poll->BitBtnStart->click();
        QTRY_VERIFY(!f.field(0).isEmpty());
        d->open();
        QVERIFY(!d->StartQuick());
        QCOMPARE(f.log.texts.value(0),
                 QStringLiteral("Поиск сейчас невозможен: включен автоопрос. \rОстановите обмен и повторите поиск."));
        QVERIFY(!d->Scan()->running());
        f.poll->BitBtnStart->click(); // stops the poll
        QTRY_VERIFY(!f.m->AwaitingAnswer());
        // Nothing chosen to search.
        for (QCheckBox* c : d->SpeedChecks) c->setChecked(false);
        QVERIFY(!d->StartFull());
        QCOMPARE(f.log.texts.value(1), QStringLiteral("Выберите хотя бы одну скорость и один паритет"));
    }
};

QTEST_MAIN(TestDeviceScan)
#include "tst_device_scan.moc"
