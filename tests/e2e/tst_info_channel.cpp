// The information-channel page against the simulator's information stream: the values of
// a frame scaled back by scheme, the markers, the watchdog's message after a second of
// silence and the values again after it, and frames with a broken CRC never shown.
#include "SimFixture.h"
#include "pages/TextColours.h"
#include "port/StatusTexts.h"
#include "platform/TTimer.h"
#include "port/InfoFrame.h"

#include <QLocale>
#include <QPushButton>
#include <vector>

namespace {
void openInfoPage(SimFixture& f) {
    f.sim.setInfoStream(true);
    f.w->pageTabs->setCurrentIndex(3);
}
// The page's field of value n: "EditChanUa" for "EditUa".
QLineEdit* infoField(SimFixture& f, int n) {
    return Find<QLineEdit>(
        *f.info, ("EditChan" + QByteArray(MeasuredValueIndex[size_t(n)].field).mid(4)).constData());
}
QString fieldText(SimFixture& f, int n) {
    return infoField(f, n)->text();
}
double number(const QString& text) { return QLocale::c().toDouble(QString(text).remove(u',')); }
const char* const kNoStream = "информация отсутствует";

// The label's text is in the hue of green (120) or red (0), readable on the page.
void inHue(QLabel* label, int hue) {
    const QColor c = label->palette().color(QPalette::WindowText);
    QCOMPARE(c.hslHue(), hue);
    QVERIFY2(ContrastRatio(c, label->palette().color(QPalette::Window)) >= kMinTextContrast, qPrintable(c.name()));
}
} // namespace

