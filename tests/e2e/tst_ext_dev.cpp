// The external indicator against the simulated one on the same line: its setup written and
// read back byte-exactly in its own frame format, the setpoint defaults, limits and edit
// rules, the three-wire rules, and the refusals before anything is sent.
#include "SimFixture.h"
#include "device/IndicatorParams.h"
#include "platform/Conversions.h"
#include "widgets/TRadioGroup.h"
#include "port/IndicatorFrame.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <limits>

namespace {
void openPage(SimFixture& f) { f.w->pageTabs->setCurrentIndex(2); }
void waitIdle(SimFixture& f) { QTRY_VERIFY_WITH_TIMEOUT(!f.m->AwaitingAnswer(), 4000); }
// Row r of the indicator tab: CBIndParamName0r, TEUstMax0r and TEUstMin0r.
IndRow row(SimFixture& f, int r) {
    const QByteArray n = QByteArray::number(r).rightJustified(2, '0');
    return {Find<QComboBox>(*f.extDev, ("CBIndParamName" + n).constData()),
            Find<QLineEdit>(*f.extDev, ("TEUstMax" + n).constData()),
            Find<QLineEdit>(*f.extDev, ("TEUstMin" + n).constData())};
}
QStringList setpoints(SimFixture& f) {
    QStringList s;
    for (int r = 0; r < 3; ++r) s << row(f, r).upper->text() << row(f, r).lower->text();
    return s;
}
// Types into a setpoint edit and leaves it, as a user does.
void typeAndLeave(SimFixture& f, QLineEdit* edit, const QString& text) {
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    edit->selectAll();
    QTest::keyClicks(edit, text);
    Find<QPushButton>(*f.extDev, "BitBtnRead")->setFocus();
    QTRY_VERIFY(!edit->hasFocus());
}
} // namespace

class TestExtDev : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void writtenAndReadBackByteExactly() {
        SimFixture f;
        openPage(f);
        QCOMPARE(setpoints(f), QStringList({"130", "0", "120", "0", "120", "-120"}));
        choose(row(f, 0).param, 3);  // Ia
        choose(row(f, 1).param, 21); // P
        choose(row(f, 2).param, 25); // F
        row(f, 0).upper->setText("125");
        row(f, 0).lower->setText("5");
        Find<QPushButton>(*f.extDev, "BitBtnSave")->click();
        QVERIFY(!Find<QPushButton>(*f.extDev, "BitBtnSave")->isEnabled() &&
                !Find<QPushButton>(*f.extDev, "BitBtnRead")->isEnabled());
        waitIdle(f);
        QVERIFY(Find<QPushButton>(*f.extDev, "BitBtnSave")->isEnabled() &&
                Find<QPushButton>(*f.extDev, "BitBtnRead")->isEnabled());
        QCOMPARE(f.sim.indicator().writes(), 1);
        const QByteArray setup = f.sim.indicator().setup();
        QCOMPARE(setup.left(4), QByteArray::fromHex("0300E003"));
        QCOMPARE(setup.mid(4, 16), QByteArray::fromHex("0000803F" "000080BF" "0000A03F" "CDCC4C3D")); // 1, -1, 1.25, 0.05
        QCOMPARE(setup.mid(20, 1), QByteArray::fromHex("15"));
        QCOMPARE(setup.mid(29, 8), QByteArray::fromHex("9A99993F" "9A9999BF")); // 1.2, -1.2
        QCOMPARE(setup.mid(37, 1), QByteArray::fromHex("19"));
        QCOMPARE(setup.mid(46, 17), QByteArray::fromHex("0000803F" "00000000" "0000803F" "0000803F" "01"));

