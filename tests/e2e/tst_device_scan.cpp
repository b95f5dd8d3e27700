// "Поиск прибора" in the real window against the simulator: it finds the device at another
// address and speed and connects the window to it; a cancelled or refused search leaves
// the connection as it was.
#include "SimFixture.h"
#include "device/LineSettings.h"
#include "platform/Settings.h"
#include "pages/scan/DeviceScanDialog.h"
#include "platform/TComPort.h"
#include "platform/TIniFile.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace {
// Each test places the simulated device at an address, speed or parity, runs a quick or full
// search through the dialog's buttons or its StartQuick and StartFull, waits until
// Scan()->running() turns false, then reads the found table and the state label. The helpers find
// the dialog's per-speed and per-parity check boxes by names built from the speed text or the
// parity index, and narrow restricts a full search to a chosen range. Applying a found row is
// checked against the connection edits, both speed combos, the port and the settings file. Request
// counts come from a QSignalSpy on the simulator.
QCheckBox* speedCheck(DeviceScanDialog* d, const QString& speed) {
    // The name is the speed text appended to "CheckSpeed", so "19200" gives "CheckSpeed19200".
    return Find<QCheckBox>(*d, ("CheckSpeed" + speed.toLatin1()).constData());
}
QCheckBox* parityCheck(DeviceScanDialog* d, int i) {
    // The parity index is appended as a number: index 1 gives "CheckParity1".
    return Find<QCheckBox>(*d, ("CheckParity" + QByteArray::number(i)).constData());
}
// Chooses the range, the speeds and no-parity only, with a short wait per probe.
void narrow(DeviceScanDialog* d, int first, int last, const QList<int>& bauds) {
    Find<QSpinBox>(*d, "SpinFirst")->setValue(first);
    Find<QSpinBox>(*d, "SpinLast")->setValue(last);
    Find<QSpinBox>(*d, "SpinMargin")->setValue(15);
    // Every speed is set explicitly, so a speed left checked earlier is unchecked unless it is in
    // `bauds`.
    for (const QString& speed : kSpeedItems)
        speedCheck(d, speed)->setChecked(bauds.contains(speed.toInt()));
    for (int i = 0; i < kParityItems.size(); ++i)
        parityCheck(d, i)->setChecked(i == 0);
}
} // namespace

class TestDeviceScan : public QObject {
    Q_OBJECT
private slots:
    void findsDeviceAndConnectsToIt() {
        SimFixture f;
        f.sim.device().setAddress(17);
        // The device answers only at 19200, so every probe at 9600 goes unanswered.
        f.sim.setRequiredSpeed(19200);
        auto* d = Find<DeviceScanDialog>(*f.w, "DeviceScanDialog");
        Find<QPushButton>(*f.w, "BtnFindDevice")->click();
        QVERIFY(d->isVisible());
        narrow(d, 1, 247, {9600, 19200});
        QSignalSpy requests(&f.sim, &sim::Simulator::requestReceived);
        Find<QPushButton>(*d, "BtnFullScan")->click();
        // The scan is already running when the click returns, so the start button is disabled at
        // once.
        QVERIFY(d->Scan()->running());
        QVERIFY(!Find<QPushButton>(*d, "BtnFullScan")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!d->Scan()->running(), 60000);
        QCOMPARE(Find<QTableWidget>(*d, "TableFound")->rowCount(), 1);
        const QStringList expected = {"17", "19200", "отключен", "200", "ИТ4416"};
        for (int c = 0; c < 5; ++c)
            QCOMPARE(Find<QTableWidget>(*d, "TableFound")->item(0, c)->text(), expected[c]);
        QCOMPARE(Find<QLabel>(*d, "LabelScanState")->text(),
                 QStringLiteral("Поиск закончен. Найдено приборов: 1"));
        // 247 addresses at 9600, then 1 to 16 and 17 with its identity read at 19200, then on.
        QCOMPARE(int(requests.size()), 2 * 247 + 1);
        // QSignalSpy keeps each signal's arguments as a variant list, so the frame is argument 0;
        // its byte 1 is the Modbus function code.
        for (const auto& r : requests) QCOMPARE(uint8_t(r.at(0).toByteArray()[1]), uint8_t(3));
        QVERIFY(f.log.texts.isEmpty());

        Find<QPushButton>(*d, "BtnApplyFound")->click();
        QVERIFY(!d->isVisible());
        // Applying writes the found address to both the poll and the energy address edits.
        QCOMPARE(f.conn->pollAddressEdit->text(), QStringLiteral("17"));
        QCOMPARE(f.conn->energyAddressEdit->text(), QStringLiteral("17"));
        QCOMPARE(Find<QComboBox>(*f.w, "ComboBoxBaud1")->currentText(), QStringLiteral("19200"));
        QCOMPARE(Find<QComboBox>(*f.w, "ComboBoxBaud2")->currentText(), QStringLiteral("19200"));
        QCOMPARE(f.m->Port().baud(), 19200);
        // The found speed is also stored in the settings file under the connection section.
        QCOMPARE(f.w->Ini().ReadInteger(settings::kConnection, settings::kSpeed, 0), 19200);
        // The window now talks to the device.
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        // A filled field shows that the port now uses the applied address and speed.
        QTRY_VERIFY(!f.field(0).isEmpty());
        QVERIFY(f.log.texts.isEmpty());
    }