class TestInfoChannel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void valuesScaledByScheme_data() {
        QTest::addColumn<int>("scheme");
        QTest::newRow("four-wire") << 0;
        QTest::newRow("three-wire") << 1;
    }
    void valuesScaledByScheme() {
        QFETCH(int, scheme);
        SimFixture f;
        f.sim.device().setWord(528, uint16_t(scheme));
        f.sim.setInfoLimits(100.0f, 5.0f);
        openInfoPage(f);
        QVERIFY(f.m->InfoChannelMode());
        QTRY_VERIFY_WITH_TIMEOUT(!fieldText(f, 28).isEmpty(), 3000);
        const std::array<float, 29> sent = f.sim.device().measuredNow();
        for (int n = 0; n < 29; ++n) {
            const double shown = number(fieldText(f, n));
            QVERIFY2(std::abs(shown - sent[size_t(n)]) <= 0.0015 + 1e-6 * std::abs(sent[size_t(n)]),
                     qPrintable(QStringLiteral("value %1: %2 shown, %3 sent").arg(n).arg(fieldText(f, n)).arg(sent[size_t(n)])));
        }
        QCOMPARE(Find<QLabel>(*f.info, "StaticTextRelU")->text(), QStringLiteral("100.00"));
        QCOMPARE(Find<QLabel>(*f.info, "StaticTextRelI")->text(), QStringLiteral("5.00"));
        QCOMPARE(Find<QLabel>(*f.info, "StaticTextVers")->text(), QStringLiteral("200"));
        QCOMPARE(Find<QLabel>(*f.info, "StaticTextDevSatus")->text(), QStringLiteral("  норма"));
        inHue(Find<QLabel>(*f.info, "StaticTextDevSatus"), 120);
        QVERIFY(Find<QLabel>(*f.info, "LabelChanInfoMess")->text().isEmpty());
        // The page listens only: nothing was asked.
        QCOMPARE(f.sim.requestCount(), 0);
    }

    void connectionGroup() {
        SimFixture f;
        QStringList texts;
        for (const QLabel* label : f.conn->Group(3)->findChildren<QLabel*>()) texts << label->text();
        for (const char* text : {"Порт:", "Скорость:", "Паритет:", "отключен"})
            QVERIFY2(texts.contains(QString::fromUtf8(text)), text);
        QCOMPARE(Find<QLineEdit>(*f.conn->Group(3), "sEdit1")->text(), QStringLiteral("       9600"));
        QVERIFY(Find<QLineEdit>(*f.conn->Group(3), "sEdit2")->isHidden());
    }

    void markersAndStatus() {
        SimFixture f;
        f.sim.setInfoLimits(100.0f, 5.0f);
        f.sim.setInfoMarker(3, kInfoAboveRange);    // Ia
        f.sim.setInfoMarker(4, kInfoBelowRange);    // Ib
        f.sim.setInfoMarker(12, kInfoAboveRange);   // Qa: as Pa
        f.sim.setInfoMarker(24, kInfoBelowRange);   // Kp
        f.sim.setInfoMarker(25, kInfoAboveRange);   // F
        f.sim.setInfoMarker(0, kInfoNoInformation); // Ua
        f.sim.setInfoStatus(0xC8);
        openInfoPage(f);
        QTRY_VERIFY_WITH_TIMEOUT(!fieldText(f, 28).isEmpty(), 3000);
        QCOMPARE(fieldText(f, 3), QStringLiteral("6.500"));
        QCOMPARE(fieldText(f, 4), QStringLiteral("-6.500"));
        QCOMPARE(fieldText(f, 12), QStringLiteral("845.000"));
        QCOMPARE(fieldText(f, 24), QStringLiteral("-1.000"));
        QCOMPARE(fieldText(f, 25), QStringLiteral("55.000"));
        QCOMPARE(fieldText(f, 0), QStringLiteral(" ------------------------"));
        QCOMPARE(Find<QLabel>(*f.info, "StaticTextDevSatus")->text(),
                 QStringLiteral("ошибка: -56"));
        inHue(Find<QLabel>(*f.info, "StaticTextDevSatus"), 0);
    }

    void silenceThenFramesAgain() {
        SimFixture f;
        openInfoPage(f);
        QTRY_VERIFY_WITH_TIMEOUT(!fieldText(f, 0).isEmpty(), 3000);
        f.sim.setInfoFault(sim::InfoFault::Silence);
        // Bytes without any header keep arriving: they are no frame, and the last good frame
        // is not taken again for a new one.
        QTimer noise;
        QObject::connect(&noise, &QTimer::timeout, [&] { f.sim.sendRaw(QByteArray(300, '\x11')); });
        noise.start(150);
        // The watchdog's second starts with the last good frame.
        QTRY_COMPARE_WITH_TIMEOUT(Find<QLabel>(*f.info, "LabelChanInfoMess")->text(),
                                  QString::fromUtf8(kNoStream), 2500);
        noise.stop();
        inHue(Find<QLabel>(*f.info, "LabelChanInfoMess"), 0);
        for (int n = 0; n < 29; ++n) QVERIFY(fieldText(f, n).isEmpty());
        QVERIFY(Find<QLabel>(*f.info, "StaticTextRelU")->text().isEmpty());
        f.sim.setInfoFault(sim::InfoFault::None);
        QTRY_VERIFY_WITH_TIMEOUT(!fieldText(f, 0).isEmpty(), 3000);
        QVERIFY(Find<QLabel>(*f.info, "LabelChanInfoMess")->text().isEmpty());
        // Garbage between frames and frames split across reads still come through.
        for (auto fault : {sim::InfoFault::Garbage, sim::InfoFault::Split}) {
            f.sim.setInfoFault(fault);
            QTest::qWait(1600);
            QVERIFY(Find<QLabel>(*f.info, "LabelChanInfoMess")->text().isEmpty());
            QVERIFY(!fieldText(f, 0).isEmpty());
        }
    }

    void brokenFramesNeverShown() {
        SimFixture f;
        openInfoPage(f);
        QTRY_VERIFY_WITH_TIMEOUT(!fieldText(f, 0).isEmpty(), 3000);
        QStringList shown;
        QObject::connect(infoField(f, 0), &QLineEdit::textChanged,
                         [&](const QString& t) { shown << t; });
        QStringList statusTexts;
        QObject::connect(f.w.get(), &MainWindow::statusShown, [&](const QString& t) { statusTexts << t; });
        f.sim.setInfoFault(sim::InfoFault::BadCrc);
        f.sim.device().setMeasured(0, 123.0f); // only frames with a broken CRC carry it
        QTRY_VERIFY_WITH_TIMEOUT(statusTexts.contains(kStatusBadCrc), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(Find<QLabel>(*f.info, "LabelChanInfoMess")->text(),
                                  QString::fromUtf8(kNoStream), 3000);
        QVERIFY(!shown.contains(QStringLiteral("123.000")));
        f.sim.setInfoFault(sim::InfoFault::None);
        QTRY_COMPARE_WITH_TIMEOUT(fieldText(f, 0), QStringLiteral("123.000"), 3000);
    }

    void streamComesBackAfterTheAdapterIsBack() {
        // The adapter is pulled out while the page listens and plugged back at the same path.
        // The page sends no request that would open the port again, so it tries by itself,
        // and says each loss once.
        SimFixture f;
        const QString link = f.portBehindLink();
        openInfoPage(f);
        QTRY_VERIFY_WITH_TIMEOUT(!fieldText(f, 0).isEmpty(), 3000);
        std::vector<std::unique_ptr<sim::Simulator>> plugged;
        for (int loss = 1; loss <= 2; ++loss) {
            if (plugged.empty()) f.sim.stop();
            else plugged.back()->stop();
            QVERIFY(QFile::remove(link));
            QTRY_COMPARE(f.log.texts.size(), loss);
            QVERIFY2(f.log.texts.last().contains(QStringLiteral("отключено")),
                     qPrintable(f.log.texts.last()));
            QTRY_COMPARE_WITH_TIMEOUT(Find<QLabel>(*f.info, "LabelChanInfoMess")->text(),
                                      QString::fromUtf8(kNoStream), 3000);
            plugged.push_back(std::make_unique<sim::Simulator>());
            QVERIFY(plugged.back()->start());
            plugged.back()->setInfoStream(true);
            QVERIFY(QFile::link(plugged.back()->devicePath(), link));
            QTRY_VERIFY_WITH_TIMEOUT(!fieldText(f, 0).isEmpty(), 5000);
            QVERIFY(Find<QLabel>(*f.info, "LabelChanInfoMess")->text().isEmpty());
            QCOMPARE(f.log.texts.size(), loss);
            QCOMPARE(f.w->pageTabs->currentIndex(), 3);
            QVERIFY(f.m->InfoChannelMode());
        }
    }

    void leavingThePageStopsListening() {
        SimFixture f;
        openInfoPage(f);
        QTRY_VERIFY_WITH_TIMEOUT(!fieldText(f, 0).isEmpty(), 3000);
        f.w->pageTabs->setCurrentIndex(0);
        QVERIFY(!f.m->InfoChannelMode());
        const QString kept = fieldText(f, 0);
        QTest::qWait(1300); // the watchdog ticks, but does nothing off the page
        QCOMPARE(fieldText(f, 0), kept);
        QVERIFY(Find<QLabel>(*f.info, "LabelChanInfoMess")->text().isEmpty());
        // The measured-values page asks and is answered on the same line.
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!f.field(0).isEmpty(), 4000);
    }
};

QTEST_MAIN(TestInfoChannel)
#include "tst_info_channel.moc"
