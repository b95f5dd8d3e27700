// "Линия" open beside the pages, against the simulator standing for three transducers: the
// pages read and write while the line is polled, the auto poll and a calibration link hold
// the poll and it says why, a device chosen by keyboard becomes the pages' device with the
// window still open, the line's silent and refusing devices leave the pages alone, and a
// pulled adapter or a lost gateway ends the poll cleanly.
#include "SimFixture.h"
#include "TcpGateway.h"
#include "device/LineDevices.h"
#include "pages/LineTarget.h"
#include "pages/line/LineWindow.h"
#include "platform/Settings.h"
#include "platform/TComPort.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

namespace {
struct BesideFixture : SimFixture {
    LineWindow* line = nullptr;
    QTableWidget* table = nullptr;
    QLabel* state = nullptr;
    // The address of every request the simulator saw, in order.
    QList<int> seen;
    // For every request of the poll put on the line: whether another's request was waiting.
    QList<bool> pollSentPastOthers;
    BesideFixture() {
        sim.addDevice(2);
        sim.addDevice(5);
        line = Find<LineWindow>(*w, "LineWindow");
        table = Find<QTableWidget>(*line, "TableLine");
        state = Find<QLabel>(*line, "LabelLineState");
        QObject::connect(&sim, &sim::Simulator::requestReceived, &sim,
                         [this](const QByteArray& r) { seen << int(uint8_t(r.at(0))); });
        QObject::connect(m, &ModbusMaster::frameSent, m, [this] {
            if (m->backgroundExchange()) pollSentPastOthers << (m->waitingRequests() > 0);
        });
        w->show();
        // Opened from the top strip, with the keyboard as a user does.
        auto* open = Find<QPushButton>(*w, "BtnLine");
        open->setFocus();
        QTest::keyClick(open, Qt::Key_Space);
        Find<QSpinBox>(*line, "SpinLinePeriod")->setValue(1);
        Find<QSpinBox>(*line, "SpinLineMargin")->setValue(20);
        Find<QLineEdit>(*line, "EditLineAddresses")->setText(QStringLiteral("1-2, 5"));
    }
    void start() {
        auto* button = Find<QPushButton>(*line, "BtnLineStart");
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        QVERIFY(line->Poll()->running());
    }
    void awaitRounds(int more) {
        const int target = line->Poll()->rounds() + more;
        QTRY_VERIFY_WITH_TIMEOUT(line->Poll()->rounds() >= target, 10000);
    }
    // The requests to the line's other devices (not 1) since `from`.
    int othersSince(int from) const {
        int n = 0;
        for (int i = from; i < seen.size(); ++i) n += seen[i] != 1 ? 1 : 0;
        return n;
    }
    QString spokenState() const {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(state);
        return a ? a->text(QAccessible::Name) + u' ' + a->text(QAccessible::Value) : QString();
    }
};
} // namespace