    void quickScanAtTheCurrentSpeed() {
        SimFixture f;
        f.sim.device().setAddress(7);
        auto* d = Find<DeviceScanDialog>(*f.w, "DeviceScanDialog");
        d->open();
        Find<QPushButton>(*d, "BtnQuickScan")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!d->Scan()->running(), 20000);
        QCOMPARE(d->Scan()->done(), 10);
        QCOMPARE(Find<QTableWidget>(*d, "TableFound")->rowCount(), 1);
        QCOMPARE(Find<QTableWidget>(*d, "TableFound")->item(0, 0)->text(), QStringLiteral("7"));
        // With no speed required, the device answers at the fixture's default 9600, which the
        // quick scan uses.
        QCOMPARE(Find<QTableWidget>(*d, "TableFound")->item(0, 1)->text(), QStringLiteral("9600"));
    }

    void externalDevicePageKeepsItsFixedLine() {
        // The window is set to 19200; the external-device page runs the port at 9600.
        SimFixture f(QStringLiteral("Скорость=19200\r\n"));
        f.sim.device().setAddress(7);
        f.sim.setRequiredSpeed(19200);
        f.w->pageTabs->setCurrentIndex(2);
        // The external-device page runs the port at 9600, even though the window is set to 19200.
        QCOMPARE(f.m->Port().baud(), 9600);
        auto* d = Find<DeviceScanDialog>(*f.w, "DeviceScanDialog");
        d->open();
        Find<QSpinBox>(*d, "SpinMargin")->setValue(15);
        QVERIFY(d->StartQuick()); // at the window's speed, not the page's
        QTRY_VERIFY_WITH_TIMEOUT(!d->Scan()->running(), 20000);
        QCOMPARE(Find<QTableWidget>(*d, "TableFound")->rowCount(), 1);
        // The device answered at 19200, so the quick scan used the window's speed, not the port's.
        QCOMPARE(Find<QTableWidget>(*d, "TableFound")->item(0, 1)->text(), QStringLiteral("19200"));
        Find<QPushButton>(*d, "BtnApplyFound")->click();
        QCOMPARE(f.conn->pollAddressEdit->text(), QStringLiteral("7"));
        // Applying the row changes the address but leaves the page's port speed as it was.
        QCOMPARE(f.m->Port().baud(), 9600);
    }

    void appliedParityIsShown() {
        SimFixture f;
        f.sim.device().setAddress(3);
        f.sim.setRequiredParity(1);
        auto* d = Find<DeviceScanDialog>(*f.w, "DeviceScanDialog");
        d->open();
        narrow(d, 3, 3, {9600});
        // narrow leaves only parity 0 checked, so parity 1, which the device requires, is checked
        // again here.
        parityCheck(d, 1)->setChecked(true);
        QVERIFY(d->StartFull());
        QTRY_VERIFY_WITH_TIMEOUT(!d->Scan()->running(), 20000);
        QCOMPARE(Find<QTableWidget>(*d, "TableFound")->rowCount(), 1);
        QCOMPARE(Find<QTableWidget>(*d, "TableFound")->item(0, 2)->text(),
                 QStringLiteral("нечетный"));
        Find<QPushButton>(*d, "BtnApplyFound")->click();
        QCOMPARE(f.m->Port().parity(), 1);
        // Every one of the three parity texts shows the applied parity.
        QCOMPARE(f.conn->ParityTexts().size(), 3);
        for (const QString& text : f.conn->ParityTexts())
            QCOMPARE(text, QStringLiteral("нечетный"));
    }

    void cancelLeavesConnectionAsItWas() {
        SimFixture f;
        f.sim.device().setAddress(200);
        auto* d = Find<DeviceScanDialog>(*f.w, "DeviceScanDialog");
        d->open();
        narrow(d, 1, 247, {9600, 19200});
        QSignalSpy requests(&f.sim, &sim::Simulator::requestReceived);
        Find<QPushButton>(*d, "BtnFullScan")->click();
        // At least five requests must be sent before cancelling, so the cancel lands in the middle
        // of the search.
        QTRY_VERIFY(requests.size() >= 5);
        Find<QPushButton>(*d, "BtnCancelScan")->click();
        // Cancelling stops the scan before the click returns.
        QVERIFY(!d->Scan()->running());
        QVERIFY(Find<QLabel>(*d, "LabelScanState")
                    ->text()
                    .startsWith(QStringLiteral("Поиск остановлен. Приборы не найдены")));
        const int sent = int(requests.size());
        QTest::qWait(150);
        // No request follows within 150 ms, so no probe is left to be sent after the cancel.
        QCOMPARE(int(requests.size()), sent);
        Find<QPushButton>(*d, "BtnCloseScan")->click();
        QVERIFY(!d->isVisible());
        QCOMPARE(f.conn->pollAddressEdit->text(), QStringLiteral("1"));
        // The poll address stays at its default 1 and the port stays at 9600.
        QCOMPARE(f.m->Port().baud(), 9600);
        // The window's port opens again for its next request (the device has address 200).
        f.conn->pollAddressEdit->setText(QStringLiteral("200"));
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_VERIFY(!f.field(0).isEmpty());
        QVERIFY(f.log.texts.isEmpty());
    }

    void refusedWhileTheLineIsInUse() {
        SimFixture f;
        auto* d = Find<DeviceScanDialog>(*f.w, "DeviceScanDialog");
        Find<QLineEdit>(*f.poll, "EditAuto")->setText("200");
        Find<QCheckBox>(*f.poll, "CheckBoxAuto")->setChecked(true);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        // With the auto poll on and answered, the line is in use.
        QTRY_VERIFY(!f.field(0).isEmpty());
        d->open();
        // A quick search is refused and reports the running auto poll in the log.
        QVERIFY(!d->StartQuick());
        QCOMPARE(f.log.texts.value(0),
                 QStringLiteral("Поиск сейчас невозможен: включен автоопрос. \rОстановите обмен и повторите поиск."));
        QVERIFY(!d->Scan()->running());
        Find<QPushButton>(*f.poll, "BitBtnStart")->click(); // stops the poll
        // Waiting for the last answer ensures the next refusal comes from the empty choice of
        // speeds, not from a busy line.
        QTRY_VERIFY(!f.m->AwaitingAnswer());
        // Nothing chosen to search.
        for (const QString& speed : kSpeedItems)
            speedCheck(d, speed)->setChecked(false);
        // With every speed unchecked, a full search is refused before anything is sent.
        QVERIFY(!d->StartFull());
        QCOMPARE(f.log.texts.value(1), QStringLiteral("Выберите хотя бы одну скорость и один паритет"));
    }
};

QTEST_MAIN(TestDeviceScan)
#include "tst_device_scan.moc"
