// The connection scheme and transformer ratios against the simulated transducer: reading
// them, the voltage snapping of a scheme change, and the six-step save with its progress.
#include "SimFixture.h"
#include "platform/TTimer.h"
#include "device/Registers.h"

#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <cstring>

namespace {
// Selects page 1 of the main tabs and then tab 1 of the settings' inner tabs, where the scheme
// group is shown.
void openMetrology(SimFixture& f) {
    f.w->pageTabs->setCurrentIndex(1);
    Find<QTabWidget>(*f.settings, "PageControlSetAllParam")->setCurrentIndex(1);
}

// Copies the float's bits into a uint32 and prints them as hex padded to eight digits, so the
// bytes come out most significant first whatever the host's byte order; 100.0f gives 42 C8 00 00,
// and padding keeps small bit patterns at four bytes.
QByteArray floatBytes(float x) {
    uint32_t w;
    std::memcpy(&w, &x, 4);
    return QByteArray::fromHex(QByteArray::number(w, 16).rightJustified(8, '0'));
}

// The order U, U_, I, I_ is the order of the expected lists in read_data and in save.
QStringList texts(SchemeGroup& g) {
    return {Find<QComboBox>(g, "ComboBoxMaxValU")->currentText(),
            Find<QComboBox>(g, "ComboBoxMaxValU_")->currentText(),
            Find<QComboBox>(g, "ComboBoxMaxValI")->currentText(),
            Find<QComboBox>(g, "ComboBoxMaxValI_")->currentText()};
}
} // namespace

class TestScheme : public QObject {
    Q_OBJECT
private slots:
    // primaryU is what the device stores, 1.3 times the primary shown: 130/1.3 = 100, 7800/1.3 =
    // 6000, 7813/1.3 = 6010. Any nonzero scheme word is taken as three-wire and 0 as four-wire.
    void read_data() {
        QTest::addColumn<int>("scheme");
        QTest::addColumn<float>("primaryU");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("three-wire, 100/100 V, 5/5 A") << 5 << 130.0f << QStringList{"100", "100", "5", "5"};
        QTest::newRow("four-wire, 6000 V") << 0 << 7800.0f << QStringList{"6000", "100", "5", "5"};
        QTest::newRow("four-wire, 6010 V") << 0 << 7813.0f << QStringList{"6010", "100", "5", "5"};
    }
    // Reading sends two requests, one for the scheme register and one for the eight ratio
    // registers. The test then checks the combos and the derived values, and finally changes the
    // scheme to see the voltage snap.
    void read() {
        QFETCH(int, scheme);
        QFETCH(float, primaryU);
        QFETCH(QStringList, shown);
        SimFixture f;
        f.sim.device().setWord(reg::Scheme, uint16_t(scheme));
        const float block[4] = {primaryU, 100.0f, 6.5f, 5.0f};
        for (int k = 0; k < 4; ++k) f.sim.device().setFloat(reg::Ratios + 4 * k, block[k]);
        QList<QByteArray> requests;
        // Keeps six bytes of each frame: address, function, start register and count, without the
        // CRC.
        QObject::connect(&f.sim, &sim::Simulator::requestReceived, [&](const QByteArray& r) { requests << r.left(6); });
        openMetrology(f);
        SchemeGroup& g = *Find<SchemeGroup>(*f.metrology, "GroupBoxNetSchKp");
        Find<QPushButton>(g, "BitBtnReadSchKp")->click();
        QCOMPARE(Find<QComboBox>(g, "ComboBoxMaxValU")->currentText(),
                 QString()); // emptied while reading
        // Both requests must have gone out and the last answer been taken in before the combos are
        // checked.
        QTRY_VERIFY_WITH_TIMEOUT(requests.size() == 2 && !f.m->AwaitingAnswer(), 5000);
        QCOMPARE(requests, (QList<QByteArray>{QByteArray::fromHex("010302100001"), QByteArray::fromHex("010308000008")}));
        QVERIFY(!f.seq->ticking());
        // Three-wire is index 0 and four-wire is index 1, the reverse of the scheme word's zero
        // test.
        QCOMPARE(Find<QComboBox>(g, "ComboBoxSetSch")->currentIndex(), scheme ? 0 : 1);
        QCOMPARE(g.ThreeWireScheme(), uint16_t(scheme ? 1 : 0));
        QCOMPARE(texts(g), shown);
        QCOMPARE(Find<QComboBox>(g, "ComboBoxMaxValU")->count(),
                 10); // the list without its empty item
        QCOMPARE(g.MaxValU(), primaryU);
        // Worked in double and then narrowed to match the code's rounding; for 7800 it is 7800 ×
        // 6.5 / 1.3 = 39000.
        QCOMPARE(g.MaxValP(), float(double(primaryU) * 6.5 / 1.3));
        // Choosing a scheme snaps the voltage to the standard it is near.
        choose(Find<QComboBox>(g, "ComboBoxSetSch"), 1);
        // 6010 lies near the 6000 standard and snaps to it, while values already standard stay as
        // read.
        QCOMPARE(Find<QComboBox>(g, "ComboBoxMaxValU")->currentText(),
                 shown[0] == "6010" ? QString("6000") : shown[0]);
        QVERIFY(Find<QTabWidget>(*f.metrology, "PageControl2or3Elem")
                    ->isTabVisible(1)); // four-wire sub-tab
        QVERIFY(f.log.texts.isEmpty());
    }

