// The real window with its port behind a serial-to-Ethernet gateway (the simulator's own, on
// 127.0.0.1): the values polled as over a serial line, the speed left to the gateway, one
// message naming the gateway and the cause when the connection fails, nothing decoded from
// half an answer, the next read connecting again; the device search, the information
// stream and the indicator through it; and the gateways of "Порты".
#include "SimFixture.h"
#include "TcpGateway.h"
#include "pages/ports/PortsDialog.h"
#include "pages/scan/DeviceScanDialog.h"
#include "platform/Settings.h"
#include "platform/TComPort.h"
#include "platform/TcpLink.h"
#include "port/StatusTexts.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace {
// COM1 of the fixture's window moved from the simulator's terminal to a gateway before it.
struct GatewayFixture : SimFixture {
    sim::TcpGateway gateway;
    GatewayFixture() {
        QString error;
        if (!gateway.start(sim.devicePath(), 0, QHostAddress::LocalHost, &error))
            qFatal("%s", qPrintable(error));
        if (!w->Ini().WriteString(settings::kPorts, "COM1", gateway.url()))
            qFatal("cannot map COM1");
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

class TestGatewayWindow : public QObject {
    Q_OBJECT
  private slots:
    // The values are compared as the C locale writes them; the C library's own locale
    // stays the environment's.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void pollThroughTheGateway() {
        GatewayFixture f;
        QCOMPARE(f.m->Port().deviceName(), f.gateway.url());
        // The speed is the gateway's: the selector is off and the group says why.
        QVERIFY(!Find<QComboBox>(*f.measure, "ComboBoxBaud1")->isEnabled());
        QVERIFY(!Find<QLabel>(*f.measure, "LabelGatewayLine")->isHidden());
        f.sim.device().setMeasured(25, 49.5f);
        f.startAutoPoll(20);
        QTRY_VERIFY(f.sim.requestCount() >= 5);
        QTRY_COMPARE(f.field(25), QString("49.500"));
        QCOMPARE(f.status(), QStringLiteral("  Операция завершена успешно"));
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QVERIFY(f.log.texts.isEmpty());
        QCOMPARE(f.gateway.connectionsAccepted(), 1);
    }

    void streamAndIndicatorThroughTheGateway() {
        GatewayFixture f;
        // The information channel: the device's own frames come over the connection.
        f.sim.setInfoStream(true);
        f.w->pageTabs->setCurrentIndex(3);
        QVERIFY(f.m->InfoChannelMode());
        QTRY_VERIFY_WITH_TIMEOUT(!Find<QLineEdit>(*f.info, "EditChanUa")->text().isEmpty(), 5000);
        // The external indicator's frames.
        f.w->pageTabs->setCurrentIndex(2);
        QSignalSpy handled(f.m, &ModbusMaster::answerHandled);
        Find<QPushButton>(*f.extDev, "BitBtnRead")->click();
        QVERIFY(handled.wait(4000));
        QTRY_VERIFY(!f.m->AwaitingAnswer());
        QCOMPARE(f.status(), QStringLiteral("  Операция завершена успешно"));
        QVERIFY(f.log.texts.isEmpty());
    }

    void streamComesBackAfterTheConnectionDrops() {
        // The information channel only listens: when the gateway's connection drops, no
        // request follows that would connect again, yet the page goes on listening.
        GatewayFixture f;
        f.sim.setInfoStream(true);
        f.w->pageTabs->setCurrentIndex(3);
        auto* ua = Find<QLineEdit>(*f.info, "EditChanUa");
        QTRY_VERIFY_WITH_TIMEOUT(!ua->text().isEmpty(), 5000);
        f.gateway.closeClient();
        QTRY_COMPARE(f.log.texts.size(), 1);
        QVERIFY2(f.log.texts[0].contains(f.gateway.url()), qPrintable(f.log.texts[0]));
        QVERIFY(f.m->InfoChannelMode());
        // The stream comes again over a new connection, as the message promises.
        QTRY_COMPARE_WITH_TIMEOUT(f.gateway.connectionsAccepted(), 2, 10000);
        ua->clear();
        QTRY_VERIFY_WITH_TIMEOUT(!ua->text().isEmpty(), 5000);
        QCOMPARE(f.log.texts.size(), 1);
    }

    void connectionBrokenMidAnswer() {
        GatewayFixture f;
        f.sim.device().setMeasured(25, 49.5f);
        f.startAutoPoll(20);
        QTRY_COMPARE(f.field(25), QString("49.500"));
        const uint16_t noAnswer = f.m->statistics().noAnswers;
        QSignalSpy received(f.m, &ModbusMaster::frameReceived);
        f.sim.device().setMeasured(25, 51.0f); // what half an answer must not bring
        f.gateway.closeAfterBytes(60);

        // Said once, naming the gateway and the cause; a broken connection is no missing
        // answer. The auto poll goes on, trying again a few seconds later.
        QTRY_COMPARE(f.log.texts.size(), 1);
        QCOMPARE(f.log.texts[0],
                 QStringLiteral("Соединение со шлюзом %1 оборвалось посреди ответа: принятая часть "
                                "ответа отброшена. \r"
                                "Соединение будет установлено снова при следующем запросе.")
                     .arg(f.gateway.url()));
        QVERIFY(f.poll->AutoPollRunning());
        QCOMPARE(f.m->statistics().noAnswers, noAnswer);
        QVERIFY(f.status() != kStatusNoAnswer);
        QCOMPARE(received.size(), 0);
        QVERIFY(f.field(25) != QString("51.000"));
        const int requests = f.sim.requestCount();
        QTest::qWait(300);
        QCOMPARE(f.sim.requestCount(), requests);

        // The next try connects again by itself.
        QTRY_COMPARE_WITH_TIMEOUT(f.field(25), QString("51.000"), 6000);
        QCOMPARE(f.gateway.connectionsAccepted(), 2);
        QCOMPARE(f.log.texts.size(), 1);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
    }

    void autoPollGoesOnThroughAGatewayLoss() {
        // A control room's poll: the gateway ("Шкаф 3") drops off the network and comes back.
        GatewayFixture f;
        QVERIFY(f.w->Ini().WriteString(settings::kGateways, "COM1", QStringLiteral("Шкаф 3")));
        f.sim.device().setMeasured(25, 49.5f);
        f.startAutoPoll(20);
        QTRY_COMPARE(f.field(25), QString("49.500"));
        const uint16_t noAnswer = f.m->statistics().noAnswers;
        f.gateway.stopListening();
        f.gateway.closeClient();

        // Said once, by the gateway's name and the cause; no values while it is away.
        QTRY_COMPARE(f.log.texts.size(), 1);
        const QString gateway = QStringLiteral("«Шкаф 3» (%1)").arg(f.gateway.url());
        QVERIFY2(f.log.texts[0].contains(gateway), qPrintable(f.log.texts[0]));
        QVERIFY2(!f.log.texts[0].contains(QStringLiteral("номера порта")), qPrintable(f.log.texts[0]));
        QTRY_VERIFY(f.field(25).isEmpty());
        QVERIFY(f.poll->AutoPollRunning());

        // It tries again every few seconds, telling nothing more, counting no missing answer.
        QSignalSpy sent(f.m, &ModbusMaster::frameSent);
        QTest::qWait(6500);
        QVERIFY2(sent.size() >= 1 && sent.size() <= 3, qPrintable(QString::number(sent.size())));
        QCOMPARE(f.log.texts.size(), 1);
        QCOMPARE(f.m->statistics().noAnswers, noAnswer);
        QVERIFY(f.status() != kStatusNoAnswer);
        QVERIFY(f.field(25).isEmpty());

        // Back: the poll resumes by itself.
        f.sim.device().setMeasured(25, 51.0f);
        QVERIFY(f.gateway.listenAgain());
        QTRY_COMPARE_WITH_TIMEOUT(f.field(25), QString("51.000"), 8000);
        QVERIFY(f.poll->AutoPollRunning());
        QCOMPARE(f.log.texts.size(), 1);

        // Lost again later: said again, once.
        f.gateway.stopListening();
        f.gateway.closeClient();
        QTRY_COMPARE_WITH_TIMEOUT(f.log.texts.size(), 2, 5000);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QVERIFY(!f.poll->AutoPollRunning());
    }

    void gatewayAwayAndBack() {
        // Single reads: the gateway goes away between two of them.
        GatewayFixture f;
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_COMPARE(f.status(), QStringLiteral("  Операция завершена успешно"));
        f.gateway.stopListening();
        f.gateway.closeClient();
        QTest::qWait(300);
        QVERIFY(f.log.texts.isEmpty()); // an idle connection closed: nothing was lost
        // A read while it is away says so once.
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_COMPARE(f.log.texts.size(), 1);
        QVERIFY2(f.log.texts[0].contains(QStringLiteral("отказал в соединении")), qPrintable(f.log.texts[0]));
        QVERIFY2(f.log.texts[0].contains(f.gateway.url()), qPrintable(f.log.texts[0]));
        QTRY_VERIFY(Find<QPushButton>(*f.poll, "BitBtnStart")->isEnabled());
        // Back: the next read connects again.
        QVERIFY(f.gateway.listenAgain());
        const int before = f.sim.requestCount();
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_COMPARE(f.sim.requestCount(), before + 1);
        QTRY_COMPARE(f.status(), QStringLiteral("  Операция завершена успешно"));
        QCOMPARE(f.log.texts.size(), 1);
    }

    void quickSearchThroughTheGateway() {
        GatewayFixture f;
        f.sim.device().setAddress(7);
        auto* d = Find<DeviceScanDialog>(*f.w, "DeviceScanDialog");
        Find<QPushButton>(*f.w, "BtnFindDevice")->click();
        Find<QPushButton>(*d, "BtnQuickScan")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!d->Scan()->running(), 20000);
        QCOMPARE(Find<QTableWidget>(*d, "TableFound")->rowCount(), 1);
        QCOMPARE(Find<QTableWidget>(*d, "TableFound")->item(0, 0)->text(), QStringLiteral("7"));
        QCOMPARE(Find<QTableWidget>(*d, "TableFound")->item(0, 4)->text(),
                 QStringLiteral("ИТ4416"));
        QCOMPARE(f.sim.requestCount(), 10 + 1); // ten probes and the identity read
        QVERIFY(f.log.texts.isEmpty());
    }