        // Another look on the page, then the indicator's own setup read back.
        choose(row(f, 0).param, 0);
        Find<TRadioGroup>(*f.extDev, "RGSchema")->setItemIndex(0);
        Find<QPushButton>(*f.extDev, "BitBtnRead")->click();
        waitIdle(f);
        QCOMPARE(row(f, 0).param->currentIndex(), 3);
        QCOMPARE(row(f, 1).param->currentIndex(), 21);
        QCOMPARE(row(f, 2).param->currentIndex(), 25);
        QCOMPARE(setpoints(f), QStringList({"125", "5", "120", "-120", "100", "0"}));
        QCOMPARE(Find<TRadioGroup>(*f.extDev, "RGSchema")->itemIndex(), 1);
        QVERIFY(Find<QPushButton>(*f.extDev, "BitBtnSave")->isEnabled());
    }

    void readSchemeKeepsSetpoints() {
        SimFixture f;
        openPage(f);
        IndicatorSetup s;
        s.rows = {{{3, 1.2f, 0.1f}, {23, 1.1f, 0.0f}, {25, 0.9f, 0.2f}}};
        s.scheme = 0;
        uint8_t frame[kIndicatorFrameLength];
        BuildIndicatorWrite(frame, s);
        f.sim.indicator().handle(QByteArray(reinterpret_cast<char*>(frame), kIndicatorFrameLength));
        Find<QPushButton>(*f.extDev, "BitBtnRead")->click();
        waitIdle(f);
        QCOMPARE(Find<TRadioGroup>(*f.extDev, "RGSchema")->itemIndex(), 0);
        QCOMPARE(setpoints(f), QStringList({"120", "10", "110", "0", "90", "20"}));
        QVERIFY(Find<QPushButton>(*f.extDev, "BitBtnSave")
                    ->isEnabled()); // these rows fit the three-wire scheme
    }

    void schemeClickedAgainKeepsSetpoints() {
        // Only another scheme brings the defaults: a click on the scheme already selected
        // changes nothing.
        SimFixture f;
        openPage(f);
        row(f, 0).upper->setText(QStringLiteral("125"));
        QRadioButton* fourWire = nullptr;
        for (QRadioButton* b :
             Find<TRadioGroup>(*f.extDev, "RGSchema")->findChildren<QRadioButton*>())
            if (b->text() == u"четырехпроводная") fourWire = b;
        QVERIFY(fourWire && fourWire->isChecked());
        QTest::mouseClick(fourWire, Qt::LeftButton);
        QCOMPARE(row(f, 0).upper->text(), QStringLiteral("125"));
        QRadioButton* threeWire =
            Find<TRadioGroup>(*f.extDev, "RGSchema")->findChildren<QRadioButton*>().value(0);
        QTest::mouseClick(threeWire, Qt::LeftButton);
        QCOMPARE(Find<TRadioGroup>(*f.extDev, "RGSchema")->itemIndex(), 0);
        QCOMPARE(setpoints(f), QStringList({"", "", "120", "0", "", ""})); // Ua, Ia, Pa
    }

    void readRowsEditableAsTheirScheme() {
        // A read leaves a row's setpoints editable exactly when the scheme read does not
        // blank its parameter, whatever the page showed before.
        SimFixture f;
        openPage(f);
        const auto indicatorHolds = [&f](std::array<IndicatorRow, 3> rows, uint8_t scheme) {
            IndicatorSetup s;
            s.rows = rows;
            s.scheme = scheme;
            uint8_t frame[kIndicatorFrameLength];
            BuildIndicatorWrite(frame, s);
            f.sim.indicator().handle(QByteArray(reinterpret_cast<char*>(frame), kIndicatorFrameLength));
        };
        const auto editable = [&f](int r) { return row(f, r).upper->isEnabled() && row(f, r).lower->isEnabled(); };
        choose(row(f, 1).param, 9); // Pa: blanked in the three-wire scheme
        Find<TRadioGroup>(*f.extDev, "RGSchema")->setItemIndex(0);
        QVERIFY(!editable(1));

        indicatorHolds({{{3, 1.2f, 0.0f}, {9, 1.2f, -1.2f}, {25, 1.0f, 0.0f}}}, 1);
        Find<QPushButton>(*f.extDev, "BitBtnRead")->click();
        waitIdle(f);
        QCOMPARE(Find<TRadioGroup>(*f.extDev, "RGSchema")->itemIndex(), 1);
        QVERIFY(editable(0) && editable(1) && editable(2));
        QCOMPARE(setpoints(f).mid(2, 2), QStringList({"120", "-120"}));

        Find<TRadioGroup>(*f.extDev, "RGSchema")->setItemIndex(0);
        indicatorHolds({{{3, 1.2f, 0.0f}, {4, 1.1f, 0.1f}, {9, 1.2f, -1.2f}}}, 0);
        Find<QPushButton>(*f.extDev, "BitBtnRead")->click();
        waitIdle(f);
        QVERIFY(editable(0) && editable(1) && !editable(2));
        QCOMPARE(setpoints(f), QStringList({"120", "0", "110", "10", "120", "-120"}));
        QVERIFY(!Find<QPushButton>(*f.extDev, "BitBtnSave")->isEnabled());
    }

    void readNonNumbersNeverKept() {
        // A setpoint the indicator holds as no number passes the edit's rule as a typed one.
        SimFixture f;
        openPage(f);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        IndicatorSetup s;
        s.rows = {{{3, nan, 0.1f}, {23, inf, -inf}, {25, 0.9f, 0.2f}}};
        uint8_t frame[kIndicatorFrameLength];
        BuildIndicatorWrite(frame, s);
        f.sim.indicator().handle(QByteArray(reinterpret_cast<char*>(frame), kIndicatorFrameLength));
        Find<QPushButton>(*f.extDev, "BitBtnRead")->click();
        waitIdle(f);
        const QStringList texts = setpoints(f);
        for (const QString& text : texts) {
            double v = 0;
            QVERIFY2(text.isEmpty() || TryStrToFloat(text, v), qPrintable(text));
        }
        QCOMPARE(texts.mid(1, 1) + texts.mid(4), QStringList({"10", "90", "20"}));
    }

    void threeWireRules() {
        SimFixture f;
        openPage(f);
        choose(row(f, 0).param, 3);  // Ia
        choose(row(f, 1).param, 9);  // Pa
        choose(row(f, 2).param, 25); // F
        Find<TRadioGroup>(*f.extDev, "RGSchema")->setItemIndex(0);
        QCOMPARE(setpoints(f), QStringList({"120", "0", "", "", "100", "0"}));
        QVERIFY(!row(f, 1).upper->isEnabled() && !row(f, 1).lower->isEnabled());
        QVERIFY(row(f, 0).upper->isEnabled() && row(f, 2).lower->isEnabled());
        QVERIFY(!Find<QPushButton>(*f.extDev, "BitBtnSave")->isEnabled());
        // Any exchange on the line blanks only the row whose setpoints mean nothing here.
        f.clock->readClock();
        waitIdle(f);
        QCOMPARE(setpoints(f), QStringList({"120", "0", "", "", "100", "0"}));
        QVERIFY(row(f, 0).upper->isEnabled());
        QVERIFY(!Find<QPushButton>(*f.extDev, "BitBtnSave")->isEnabled());
        // A power factor keeps its setpoints but cannot be written in this scheme.
        choose(row(f, 1).param, 18);
        QCOMPARE(row(f, 1).param->currentText(), QStringLiteral("Коэффициент мощности  Кра"));
        QCOMPARE(setpoints(f).mid(2, 2), QStringList({"100", "-100"}));
        QVERIFY(row(f, 1).upper->isEnabled());
        QVERIFY(!Find<QPushButton>(*f.extDev, "BitBtnSave")->isEnabled());
        // Rows that fit: writing is possible, also after an exchange.
        choose(row(f, 1).param, 21);
        QVERIFY(Find<QPushButton>(*f.extDev, "BitBtnSave")->isEnabled());
        f.clock->readClock();
        waitIdle(f);
        QVERIFY(Find<QPushButton>(*f.extDev, "BitBtnSave")->isEnabled());
        Find<TRadioGroup>(*f.extDev, "RGSchema")->setItemIndex(1);
        QVERIFY(Find<QPushButton>(*f.extDev, "BitBtnSave")->isEnabled());
    }

    void setpointLimitsAndEditRules() {
        SimFixture f;
        f.w->show();
        QApplication::setActiveWindow(f.w.get());
        openPage(f);
        choose(row(f, 0).param, 3); // Ia: 120 / 0, upper at most 130
        typeAndLeave(f, row(f, 0).upper, "140");
        QCOMPARE(row(f, 0).upper->text(), QStringLiteral("130"));
        typeAndLeave(f, row(f, 0).lower, "200"); // a lower setpoint is limited from below only
        QCOMPARE(row(f, 0).lower->text(), QStringLiteral("200"));
        typeAndLeave(f, row(f, 1).upper, "1x"); // no number: the text it had on entry again
        QCOMPARE(row(f, 1).upper->text(), QStringLiteral("120"));
        typeAndLeave(f, row(f, 2).lower, "-90"); // a sign first is typed through
        QCOMPARE(row(f, 2).lower->text(), QStringLiteral("-90"));
        typeAndLeave(f, row(f, 2).lower, "-200"); // Pa: at least -130
        QCOMPARE(row(f, 2).lower->text(), QStringLiteral("-130"));
        row(f, 2).upper->setFocus();
        QTRY_VERIFY(row(f, 2).upper->hasFocus());
        row(f, 2).upper->clear();
        Find<QPushButton>(*f.extDev, "BitBtnRead")->setFocus();
        QTRY_COMPARE(row(f, 2).upper->text(), QStringLiteral("0"));
        Find<QPushButton>(*f.extDev, "BitBtnSave")->click();
        waitIdle(f);
        QCOMPARE(f.sim.indicator().setup().mid(3 + 13, 4), QByteArray::fromHex("00000040")); // 200 % as 2.0
    }

    void refusedBeforeSending() {
        SimFixture f;
        openPage(f);
        // A row without a parameter.
        row(f, 1).param->setCurrentIndex(-1);
        Find<QPushButton>(*f.extDev, "BitBtnSave")->click();
        QCOMPARE(f.log.texts.value(0), QStringLiteral("Информация не корректна"));
        QVERIFY(Find<QPushButton>(*f.extDev, "BitBtnSave")->isEnabled() &&
                Find<QPushButton>(*f.extDev, "BitBtnRead")->isEnabled());
        // An empty setpoint: a blanked three-wire row whose parameter still fits.
        choose(row(f, 1).param, 3);
        choose(row(f, 0).param, 26); // Uф ср: blanked in three-wire, yet writable there
        Find<TRadioGroup>(*f.extDev, "RGSchema")->setItemIndex(0);
        choose(row(f, 2).param, 25);
        QVERIFY(row(f, 0).upper->text().isEmpty());
        QVERIFY(Find<QPushButton>(*f.extDev, "BitBtnSave")->isEnabled());
        Find<QPushButton>(*f.extDev, "BitBtnSave")->click();
        QCOMPARE(f.log.texts.value(1), QStringLiteral("Информация не задана"));
        // Setpoints that the limits keep (a lower one is limited from below, an upper one from
        // above) but whose fraction no single-precision float holds.
        Find<TRadioGroup>(*f.extDev, "RGSchema")->setItemIndex(1);
        const QString huge = QStringLiteral("1") + QString(41, u'0');
        row(f, 1).lower->setText(huge);
        Find<QPushButton>(*f.extDev, "BitBtnSave")->click();
        row(f, 1).lower->setText(QStringLiteral("0"));
        row(f, 1).upper->setText(u'-' + huge);
        Find<QPushButton>(*f.extDev, "BitBtnSave")->click();
        QCOMPARE(f.log.texts.mid(2), QStringList(2, QStringLiteral("Информация не корректна")));
        QVERIFY(Find<QPushButton>(*f.extDev, "BitBtnSave")->isEnabled() &&
                Find<QPushButton>(*f.extDev, "BitBtnRead")->isEnabled());
        QTest::qWait(200);
        QCOMPARE(f.sim.requestCount(), 0);
        QVERIFY(!f.m->AwaitingAnswer());
    }

    void indicatorRefusesOrIsSilent() {
        SimFixture f;
        f.shortTimeOut();
        openPage(f);
        f.sim.indicator().setRefusing(true);
        Find<QPushButton>(*f.extDev, "BitBtnRead")->click();
        waitIdle(f);
        QCOMPARE(f.log.texts.size(), 1); // the device error box
        QVERIFY(Find<QPushButton>(*f.extDev, "BitBtnRead")->isEnabled());
        QCOMPARE(setpoints(f), QStringList({"130", "0", "120", "0", "120", "-120"}));
        f.sim.indicator().setRefusing(false);
        f.sim.indicator().setPresent(false);
        Find<QPushButton>(*f.extDev, "BitBtnSave")->click();
        QTRY_VERIFY_WITH_TIMEOUT(Find<QPushButton>(*f.extDev, "BitBtnRead")->isEnabled(), 3000);
        QVERIFY(Find<QPushButton>(*f.extDev, "BitBtnSave")->isEnabled());
        QCOMPARE(f.m->statistics().noAnswers, uint16_t(1));
    }
};

QTEST_MAIN(TestExtDev)
#include "tst_ext_dev.moc"
