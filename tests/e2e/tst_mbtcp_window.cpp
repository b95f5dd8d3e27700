// The real window with its port behind a Modbus TCP gateway (the simulator's own, on
// 127.0.0.1): the values polled as over a serial line; the gateway's exception named in one
// message; the information channel and the external indicator refused with their reason
// rather than left to time out; a lost connection said once with the gateway's name and the
// next read connecting again; and Modbus TCP entries in "Порты".
#include "MbtcpGateway.h"
#include "SimFixture.h"
#include "pages/ports/PortsDialog.h"
#include "platform/Settings.h"
#include "platform/TComPort.h"
#include "port/StatusTexts.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace {
// COM1 of the fixture's window moved from the simulator's terminal to a Modbus TCP gateway.
struct MbtcpFixture : SimFixture {
    sim::MbtcpGateway gateway;
    MbtcpFixture() {
        gateway.setAnswerWait(200);
        QString error;
        if (!gateway.start(sim.devicePath(), 0, QHostAddress::LocalHost, &error)) qFatal("%s", qPrintable(error));
        if (!w->Ini().WriteString(settings::kPorts, "COM1", gateway.url())) qFatal("cannot map COM1");
        m->Port().close();
        w->ShowPortDevices();
        shortTimeOut();
    }
    void startAutoPoll(int periodMs) {
        Find<QLineEdit>(*poll, "EditAuto")->setText(QString::number(periodMs));
        Find<QCheckBox>(*poll, "CheckBoxAuto")->setChecked(true);
        Find<QPushButton>(*poll, "BitBtnStart")->click();
    }
};
} // namespace

