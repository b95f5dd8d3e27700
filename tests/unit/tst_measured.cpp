// Decoding and formatting of the 29 measured values.
#include "device/MeasuredUnits.h"
#include "device/MeasuredValues.h"
#include "device/ClockValues.h"
#include "device/RegisterData.h"
#include "device/SchemeValues.h"
#include "platform/Conversions.h"
#include "platform/FloatBits.h"

#include <QtTest>
#include <cstring>

namespace {
// Writes x into four-byte slot n of data, most significant byte first; for n = 26 the bytes land
// at offsets 104 to 107.
void putFloat(uint8_t* data, int n, float x) {
    uint32_t w;
    std::memcpy(&w, &x, 4);
    for (int i = 0; i < 4; ++i) data[4 * n + i] = uint8_t(w >> (24 - 8 * i));
}
} // namespace

// The expected texts assume FormatMeasured's styles: style 3 gives three decimals and style 4
// gives four, both with ',' grouping under the C locale.
class TestMeasured : public QObject {
    Q_OBJECT
private slots:
    // Makes C the default locale, so grouping is ',' and the decimal is '.', as the expected texts
    // such as "1,234.568" assume.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void decode_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("text");
        QTest::newRow("308.5") << QByteArray::fromHex("439A4000") << 3 << "308.500";
        QTest::newRow("no information") << QByteArray::fromHex("FFFFFFFF") << 3 << "нет информ.";
        QTest::newRow("no information, style 4") << QByteArray::fromHex("FFFFFFFF") << 4 << "нет информ.";
        // Only the exact pattern FF FF FF FF raises noInfo, in either style; FF FF FF FE is a NaN
        // bit pattern and is shown as the number "NAN".
        QTest::newRow("FF FF FF FE is a number") << QByteArray::fromHex("FFFFFFFE") << 3 << "NAN";
        QTest::newRow("zero") << QByteArray::fromHex("00000000") << 4 << "0.0000";
    }
    void decode() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, style);
        QFETCH(QString, text);
        bool noInfo = false;
        // Reads slot 0 of the row's bytes; RegisterFloat reports the no-information pattern
        // through noInfo, and that flag, not the value, decides the no-information text.
        const float x = RegisterFloat(RegisterBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())), 0, noInfo);
        QCOMPARE(FormatMeasured(style, x, noInfo), text);
    }

    // Data shorter than a decoder reads are refused with the default error report, never
    // read past their end.
    void shortDataIsRefused() {
        // Slot 0 holds the bytes of the "308.5" row; slot 1 holds 00 01 00 02, read back below as
        // exactly those bits.
        const uint8_t data[8] = {0x43, 0x9A, 0x40, 0x00, 0x00, 0x01, 0x00, 0x02};
        bool noInfo = false;
        QCOMPARE(RegisterFloat(RegisterBytes(data), 1, noInfo), BitsFloat(0x00010002));
        // Seven bytes cannot hold slot 1, which needs bytes 4 to 7, so the read throws EError.
        QVERIFY_THROWS_EXCEPTION(EError, RegisterFloat(RegisterBytes(data).first(7), 1, noInfo));
        QVERIFY_THROWS_EXCEPTION(EError, RegisterWord(RegisterBytes(data), 4));
        // DecodeMeasured signals too little data by a false result, while the decoders on either
        // side throw EError.
        QVERIFY(!DecodeMeasured(RegisterBytes(data)));
        QVERIFY_THROWS_EXCEPTION(EError, DecodeRatios(RegisterBytes(data)));
        QVERIFY_THROWS_EXCEPTION(EError, ClockWordsFrom(RegisterBytes(data)));
    }

    void stylesAndOrder() {
        // 116 bytes are 29 four-byte slots, all zero except those set below.
        uint8_t data[116] = {};
        putFloat(data, 26, 1234.56789f);
        putFloat(data, 27, 1234.56789f);
        putFloat(data, 22, -12.5f);
        // Bytes 12 to 15 are slot 3, a value with style 4.
        std::memset(data + 12, 0xFF, 4);
        bool noInfo = false;
        QStringList shown;
        for (int n = 0; n < kMeasuredValueCount; ++n) {
            const float x = RegisterFloat(RegisterBytes(data), n, noInfo);
            shown << FormatMeasured(MeasuredValueIndex[size_t(n)].style, x, noInfo);
        }
        QCOMPARE(shown[3], QString("нет информ."));
        QCOMPARE(shown[4], QString("0.0000")); // only the field whose own value is FF FF FF FF
        // The same float shows three decimals in slot 26 and four in slot 27 because their styles
        // are 3 and 4.
        QCOMPARE(shown[26], QString("1,234.568"));
        QCOMPARE(shown[27], QString("1,234.5679"));
        QCOMPARE(shown[22], QString("-12.500"));
        // The same four FF bytes, read as a 16-bit word at offset 12, give FFFF.
        QCOMPARE(RegisterWord(RegisterBytes(data).subspan(12), 0), uint16_t(0xFFFF));
    }

    // The unit of each value's axis is the one its caption shows (drawn there with the Latin
    // look-alikes B and A), and the power factors have none.
    void unitsAsTheCaptionsShowThem() {
        for (int n = 0; n < kMeasuredValueCount; ++n) {
            const QString name = MeasuredValueName(n);
            // The unit is what follows the caption's comma, trimmed: "Sc, BА" gives "BА"; "Kp" has
            // no comma and gives an empty unit.
            QString unit = name.contains(u',') ? name.section(u',', 1).trimmed() : QString();
            unit.replace(u'B', QChar(0x0412)).replace(u'A', QChar(0x0410));
            QCOMPARE(QuantityUnit(MeasuredQuantity(n)), unit);
            // A title ends with ", " and the unit, or, for a quantity with no unit, with the
            // quantity's own name.
            QVERIFY(QuantityTitle(MeasuredQuantity(n)).endsWith(unit.isEmpty() ? QuantityName(MeasuredQuantity(n)) : ", " + unit));
        }
        QCOMPARE(QuantityTitle(Quantity::Voltage), QStringLiteral("Напряжение, В"));
        QCOMPARE(QuantityTitle(Quantity::ReactivePower), QStringLiteral("Реактивная мощность, вар"));
        QCOMPARE(QuantityTitle(Quantity::PowerFactor), QStringLiteral("Коэффициент мощности"));
    }

    void namesAsThePageShowsThem_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("name");
        // The printed parts: the symbol, the unit in Cyrillic letters, the group's caption.
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("quantity");
        QTest::newRow("Ua") << 0 << "Ua, B" << "Ua" << "В" << "Напряжение";
        QTest::newRow("Ia") << 3 << "Ia, A" << "Ia" << "А" << "Ток";
        QTest::newRow("Uab") << 6 << "Uab, B" << "Uab" << "В" << "Напряжение линейное";
        QTest::newRow("Qa") << 12 << "Qa, вар" << "Qa" << "вар" << "Мощность реактивная";
        QTest::newRow("Sc") << 17 << "Sc, BА" << "Sc" << "ВА" << "Мощность полная";
        QTest::newRow("P, doubled space") << 21 << "P, Bт" << "P" << "Вт" << "Мощность активная";
        QTest::newRow("Kp, no unit") << 24 << "Kp" << "Kp" << "" << "Коэффициент мощности";
        QTest::newRow("F") << 25 << "F, Гц" << "F" << "Гц" << "Частота";
        QTest::newRow("Uфср") << 26 << "Uфср, B" << "Uфср" << "В" << "Напряжение";
    }
    void namesAsThePageShowsThem() {
        QFETCH(int, n);
        QFETCH(QString, name);
        QFETCH(QString, symbol);
        QFETCH(QString, unit);
        QFETCH(QString, quantity);
        QCOMPARE(MeasuredValueName(n), name);
        QCOMPARE(MeasuredValueSymbol(n), symbol);
        QCOMPARE(MeasuredValueUnit(n), unit);
        QCOMPARE(MeasuredValueQuantity(n), quantity);
    }

    void tableIsComplete() {
        // Every value sits in exactly one group box; the currents use four decimals.
        QList<int> seen;
        // Negative entries in a group's value list are skipped and not counted as values.
        for (const auto& g : MeasuredGroups)
            for (int n : g.values)
                if (n >= 0) seen << n;
        // Once sorted, position n must hold n, and with the count equal to kMeasuredValueCount
        // each value occurs exactly once.
        std::sort(seen.begin(), seen.end());
        QCOMPARE(seen.size(), kMeasuredValueCount);
        for (int n = 0; n < kMeasuredValueCount; ++n) {
            QCOMPARE(seen[n], n);
            // Style 4 for values 3 to 5 and 27, style 3 for every other value.
            QCOMPARE(MeasuredValueIndex[size_t(n)].style, (n >= 3 && n <= 5) || n == 27 ? 4 : 3);
        }
    }
};

QTEST_APPLESS_MAIN(TestMeasured)
#include "tst_measured.moc"