    // Saving sends six frames in a fixed order. The scheme write comes first, then four
    // function-16 writes of one float each at registers 2048, 2052, 2056 and 2060, and then a
    // single-register write to 02FF.
    void save() {
        SimFixture f;
        openMetrology(f);
        SchemeGroup& g = *Find<SchemeGroup>(*f.metrology, "GroupBoxNetSchKp");
        choose(Find<QComboBox>(g, "ComboBoxSetSch"), 0); // three-wire
        Find<QComboBox>(g, "ComboBoxMaxValU")->setCurrentText("6000");
        Find<QComboBox>(g, "ComboBoxMaxValI")->setCurrentText("100");
        QList<QByteArray> requests;
        QObject::connect(&f.sim, &sim::Simulator::requestReceived, [&](const QByteArray& r) { requests << r; });
        QSignalSpy shown(f.w.get(), &MainWindow::statusShown);
        Find<QPushButton>(g, "BitBtnSaveSchKp")->click();
        QVERIFY(!Find<QProgressBar>(g, "sProgressBarSchKp")->isHidden());
        QTRY_COMPARE_WITH_TIMEOUT(f.log.texts, QStringList{"Информация записана "}, 10000);
        QVERIFY(Find<QProgressBar>(g, "sProgressBarSchKp")->isHidden());
        QVERIFY(g.isEnabled());
        // The register number is split high byte first; 2048 gives 08 00. sim::WithCrc appends the
        // frame's CRC so whole frames can be compared.
        auto write16 = [](int r, float x) {
            return sim::WithCrc(QByteArray::fromHex("0110") + char(r >> 8) + char(r & 0xFF) +
                                QByteArray::fromHex("000810") + floatBytes(x));
        };
        // The scheme in the coding it is read in: three-wire is 1, which reads back as three-wire.
        const QList<QByteArray> expected{
            sim::WithCrc(QByteArray::fromHex("010602100001")), write16(2048, 6000.0f), write16(2052, 100.0f),
            write16(2056, 100.0f), write16(2060, 5.0f), sim::WithCrc(QByteArray::fromHex("010602FF0000"))};
        QCOMPARE(requests, expected);
        // 6000 was entered but the device holds 7800, the entered primary times 1.3.
        QCOMPARE(f.sim.device().readFloat(reg::Ratios), 7800.0f); // the device keeps 1.3 times the primary
        QCOMPARE(f.sim.device().storedCalibrations(), 1);
        QStringList statuses;
        // The first argument of each statusShown emission is the status text. Only the five step
        // texts are checked, not how many times each appears.
        for (const auto& s : shown) statuses << s[0].toString();
        const QStringList steps{"  Запись схемы подключения",
                                "  Запись значения напряжения трансформатора напряжения",
                                "  Запись значения входного напряжения",
                                "  Запись значения тока трансформатора тока",
                                "  Запись значение входного тока"};
        for (const QString& s : steps) QVERIFY2(statuses.contains(s), qPrintable(s));

        // A read right after shows what was saved.
        choose(Find<QComboBox>(g, "ComboBoxSetSch"), 1);
        // Every field is set to "1" and the scheme to four-wire, so the read that follows has to
        // overwrite all of them.
        for (QComboBox* c :
             {Find<QComboBox>(g, "ComboBoxMaxValU"), Find<QComboBox>(g, "ComboBoxMaxValU_"),
              Find<QComboBox>(g, "ComboBoxMaxValI"), Find<QComboBox>(g, "ComboBoxMaxValI_")})
            c->setCurrentText("1");
        Find<QPushButton>(g, "BitBtnReadSchKp")->click();
        QTRY_COMPARE_WITH_TIMEOUT(texts(g), (QStringList{"6000", "100", "100", "5"}), 5000);
        QCOMPARE(Find<QComboBox>(g, "ComboBoxSetSch")->currentText(), QString("трехпроводная"));
    }

