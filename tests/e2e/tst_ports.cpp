// "Порты" in the real window against the simulator: the devices listed with the tool's
// ports they stand for, a device assigned to a port number by its stable path and used
// through it, the assignment removed again; the port lists show each item's device.
#include "SimFixture.h"
#include "main/PortItemDelegate.h"
#include "platform/Settings.h"
#include "pages/ports/PortsDialog.h"
#include "platform/TComPort.h"
#include "platform/TIniFile.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>

class TestPorts : public QObject {
    Q_OBJECT
private slots:
    void assignUseAndClear() {
        SimFixture f;
        QTemporaryDir byId;
        const QString link = byId.filePath(QStringLiteral("usb-FTDI_USB-RS485_A1B2-if00-port0"));
        QVERIFY(QFile::link(f.sim.devicePath(), link));
        QCOMPARE(StablePathOf(f.sim.devicePath(), byId.path()), link);
        QVERIFY(StablePathOf(QStringLiteral("/dev/null"), byId.path()).isEmpty());
        // The system's own list (whatever this machine has) names every device by its path.
        for (const SerialDevice& dev : ListSerialDevices()) QVERIFY(dev.location.startsWith(u'/'));

        auto* d = Find<PortsDialog>(*f.w, "PortsDialog");
        d->setDeviceSource([&] {
            return QList<SerialDevice>{{f.sim.devicePath(), link, "FTDI", "USB-RS485", "A1B2", "0403:6001"},
                                       {"/dev/ttyS7", "", "", "", "", ""}};
        });
        Find<QPushButton>(*f.w, "BtnPorts")->click();
        QVERIFY(d->isVisible());
        QCOMPARE(Find<QTableWidget>(*d, "TablePorts")->rowCount(), 2);
        const QStringList first = {f.sim.devicePath(), link, "FTDI", "USB-RS485", "0403:6001", "A1B2", "Comm1"};
        QCOMPARE(Find<QTableWidget>(*d, "TablePorts")->columnCount(), 7);
        for (int c = 0; c < 7; ++c)
            QCOMPARE(Find<QTableWidget>(*d, "TablePorts")->item(0, c)->text(), first[c]);
        QCOMPARE(Find<QTableWidget>(*d, "TablePorts")->item(1, 6)->text(),
                 QStringLiteral("Comm8")); // its default number
        QCOMPARE(Find<QComboBox>(*d, "ComboComNumber")->currentText(),
                 QStringLiteral("Comm1")); // the window's port

        Find<QComboBox>(*d, "ComboComNumber")->setCurrentIndex(2);
        QCOMPARE(Find<QLabel>(*d, "LabelPortMap")->text(),
                 QStringLiteral("Comm3 — /dev/ttyS2 (по умолчанию)"));
        QVERIFY(!Find<QPushButton>(*d, "BtnClearPort")->isEnabled());
        Find<QTableWidget>(*d, "TablePorts")->selectRow(0);
        Find<QPushButton>(*d, "BtnAssignPort")->click();
        QCOMPARE(f.w->Ini().ReadString(settings::kPorts, "COM3", {}), link);
        QCOMPARE(Find<QLabel>(*d, "LabelPortMap")->text(), QStringLiteral("Comm3 — ") + link);
        QCOMPARE(Find<QTableWidget>(*d, "TablePorts")->item(0, 6)->text(),
                 QStringLiteral("Comm1, Comm3"));
        // Every port list says which device each item stands for; the texts stay.
        for (const char* name : {"ComboBoxPort1", "ComboBoxPort3", "ComboBoxPort2", "ComboBoxPort4",
                                 "ComboBoxPort5"}) {
            QComboBox* combo = Find<QComboBox>(*f.w, name);
            QCOMPARE(combo->itemText(2), QStringLiteral("Comm3"));
            QCOMPARE(combo->itemData(2, PortItemDelegate::kDeviceRole).toString(), link);
            QCOMPARE(combo->itemData(2, Qt::ToolTipRole).toString(), link);
            QCOMPARE(combo->itemData(3, PortItemDelegate::kDeviceRole).toString(), QStringLiteral("/dev/ttyS3"));
        }
        Find<QPushButton>(*d, "BtnClosePorts")->click();

        // The window talks to the device through its new number.
        choose(Find<QComboBox>(*f.w, "ComboBoxPort1"), 2);
        QCOMPARE(f.m->Port().deviceName(), link);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_VERIFY(!f.field(0).isEmpty());
        QVERIFY(f.log.texts.isEmpty());

        // Removed again: the number means its default device, and the open port lets go.
        d->open();
        Find<QComboBox>(*d, "ComboComNumber")->setCurrentIndex(2);
        QVERIFY(Find<QPushButton>(*d, "BtnClearPort")->isEnabled());
        Find<QPushButton>(*d, "BtnClearPort")->click();
        QCOMPARE(Find<QLabel>(*d, "LabelPortMap")->text(),
                 QStringLiteral("Comm3 — /dev/ttyS2 (по умолчанию)"));
        QCOMPARE(Find<QComboBox>(*f.w, "ComboBoxPort1")->itemData(2, Qt::ToolTipRole).toString(),
                 QStringLiteral("/dev/ttyS2"));
        QVERIFY(!f.m->Port().isOpen());
        QCOMPARE(f.m->Port().deviceName(), QStringLiteral("/dev/ttyS2"));
    }

    void busyPortIsNotReassigned() {
        SimFixture f;
        auto* d = Find<PortsDialog>(*f.w, "PortsDialog");
        d->setDeviceSource([] { return QList<SerialDevice>{{"/dev/ttyS5", "", "", "", "", ""}}; });
        Find<QLineEdit>(*f.poll, "EditAuto")->setText("200");
        Find<QCheckBox>(*f.poll, "CheckBoxAuto")->setChecked(true);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_VERIFY(!f.field(0).isEmpty());
        Find<QPushButton>(*f.w, "BtnPorts")->click();
        Find<QTableWidget>(*d, "TablePorts")->selectRow(0);
        QVERIFY(!d->AssignSelected()); // COM1, the port the poll uses
        QCOMPARE(f.log.texts.value(0),
                 QStringLiteral("Порт COM1 сейчас занят: включен автоопрос. \rОстановите обмен и повторите."));
        QCOMPARE(f.w->Ini().ReadString(settings::kPorts, "COM1", {}), f.sim.devicePath());
        // Another number is free to assign.
        Find<QComboBox>(*d, "ComboComNumber")->setCurrentIndex(4);
        QVERIFY(d->AssignSelected());
        QCOMPARE(f.w->Ini().ReadString(settings::kPorts, "COM5", {}), QStringLiteral("/dev/ttyS5"));
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
    }
};

QTEST_MAIN(TestPorts)
#include "tst_ports.moc"