class TestLineBesidePages : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // The main parameters read and a write on the settings page while the line is polled:
    // the page's requests get their answers, the poll lets them go first and goes on after.
    void pageReadsAndWritesWhileTheLineIsPolled() {
        BesideFixture f;
        f.start();
        f.awaitRounds(2);
        f.w->pageTabs->setCurrentIndex(1);
        QVERIFY(f.line->isVisible());
        Find<QPushButton>(*f.mainParams, "BitBtnMainParam")->click();
        QTRY_COMPARE_WITH_TIMEOUT(Find<QLabel>(*f.mainParams, "StaticTextVersPrg")->text(), QStringLiteral("200"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!f.seq->ticking(), 10000);
        QVERIFY(!Find<QLineEdit>(*f.mainParams, "EditNumDev")->text().isEmpty());
        f.awaitRounds(1);
        Find<QLineEdit>(*f.mainParams, "EditReadYear")->setText(QStringLiteral("2012"));
        Find<QPushButton>(*f.mainParams, "BitBtnWriteYear")->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.log.texts, QStringList{"Информация записана "}, 5000);
        QCOMPARE(f.sim.device().word(522), uint16_t(2012));
        // The line's rounds go on after the page's requests, every device still answering.
        f.awaitRounds(2);
        QVERIFY(f.line->Poll()->running());
        for (const LineDevice& d : f.line->Poll()->devices()) QCOMPARE(d.last, LineExchange::Answered);
        // No request of the poll went out while another's waited.
        QVERIFY(!f.pollSentPastOthers.isEmpty());
        QVERIFY(!f.pollSentPastOthers.contains(true));
        QCOMPARE(f.log.texts.size(), 1);
    }

    // The auto poll holds the line's poll, which says so, and it goes on by itself when the
    // auto poll stops; started while the auto poll runs, it starts held.
    void autoPollHoldsThePoll_data() {
        QTest::addColumn<bool>("startedFirst");
        QTest::newRow("auto poll started while the line is polled") << true;
        QTest::newRow("line polled while the auto poll runs") << false;
    }
    void autoPollHoldsThePoll() {
        QFETCH(bool, startedFirst);
        BesideFixture f;
        if (startedFirst) {
            f.start();
            f.awaitRounds(1);
        }
        Find<QLineEdit>(*f.poll, "EditAuto")->setText(QStringLiteral("20"));
        Find<QCheckBox>(*f.poll, "CheckBoxAuto")->setChecked(true);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        if (!startedFirst) f.start();
        const QString held = QStringLiteral("Опрос линии приостановлен: включен автоопрос");
        QTRY_COMPARE(f.state->text(), held);
        QVERIFY(f.spokenState().contains(held));
        QVERIFY(f.line->Poll()->held());
        // The auto poll has the line: at most the request on the line when it began is the
        // line poll's.
        const int from = int(f.seen.size());
        QTRY_VERIFY_WITH_TIMEOUT(f.seen.size() >= from + 10, 10000);
        QVERIFY2(f.othersSince(from) <= 1, qPrintable(QString::number(f.othersSince(from))));
        QCOMPARE(f.state->text(), held);
        // Stopped, the auto poll gives the line back and the rounds go on.
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QVERIFY(!f.line->Poll()->held());
        QVERIFY(!f.state->text().contains(QStringLiteral("приостановлен")));
        const int rounds = f.line->Poll()->rounds();
        QTRY_VERIFY_WITH_TIMEOUT(f.line->Poll()->rounds() >= rounds + 2, 10000);
        QVERIFY(f.othersSince(from) >= 2);
        QVERIFY(f.log.texts.isEmpty());
    }

    // A calibration link holds the poll too, named in its state line.
    void calibrationLinkHoldsThePoll() {
        BesideFixture f;
        f.start();
        f.awaitRounds(1);
        f.w->pageTabs->setCurrentIndex(1);
        Find<QTabWidget>(*f.settings, "PageControlSetAllParam")->setCurrentIndex(1);
        auto* link = Find<QPushButton>(*f.metrology, "BitBtnSetNet");
        link->click();
        QTRY_VERIFY(f.seq->linkState(Link::Metrology) == LinkState::Open);
        QCOMPARE(f.state->text(),
                 QStringLiteral("Опрос линии приостановлен: установлена связь с прибором для настройки метрологии"));
        const int from = int(f.seen.size());
        QTRY_VERIFY_WITH_TIMEOUT(f.seen.size() >= from + 3, 10000);
        QVERIFY(f.othersSince(from) <= 1);
        QTRY_VERIFY(!f.m->AwaitingAnswer());
        link->click();
        QVERIFY(f.seq->linkState(Link::Metrology) == LinkState::Closed);
        QVERIFY(!f.line->Poll()->held());
        f.awaitRounds(2);
        QVERIFY(f.log.texts.isEmpty());
    }

    // The pages of the fixed line (external devices, information channel) hold the poll of
    // the devices' line while shown.
    void fixedLinePagesHoldThePoll() {
        BesideFixture f;
        f.start();
        f.awaitRounds(1);
        f.w->pageTabs->setCurrentIndex(2);
        QCOMPARE(f.state->text(),
                 QStringLiteral("Опрос линии приостановлен: открыта страница «Внешние устройства» со своей линией"));
        QVERIFY(f.line->Poll()->held());
        f.w->pageTabs->setCurrentIndex(0);
        QVERIFY(!f.line->Poll()->held());
        f.awaitRounds(2);
        QVERIFY(f.log.texts.isEmpty());
    }

    // A device chosen in the table by keyboard becomes the pages' device; the window stays
    // open and its poll goes on.
    void deviceChosenByKeyboard() {
        BesideFixture f;
        f.start();
        f.awaitRounds(1);
        f.table->setFocus();
        f.table->setCurrentCell(0, 0);
        QTest::keyClick(f.table, Qt::Key_Down);
        QTest::keyClick(f.table, Qt::Key_Down);
        QCOMPARE(f.table->currentRow(), 2);
        QVERIFY(Find<QPushButton>(*f.line, "BtnLineOpen")->isEnabled());
        QTest::keyClick(f.table, Qt::Key_Return);
        QCOMPARE(f.conn->pollAddressEdit->text(), QStringLiteral("5"));
        QCOMPARE(f.w->Target().DeviceAddressText(), QStringLiteral("5"));
        QVERIFY(f.line->isVisible());
        QVERIFY(f.line->Poll()->running());
        // The page reads the device at 5 (225 V) while the line is polled.
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_COMPARE(f.field(0), QStringLiteral("225.000"));
        f.awaitRounds(1);
        QVERIFY(f.log.texts.isEmpty());
    }

    // The line's silent and refusing devices are the window's to show: the pages' values,
    // counters, status line and message boxes are left alone.
    void lineDevicesLeaveThePagesAlone() {
        BesideFixture f;
        f.sim.setAddressFault(2, *sim::Fault::parse("drop"));
        f.sim.setAddressFault(5, *sim::Fault::parse("exc:4"));
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_COMPARE(f.field(0), QStringLiteral("220.000"));
        QTRY_VERIFY(!f.m->AwaitingAnswer());
        const ModbusMaster::Statistics before = f.m->statistics();
        f.start();
        f.awaitRounds(3);
        QCOMPARE(f.line->Poll()->devices()[1].last, LineExchange::NoAnswer);
        QCOMPARE(f.line->Poll()->devices()[2].last, LineExchange::Exception);
        QCOMPARE(f.field(0), QStringLiteral("220.000"));
        QCOMPARE(f.m->statistics().inquiries, before.inquiries);
        QCOMPARE(f.m->statistics().noAnswers, before.noAnswers);
        QCOMPARE(Find<QLabel>(*f.poll, "StaticTextNoAnsw")->text(), QString());
        QVERIFY(f.status() != QStringLiteral("Нет ответа"));
        QVERIFY(f.log.texts.isEmpty());
        QVERIFY(f.w->LineInUse().contains(QStringLiteral("идет опрос линии")));
    }

    // The adapter pulled out mid-poll: the poll ends, the loss is said once, and the poll can
    // be started again.
    void adapterPulledOut() {
        BesideFixture f;
        const QString link = f.portBehindLink();
        f.start();
        f.awaitRounds(1);
        f.sim.stop();
        QVERIFY(QFile::remove(link));
        QTRY_VERIFY_WITH_TIMEOUT(!f.line->Poll()->running(), 5000);
        QVERIFY2(f.state->text().startsWith(QStringLiteral("Опрос прерван")), qPrintable(f.state->text()));
        // Said once, by the window, as the loss of the port's device.
        QTRY_VERIFY(!f.log.texts.isEmpty());
        QVERIFY2(f.log.texts.size() == 1, qPrintable(f.log.texts.join(u'|')));
        QVERIFY2(f.log.texts[0].contains(QStringLiteral("отключено: связь с ним потеряна")), qPrintable(f.log.texts[0]));
        QVERIFY(!f.m->AwaitingAnswer());
        QCOMPARE(f.m->waitingRequests(), 0);
        QVERIFY(Find<QPushButton>(*f.line, "BtnLineStart")->isEnabled());
        QVERIFY(!Find<QPushButton>(*f.line, "BtnLineStop")->isEnabled());
        QVERIFY(Find<QLineEdit>(*f.line, "EditLineAddresses")->isEnabled());
        QVERIFY(f.w->LineInUse().isEmpty());
        QTest::qWait(200); // nothing more is said while the device is gone
        QVERIFY2(f.log.texts.size() == 1, qPrintable(f.log.texts.join(u'|')));
    }

    // The line behind a gateway that drops off the network: the poll ends, the loss is said
    // once naming the gateway, and the poll starts again once the gateway is back.
    void gatewayLost() {
        BesideFixture f;
        sim::TcpGateway gateway;
        QString error;
        QVERIFY2(gateway.start(f.sim.devicePath(), 0, QHostAddress::LocalHost, &error), qPrintable(error));
        QVERIFY(f.w->Ini().WriteString(settings::kPorts, "COM1", gateway.url()));
        f.m->Port().close();
        f.w->ShowPortDevices();
        f.start();
        f.awaitRounds(2);
        gateway.stopListening();
        gateway.closeClient();
        QTRY_VERIFY_WITH_TIMEOUT(!f.line->Poll()->running(), 10000);
        QVERIFY2(f.state->text().startsWith(QStringLiteral("Опрос прерван")), qPrintable(f.state->text()));
        QTRY_VERIFY(!f.log.texts.isEmpty());
        QVERIFY2(f.log.texts.size() == 1, qPrintable(f.log.texts.join(u'|')));
        QVERIFY2(f.log.texts[0].contains(gateway.url()), qPrintable(f.log.texts[0]));
        QVERIFY(!f.m->AwaitingAnswer());
        QCOMPARE(f.m->waitingRequests(), 0);
        QVERIFY(Find<QPushButton>(*f.line, "BtnLineStart")->isEnabled());
        QVERIFY(!Find<QPushButton>(*f.line, "BtnLineStop")->isEnabled());
        // Back on the network: started again, the rounds go on.
        QVERIFY(gateway.listenAgain());
        f.start();
        f.awaitRounds(2);
        for (const LineDevice& d : f.line->Poll()->devices()) QCOMPARE(d.last, LineExchange::Answered);
        QCOMPARE(f.log.texts.size(), 1);
    }
};

QTEST_MAIN(TestLineBesidePages)
#include "tst_line_beside_pages.moc"