    void timeOutsFromTheSettingsFile_data() {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("connect");
        QTest::newRow("none") << "" << 3000 << 3000;
        QTest::newRow("both") << "ОжиданиеОтвета=4500\r\nОжиданиеСоединения=800\r\n" << 4500 << 800;
        QTest::newRow("out of range") << "ОжиданиеОтвета=0\r\nОжиданиеСоединения=9999999\r\n"
                                      << 3000 << 3000;
        QTest::newRow("no number") << "ОжиданиеОтвета=abc\r\n" << 3000 << 3000;
    }
    void timeOutsFromTheSettingsFile() {
        // A gateway adds the network's delay: both waits can be set.
        QFETCH(QString, connection);
        QFETCH(int, answer);
        QFETCH(int, connect);
        SimFixture f(connection);
        QCOMPARE(f.m->answerTimeout(), answer);
        QCOMPARE(f.m->Port().connectLimit(), connect);
    }

    void gatewayEntriesOfPorts() {
        GatewayFixture f;
        auto* d = Find<PortsDialog>(*f.w, "PortsDialog");
        d->setDeviceSource([] { return QList<SerialDevice>{{"/dev/ttyS7", "", "", "", "", ""}}; });
        Find<QPushButton>(*f.w, "BtnPorts")->click();
        auto* table = Find<QTableWidget>(*d, "TableGateways");
        QCOMPARE(table->rowCount(), 1); // COM1 stands for the simulator's gateway
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Comm1"));
        QCOMPARE(table->item(0, 2)->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(table->item(0, 3)->text(), QString::number(f.gateway.port()));

        // A new gateway at Comm5, with its name.
        Find<QComboBox>(*d, "ComboComNumber")->setCurrentIndex(4);
        Find<QLineEdit>(*d, "EditGatewayName")->setText(QStringLiteral("Шкаф 3"));
        Find<QLineEdit>(*d, "EditGatewayHost")->setText(QStringLiteral("192.0.2.10"));
        Find<QSpinBox>(*d, "SpinGatewayPort")->setValue(4001);
        Find<QPushButton>(*d, "BtnAssignGateway")->click();
        QCOMPARE(f.w->Ini().ReadString(settings::kPorts, "COM5", {}),
                 QStringLiteral("tcp://192.0.2.10:4001"));
        QCOMPARE(f.w->Ini().ReadString(settings::kGateways, "COM5", {}), QStringLiteral("Шкаф 3"));
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->item(1, 1)->text(), QStringLiteral("Шкаф 3"));
        QCOMPARE(Find<QLabel>(*d, "LabelPortMap")->text(),
                 QStringLiteral("Comm5 — tcp://192.0.2.10:4001"));
        QCOMPARE(Find<QComboBox>(*f.w, "ComboBoxPort1")->itemData(4, Qt::ToolTipRole).toString(),
                 QStringLiteral("tcp://192.0.2.10:4001"));

        // Edited: selected, its fields come back; another TCP port is stored.
        table->selectRow(1);
        QCOMPARE(Find<QLineEdit>(*d, "EditGatewayHost")->text(), QStringLiteral("192.0.2.10"));
        QCOMPARE(Find<QComboBox>(*d, "ComboComNumber")->currentIndex(), 4);
        Find<QSpinBox>(*d, "SpinGatewayPort")->setValue(4002);
        Find<QPushButton>(*d, "BtnAssignGateway")->click();
        QCOMPARE(f.w->Ini().ReadString(settings::kPorts, "COM5", {}),
                 QStringLiteral("tcp://192.0.2.10:4002"));
        QCOMPARE(table->rowCount(), 2);

        // A host that is none is refused with a message, and nothing is stored.
        Find<QLineEdit>(*d, "EditGatewayHost")->setText(QStringLiteral("bad host/x"));
        Find<QPushButton>(*d, "BtnAssignGateway")->click();
        QCOMPARE(f.log.texts.size(), 1);
        QCOMPARE(f.w->Ini().ReadString(settings::kPorts, "COM5", {}),
                 QStringLiteral("tcp://192.0.2.10:4002"));

        // Given back to its device: the entry and its name go.
        Find<QPushButton>(*d, "BtnClearPort")->click();
        QCOMPARE(table->rowCount(), 1);
        QVERIFY(f.w->Ini().ReadString(settings::kGateways, "COM5", {}).isEmpty());
    }

