// The standard voltages a value snaps to, and the nominal powers of the ratios.
#include "device/CalibValues.h"
#include "device/SchemeValues.h"

#include <QtTest>
#include <cmath>

class TestSchemeValues : public QObject {
    Q_OBJECT
private slots:
    // The expected texts use a point as decimal separator, so the default locale is fixed to C
    // before any formatting.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void snapNominal_data() {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("text");
        // 99.8 and 100.2 both give 100, while 15718.6 and 15781.4 are only rounded to the nearest
        // whole number.
        QTest::newRow("99.8 typed: its single lies inside") << 99.8f << "100";
        QTest::newRow("100.2 typed") << 100.2f << "100";
        QTest::newRow("15718.6: its single lies outside") << 15718.6f << "15719";
        QTest::newRow("15781.4") << 15781.4f << "15781";
        QTest::newRow("6012, the bound itself") << 6012.0f << "6012";
        // 6012 stays as typed but 6010 gives 6000, so the edge of that interval lies between them.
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

    void readingFormat_data() {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("unit");
        // The expectations show five significant digits after scaling by 1000 per unit step: 6000
        // becomes 6.0000 kW and 1234567 becomes 1.2346 MW, while plain watts are padded with a
        // space to the width of kW.
        QTest::newRow("57.735") << 57.735f << "57.735" << " W";
        QTest::newRow("6000") << 6000.0f << "6.0000" << "kW";
        QTest::newRow("230.94") << 230.94f << "230.94" << " W";
        QTest::newRow("-1.5") << -1.5f << "-1.5000" << " W";
        QTest::newRow("0.25") << 0.25f << "0.2500" << " W";
        QTest::newRow("1234567") << 1234567.0f << "1.2346" << "MW";
        QTest::newRow("100") << 100.0f << "100.00" << " W";
        QTest::newRow("999.9 W") << 999.9f << "999.90" << " W";
        QTest::newRow("1500 W") << 1500.0f << "1.5000" << "kW";
        QTest::newRow("-2500 W") << -2500.0f << "-2.5000" << "kW";
        // Zero is the one value expected with a single decimal rather than five digits.
        QTest::newRow("zero") << 0.0f << "0.0" << " W";
        // log10 of the single below 1000 is 2.99999997: still units, not thousands.
        QTest::newRow("999.99994, log10 in extended") << 999.99994f << "999.99" << " W";
    }
    void readingFormat() {
        QFETCH(float, value);
        QFETCH(QString, text);
        QFETCH(QString, unit);
        QCOMPARE(FormatReading(value), text);
        QCOMPARE(PowerUnit(value), unit);
    }

    // The zero band and the 60 % rule compare in double and extended precision, not in
    // single: a reading one single step above 60 % takes a reference.
    void referenceJudgement_data() {
        QTest::addColumn<float>("nominal");
        QTest::addColumn<float>("reading");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<float>("shown");
        // The smallest single above 60 % of the nominal, with the 60 % taken in long double: for
        // 100 this rounds to 60, and one step up gives about 60.0000038.
        const auto above = [](float nominal) { return std::nextafter(float(0.6L * nominal), 1e30f); };
        QTest::newRow("100: one step above 60 %") << 100.0f << above(100.0f) << true << above(100.0f);
        QTest::newRow("100: 60 % itself") << 100.0f << 60.0f << false << 60.0f;
        QTest::newRow("1: one step above 60 %") << 1.0f << above(1.0f) << true << above(1.0f);
        QTest::newRow("1: the single below 0.6") << 1.0f << 0.59999996f << false << 0.59999996f;
        // The single nearest 0.01 is slightly smaller, so it falls inside the zero band, shows as
        // 0 and allows no reference.
        QTest::newRow("0.01 as single lies below 0.01") << 1.0f << 0.01f << false << 0.0f;
        QTest::newRow("-0.01 as single lies above -0.01") << 1.0f << -0.01f << false << 0.0f;
        // With a nominal of 0.01, a reading just beyond the band is kept and lies above 60 % of
        // that nominal.
        QTest::newRow("0.0100001 is outside the band") << 0.01f << 0.0100001f << true << 0.0100001f;
        QTest::newRow("-0.0100001 is outside the band") << 1.0f << -0.0100001f << false << -0.0100001f;
    }
    void referenceJudgement() {
        QFETCH(float, nominal);
        QFETCH(float, reading);
        QFETCH(bool, allowed);
        QFETCH(float, shown);
        // ReferenceAllowed is given the value after ZeroBand, not the raw reading.
        QCOMPARE(ZeroBand(reading), shown);
        QCOMPARE(ReferenceAllowed(ZeroBand(reading), nominal), allowed);
    }

    void nominals() {
        // Bases of 1.3 × 100 V and 1.3 × 5 A, with the powers maxPower computes from them; each
        // nominal expected below is its base divided by 1.3, as 650 / 1.3 = 500.
        NominalBases b{130.0f, 6.5f, 650.0f, 1950.0f, false};
        QCOMPARE(NominalValue(Nominal::LineVoltage, b), 100.0f);
        // The expected four-wire phase voltage is built from long-double factors, so the single
        // result must match that product exactly.
        QCOMPARE(NominalValue(Nominal::PhaseVoltage, b), float(130.0L * 0.7692307692307692L * 0.5773672055427251L));
        QCOMPARE(NominalValue(Nominal::Current, b), 5.0f);
        QCOMPARE(NominalValue(Nominal::Power, b), 500.0f);
        b.threeWire = true;
        QCOMPARE(NominalValue(Nominal::PhaseVoltage, b), 100.0f);
    }

    void maxPower() {
        // Floats as read: 1.3 times 100 V and 1.3 times 5 A.
        const MaxPower four = ComputeMaxPowerValues(130.0f, 6.5f, false);
        // 650 is 1.3 × 100 V × 1.3 × 5 A for either scheme; the four-wire sum is three times that.
        QCOMPARE(four.perPhase, 650.0f);
        QCOMPARE(four.sum, 1950.0f);
        const MaxPower three = ComputeMaxPowerValues(130.0f, 6.5f, true);
        QCOMPARE(three.perPhase, 650.0f);
        // The expectation repeats the order of steps: 650 / 1.3 is rounded to single, giving 500,
        // and is then multiplied by 1.7321 and by 1.3 in double, about 1125.87. Another order
        // could differ in the last bit.
        QCOMPARE(three.sum, float(float(650.0 / 1.3) * 1.7321 * 1.3));
    }
};

QTEST_APPLESS_MAIN(TestSchemeValues)
#include "tst_scheme_values.moc"