class TestMbtcpWindow : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void pollThroughTheGateway() {
        MbtcpFixture f;
        QCOMPARE(f.m->Port().deviceName(), f.gateway.url());
        QVERIFY(!Find<QComboBox>(*f.measure, "ComboBoxBaud1")->isEnabled());
        f.sim.device().setMeasured(25, 49.5f);
        f.startAutoPoll(20);
        QTRY_VERIFY(f.sim.requestCount() >= 5);
        QTRY_COMPARE(f.field(25), QString("49.500"));
        QCOMPARE(f.status(), QStringLiteral("  Операция завершена успешно"));
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QVERIFY(f.log.texts.isEmpty());
        QCOMPARE(f.gateway.connectionsAccepted(), 1);
        QCOMPARE(f.gateway.requestsWhileBusy(), 0);
    }

    void gatewayExceptionIsNamed() {
        MbtcpFixture f;
        f.gateway.setNoPath({1});
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_COMPARE(f.log.texts.size(), 1);
        QCOMPARE(f.log.texts[0], QStringLiteral("шлюз: нет пути к устройству"));
    }

    void streamAndIndicatorAreRefusedWithTheirReason() {
        MbtcpFixture f;
        f.sim.setInfoStream(true);
        f.w->pageTabs->setCurrentIndex(3);
        QVERIFY(!f.m->InfoChannelMode());
        QCOMPARE(f.log.texts.size(), 1);
        const QString said = f.log.texts[0];
        QVERIFY2(said.startsWith(QStringLiteral("Информационный поток недоступен через шлюз Modbus TCP")) &&
                     said.contains(f.gateway.url()),
                 qPrintable(said));
        // Nothing listens meanwhile, and no time-out follows.
        QTest::qWait(1500);
        QVERIFY(!f.m->InfoChannelMode());
        QCOMPARE(f.log.texts.size(), 1);
        QCOMPARE(f.gateway.connectionsAccepted(), 1); // the page's flush connected; no request
        QVERIFY(f.gateway.transactions().isEmpty());
        f.log.texts.clear();

        f.w->pageTabs->setCurrentIndex(2);
        QSignalSpy sent(f.m, &ModbusMaster::frameSent);
        auto* read = Find<QPushButton>(*f.extDev, "BitBtnRead");
        read->click();
        QCOMPARE(f.log.texts.size(), 1);
        QVERIFY2(f.log.texts[0].startsWith(QStringLiteral("Внешний индикатор недоступен через шлюз Modbus TCP")),
                 qPrintable(f.log.texts[0]));
        QCOMPARE(sent.size(), 0);
        QVERIFY(read->isEnabled()); // nothing waits for an answer
    }

    void lostConnectionSaidOnceAndReadAgain() {
        MbtcpFixture f;
        f.sim.device().setMeasured(25, 49.5f);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_COMPARE(f.field(25), QString("49.500"));
        f.sim.setAddressFault(1, *sim::Fault::parse(QStringLiteral("drop")));
        f.gateway.setAnswerWait(5000);
        f.m->setAnswerTimeout(3000);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_VERIFY(f.m->AwaitingAnswer());
        QTest::qWait(100);
        f.gateway.closeClients();
        QTRY_COMPARE(f.log.texts.size(), 1);
        QVERIFY2(f.log.texts[0].contains(f.gateway.url()) &&
                     f.log.texts[0].contains(QStringLiteral("Соединение будет установлено снова при следующем запросе.")),
                 qPrintable(f.log.texts[0]));
        QTest::qWait(300);
        QCOMPARE(f.log.texts.size(), 1);
    }

    void modbusTcpEntriesOfPorts() {
        MbtcpFixture f;
        auto* d = Find<PortsDialog>(*f.w, "PortsDialog");
        d->setDeviceSource([] { return QList<SerialDevice>{}; });
        Find<QPushButton>(*f.w, "BtnPorts")->click();
        auto* table = Find<QTableWidget>(*d, "TableGateways");
        QCOMPARE(table->rowCount(), 1); // COM1 stands for the simulator's Modbus TCP gateway
        QCOMPARE(table->item(0, 3)->text(), QString::number(f.gateway.port()));
        QCOMPARE(table->item(0, 4)->text(), QStringLiteral("Modbus TCP"));

        // A new Modbus TCP gateway at Comm5: the TCP port follows the protocol.
        Find<QComboBox>(*d, "ComboComNumber")->setCurrentIndex(4);
        Find<QLineEdit>(*d, "EditGatewayName")->setText(QStringLiteral("ПЛК"));
        Find<QLineEdit>(*d, "EditGatewayHost")->setText(QStringLiteral("192.0.2.20"));
        auto* spin = Find<QSpinBox>(*d, "SpinGatewayPort");
        auto* protocol = Find<QComboBox>(*d, "ComboGatewayProtocol");
        protocol->setCurrentIndex(0);
        spin->setValue(4001);
        protocol->setCurrentIndex(1);
        QCOMPARE(spin->value(), 502);
        Find<QPushButton>(*d, "BtnAssignGateway")->click();
        QCOMPARE(f.w->Ini().ReadString(settings::kPorts, "COM5", {}), QStringLiteral("mbtcp://192.0.2.20:502"));
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->item(1, 4)->text(), QStringLiteral("Modbus TCP"));

        // A transparent gateway beside it, then the Modbus TCP entry selected: its protocol
        // and its own TCP port come back.
        Find<QComboBox>(*d, "ComboComNumber")->setCurrentIndex(5);
        protocol->setCurrentIndex(0);
        QCOMPARE(spin->value(), 4001);
        Find<QPushButton>(*d, "BtnAssignGateway")->click();
        QCOMPARE(f.w->Ini().ReadString(settings::kPorts, "COM6", {}), QStringLiteral("tcp://192.0.2.20:4001"));
        QCOMPARE(table->item(2, 4)->text(), QStringLiteral("RTU поверх TCP"));
        table->selectRow(0);
        QCOMPARE(protocol->currentIndex(), 1);
        QCOMPARE(spin->value(), int(f.gateway.port()));
        QVERIFY(f.log.texts.isEmpty());
    }
};

QTEST_MAIN(TestMbtcpWindow)
#include "tst_mbtcp_window.moc"