    void refusedRatioReadEndsTheRead() {
        SimFixture f;
        openMetrology(f);
        // The default fault lets the scheme read be answered normally, and the ratio read then
        // gets exception 2. Exactly two requests and a stopped sequence show that the refusal ends
        // the read.
        f.sim.queueFault(sim::Fault{});
        f.sim.queueFault(*sim::Fault::parse("exc:2"));
        Find<QPushButton>(*f.metrology, "BitBtnReadSchKp")->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.log.texts.size(), 1, 5000);
        QTest::qWait(2500); // no poll goes on without a link
        QCOMPARE(f.sim.requestCount(), 2);
        QVERIFY(!f.seq->ticking());
    }

    // "abc" in the second ratio field fails parsing after the scheme and the first ratio have been
    // written. The save stops there with the conversion message, its timer off and its progress
    // bar left showing.
    void fieldThatIsNoNumberEndsTheSave() {
        SimFixture f;
        openMetrology(f);
        SchemeGroup& g = *Find<SchemeGroup>(*f.metrology, "GroupBoxNetSchKp");
        Find<QComboBox>(g, "ComboBoxMaxValU_")->setCurrentText("abc");
        Find<QPushButton>(g, "BitBtnSaveSchKp")->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.log.texts, QStringList{"'abc' is not a valid floating point value"}, 5000);
        QTest::qWait(1500);
        QCOMPARE(f.sim.requestCount(), 2); // the scheme and the first ratio; nothing after
        QVERIFY(!Find<QProgressBar>(g, "sProgressBarSchKp")->isHidden());
        QVERIFY(!Find<TTimer>(g, "TimerSaveMaxVal")->enabled());
    }

    // The short time-out lets the dropped ratio write count as unanswered within the wait. The
    // no-answer label reaching "1" marks the end of the save; after that only the two frame heads
    // were seen and nothing was stored.
    void stepWithoutAnswerEndsTheSave() {
        SimFixture f;
        f.shortTimeOut();
        openMetrology(f);
        SchemeGroup& g = *Find<SchemeGroup>(*f.metrology, "GroupBoxNetSchKp");
        QList<QByteArray> requests;
        QObject::connect(&f.sim, &sim::Simulator::requestReceived, [&](const QByteArray& r) { requests << r.left(4); });
        f.sim.queueFault(sim::Fault{}); // the scheme is written
        f.sim.queueFault(*sim::Fault::parse("drop")); // the first ratio is not answered
        Find<QPushButton>(g, "BitBtnSaveSchKp")->click();
        QTRY_COMPARE_WITH_TIMEOUT(Find<QLabel>(*f.poll, "StaticTextNoAnsw")->text(), QString("1"),
                                  5000);
        QVERIFY(Find<QProgressBar>(g, "sProgressBarSchKp")->isHidden());
        QTest::qWait(500);
        QCOMPARE(requests, (QList<QByteArray>{QByteArray::fromHex("01060210"), QByteArray::fromHex("01100800")}));
        QCOMPARE(f.sim.device().storedCalibrations(), 0);
    }
};

QTEST_MAIN(TestScheme)
#include "tst_scheme.moc"