    void gatewayFieldsTheSettingsFileCannotHold_data() {
        // The settings file is Windows-1251: a text it cannot hold is refused with a message
        // or kept whole, never stored with question marks in place of letters.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("hostName");
        QTest::newRow("name") << QStringLiteral("Шкаф Ω") << QStringLiteral("192.0.2.10");
        QTest::newRow("host") << QStringLiteral("Шкаф 3") << QStringLiteral("πύλη.example");
    }
    void gatewayFieldsTheSettingsFileCannotHold() {
        QFETCH(QString, name);
        QFETCH(QString, hostName);
        GatewayFixture f;
        auto* d = Find<PortsDialog>(*f.w, "PortsDialog");
        d->setDeviceSource([] { return QList<SerialDevice>{}; });
        Find<QPushButton>(*f.w, "BtnPorts")->click();
        Find<QComboBox>(*d, "ComboComNumber")->setCurrentIndex(4);
        Find<QLineEdit>(*d, "EditGatewayName")->setText(name);
        Find<QLineEdit>(*d, "EditGatewayHost")->setText(hostName);
        Find<QSpinBox>(*d, "SpinGatewayPort")->setValue(4001);
        Find<QPushButton>(*d, "BtnAssignGateway")->click();
        const QString stored = f.w->Ini().ReadString(settings::kPorts, "COM5", {});
        if (f.log.texts.isEmpty()) {
            QCOMPARE(f.w->Ini().ReadString(settings::kGateways, "COM5", {}), name);
            const std::optional<GatewayAddress> gateway = ParseGateway(stored);
            QVERIFY2(gateway && gateway->host == QUrl(QStringLiteral("tcp://") + hostName).host(),
                     qPrintable(stored));
        } else {
            QVERIFY(stored.isEmpty());
        }
    }
};

QTEST_MAIN(TestGatewayWindow)
#include "tst_gateway_window.moc"
