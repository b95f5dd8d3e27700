// The standard voltages a value snaps to, and the nominal powers of the ratios.
#include "pages/calibration/SchemeValues.h"

#include <QtTest>

class TestSchemeValues : public QObject {
    Q_OBJECT
private slots:
    void snapNominal_data() {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("99.8 typed: its single lies inside") << 99.8f << "100";
        QTest::newRow("100.2 typed") << 100.2f << "100";
        QTest::newRow("15718.6: its single lies outside") << 15718.6f << "15719";
        QTest::newRow("15781.4") << 15781.4f << "15781";
        QTest::newRow("6012, the bound itself") << 6012.0f << "6012";
        QTest::newRow("6010 of a read") << 6010.0f << "6000";
        QTest::newRow("400 has no interval") << 400.0f << "400";
        QTest::newRow("57.7 rounds") << 57.7f << "58";
        QTest::newRow("500 kV") << 500900.0f << "500000";
        QTest::newRow("220 kV, just outside") << 220440.0f << "220440";
    }
    void snapNominal() {
        QFETCH(float, value);
        QFETCH(QString, text);
        QCOMPARE(SnapNominal(value), text);
    }

    void maxPower() {
        // Floats as read: 1.3 times 100 V and 1.3 times 5 A.
        const MaxPower four = ComputeMaxPowerValues(130.0f, 6.5f, false);
        QCOMPARE(four.perPhase, 650.0f);
        QCOMPARE(four.sum, 1950.0f);
        const MaxPower three = ComputeMaxPowerValues(130.0f, 6.5f, true);
        QCOMPARE(three.perPhase, 650.0f);
        QCOMPARE(three.sum, float(float(650.0 / 1.3) * 1.7321 * 1.3));
    }
};

QTEST_APPLESS_MAIN(TestSchemeValues)
#include "tst_scheme_values.moc"
