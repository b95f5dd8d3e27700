// The pure parts of the information stream, the indicator frame and the device clock:
// word order, scaling, markers, the frame scan, the indicator's bytes, the clock texts
// and the clock's difference from the PC's.
#include "device/IndicatorParams.h"
#include "device/InfoValues.h"
#include "device/ClockValues.h"
#include "device/CsvFormats.h"
#include "port/Crc16.h"
#include "port/IndicatorFrame.h"
#include "port/InfoFrame.h"

#include <QtTest>
#include <cstring>

namespace {
// Removes the spaces, then decodes the remaining hex digits into bytes.
QByteArray hex(const char* spaced) { return QByteArray::fromHex(QByteArray(spaced).replace(' ', "")); }
// The pointer points into the array's own storage, so the array must outlive it. Temporaries such
// as u8(hex(...)) last only to the end of the full expression.
const uint8_t* u8(const QByteArray& b) { return reinterpret_cast<const uint8_t*>(b.constData()); }

// A frame with the given limits and scheme; every value 0 unless set.
QByteArray infoFrame(float u, float i, uint8_t scheme, uint8_t status = 0) {
    // The frame is zero-filled, so every value word not set below reads as 0. There is no checksum
    // until sealed adds one.
    QByteArray f(kInfoFrameLength, '\0');
    auto* p = reinterpret_cast<uint8_t*>(f.data());
    std::memcpy(p, kInfoHeader, 5);
    p[info::Status] = status;
    PutInfoFloat(p + info::VoltageLimit, u);
    PutInfoFloat(p + info::CurrentLimit, i);
    p[info::Scheme] = scheme;
    p[info::Version] = 200;
    return f;
}
// Value n occupies four bytes at info::Values + 4n. The bytes are placed in line order, low half
// first.
void setWord(QByteArray& f, int n, const QByteArray& wire) { f.replace(info::Values + 4 * n, 4, wire); }
QByteArray sealed(QByteArray f) {
    // Covers all but the last two bytes, which are left for the checksum AppendCrc adds.
    AppendCrc(reinterpret_cast<uint8_t*>(f.data()), kInfoFrameLength - 2);
    return f;
}
// The values rows decode frames that were never sealed.
InfoChannelData decode(const QByteArray& f) { return ReadInfoChannelData({u8(f), size_t(f.size())}); }
} // namespace

class TestExtValues : public QObject {
    Q_OBJECT
private slots:
    // Number texts below are written with a point and comma grouping, as in "1,500.000", which is
    // the C locale's form.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // Each 32-bit word arrives low 16-bit half first, each half high byte first. So 00 00 42 C8 is
    // 0x42C80000 = 100.0f, and CC CD 3F 4C is 0x3F4CCCCD = 0.8f.
    void infoWordOrder() {
        // The low half goes first on the line.
        QCOMPARE(InfoFloat(u8(hex("00 00 42 C8"))), 100.0f);
        QCOMPARE(InfoFloat(u8(hex("CC CD 3F 4C"))), 0.8f);
        // The range markers are compared as raw words, not as floats.
        QCOMPARE(InfoWord(u8(hex("FF FF EF FF"))), kInfoAboveRange);
        uint8_t b[4];
        // Writing reverses the reading, which the round trip to CC CD 3F 4C checks.
        PutInfoWord(b, 0x3F4CCCCD);
        QCOMPARE(QByteArray(reinterpret_cast<char*>(b), 4), hex("CC CD 3F 4C"));
    }

    void values_data() {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("text");
        // Limits of 100 V and 5 A in the four-wire scheme. A phase power scale of 100 × 5 = 500
        // and a total of 3 × 500 = 1500 give the Pa and P rows.
        QByteArray f = infoFrame(100, 5, 0);
        setWord(f, 0, hex("CC CD 3F 4C"));  // Ua = 0.8 of 1.25 x 100
        setWord(f, 25, hex("00 00 3F 00")); // F = 0.5 x 10 + 45
        setWord(f, 3, hex("FF FF EF FF"));  // Ia above range
        setWord(f, 4, hex("FF FF DF FF"));  // Ib below range
        setWord(f, 5, hex("FF FF FF FF"));  // Ic no information
        setWord(f, 18, hex("FF FF EF FF")); // Kpa above range
        setWord(f, 24, hex("FF FF DF FF")); // Kp below range
        setWord(f, 12, hex("FF FF EF FF")); // Qa above: as Pa
        setWord(f, 22, hex("FF FF DF FF")); // Q below: as P
        setWord(f, 9, hex("00 00 3F 80"));  // Pa = 1.0 of 500
        setWord(f, 21, hex("00 00 3F 80")); // P = 1.0 of 1500 (four-wire)
        setWord(f, 6, hex("00 00 3F 80"));  // Uab = 1.25 x 173.21
        QTest::newRow("Ua") << f << 0 << "100.000";
        QTest::newRow("F") << f << 25 << "50.000";
        // Above range shows 1.3 × the scale, 1.3 × 5 = 6.5, and below range shows its negative.
        QTest::newRow("Ia above") << f << 3 << "6.500";
        QTest::newRow("Ib below") << f << 4 << "-6.500";
        QTest::newRow("Ic no information") << f << 5 << " ------------------------";
        QTest::newRow("Kpa above") << f << 18 << "1.000";
        QTest::newRow("Kp below") << f << 24 << "-1.000";
        // Reactive power above range uses 1.3 × 1.3: 1.69 × 500 = 845 for Qa, and -1.69 × 1500 =
        // -2535 for the total.
        QTest::newRow("Qa above") << f << 12 << "845.000";
        QTest::newRow("Q below") << f << 22 << "-2535.000";
        QTest::newRow("Pa") << f << 9 << "500.000";
        QTest::newRow("P grouped") << f << 21 << "1,500.000";
        // 1.25 × 173.21 = 216.5125, printed as 216.513.
        QTest::newRow("Uab") << f << 6 << "216.513";
        setWord(f, 25, hex("FF FF EF FF"));
        // Frequency out of range shows the edges of 45…55 (0.5 × 10 + 45 = 50 in range).
        QTest::newRow("F above") << f << 25 << "55.000";
        setWord(f, 25, hex("FF FF DF FF"));
        QTest::newRow("F below") << f << 25 << "45.000";
        QByteArray three = infoFrame(100, 5, 1);
        setWord(three, 21, hex("00 00 3F 80"));
        setWord(three, 6, hex("00 00 3F 80"));
        // Three-wire total power is 1.7321 × 500 = 866.05, and the line voltage scale is the limit
        // itself, so 1.25 × 100 = 125.
        QTest::newRow("P three-wire") << three << 21 << "866.050";
        QTest::newRow("Uab three-wire") << three << 6 << "125.000";
    }
    void values() {
        QFETCH(QByteArray, frame);
        QFETCH(int, n);
        QFETCH(QString, text);
        QCOMPARE(FormatInfoValue(decode(frame), n), text);
    }

    void scales() {
        const InfoChannelData four = decode(infoFrame(57.7f, 5, 0));
        // Four-wire total: 3 × 57.7 × 5 = 865.5. Three-wire uses 1.7321 × 57.7 × 5 instead.
        QCOMPARE(four.TotalPowerScale, 865.5f);
        const InfoChannelData three = decode(infoFrame(57.7f, 5, 1));
        QCOMPARE(three.TotalPowerScale, 1.7321f * 288.5f);
        QCOMPARE(three.LineVoltageScale, 57.7f);
        QCOMPARE(decode(infoFrame(100, 5, 0)).VoltageLimit, 100.0f);
    }

    void status() {
        QCOMPARE(InfoStatusText(0), QStringLiteral("  норма"));
        // The status byte is read as signed, so 0xC8 = 200 shows as 200 − 256 = -56.
        QCOMPARE(InfoStatusText(0xC8), QStringLiteral("ошибка: -56"));
        QCOMPARE(InfoStatusText(5), QStringLiteral("ошибка: 5"));
    }

    void frameScan_data() {
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<int>("scan");
        QTest::addColumn<int>("at"); // where the frame taken starts
        // A sealed frame is 134 bytes, which is why the frame after a bad one is found at offset
        // 134.
        const QByteArray good = sealed(infoFrame(100, 5, 0));
        QByteArray bad = good;
        // Flipping one bit past the header keeps the header intact but breaks the checksum.
        bad[20] = char(bad[20] ^ 1);
        const QByteArray garbage(40, '\x33');
        QTest::newRow("two frames") << good + good << int(InfoScan::Good) << 0;
        // 40 + 134 + 94 = 268 bytes in all, with the frame at 40.
        QTest::newRow("garbage, then a frame") << garbage + good + garbage.left(94) << int(InfoScan::Good) << 40;
        QTest::newRow("a bad frame, then a good one") << bad + good << int(InfoScan::Good) << 134;
        // Headers whose frames all fail the checksum give BadCrc rather than NoFrame.
        QTest::newRow("bad frames only") << bad + bad << int(InfoScan::BadCrc) << -1;
        QTest::newRow("no header") << QByteArray(268, '\x55') << int(InfoScan::NoFrame) << -1;
        QTest::newRow("a header without its whole frame") << QByteArray(200, '\0') + good.left(68) << int(InfoScan::NoFrame) << -1;
        // Headers are sought at offsets 0 to 267 only. A whole frame starting at 267 is taken,
        // while the next row's frame at 268 is not.
        QTest::newRow("a header at the last position scanned") << QByteArray(267, '\0') + good << int(InfoScan::Good) << 267;
        QTest::newRow("a header one past the positions scanned") << QByteArray(268, '\0') + good << int(InfoScan::NoFrame) << -1;
        // 134 + 134 = 268: a frame may end on the last byte received, but one byte less gives
        // NoFrame.
        QTest::newRow("a frame that ends with the last byte received") << QByteArray(134, '\0') + good << int(InfoScan::Good) << 134;
        QTest::newRow("a frame one byte short") << QByteArray(134, '\0') + good.left(133) << int(InfoScan::NoFrame) << -1;
        QTest::newRow("nothing") << QByteArray() << int(InfoScan::NoFrame) << -1;
    }
    // The output buffer starts filled with 0xA5. When no frame is taken, all 300 bytes must still
    // hold it, so TakeInfoFrame leaves the previous frame in place.
    void frameScan() {
        QFETCH(QByteArray, received);
        QFETCH(int, scan);
        QFETCH(int, at);
        uint8_t frame[300];
        std::memset(frame, 0xA5, sizeof frame);
        QCOMPARE(int(TakeInfoFrame(u8(received), int(received.size()), frame)), scan);
        if (at >= 0) QCOMPARE(QByteArray(reinterpret_cast<char*>(frame), kInfoFrameLength), received.mid(at, kInfoFrameLength));
        else QCOMPARE(QByteArray(reinterpret_cast<char*>(frame), 300), QByteArray(300, '\xA5')); // the old frame stays
    }

    void indicatorFrames() {
        uint8_t f[kIndicatorFrameLength];
        QCOMPARE(QByteArray(reinterpret_cast<char*>(f), BuildIndicatorRead(f)).left(3), hex("03 00 F0"));
        // Crc16 over a message with its checksum appended gives zero, so this confirms the
        // checksum is in place.
        QVERIFY(Crc16(f, kIndicatorReadLength) == 0);
        IndicatorSetup s;
        s.rows = {{{3, 1.2f, 0.0f}, {9, 1.2f, -1.2f}, {25, 1.0f, 2.0f}}};
        s.scheme = 0;
        QCOMPARE(BuildIndicatorWrite(f, s), 65);
        const QByteArray w(reinterpret_cast<char*>(f), 65);
        QCOMPARE(w.left(4), hex("03 00 E0 03"));
        // Floats in this frame are plain little-endian (00 00 80 3F is 1.0f), unlike the
        // information stream's word order. The offsets checked fix where each value sits.
        QCOMPARE(w.mid(4, 8), hex("00 00 80 3F 00 00 80 BF")); // 1.0 and -1.0
        QCOMPARE(w.mid(12, 4), hex("9A 99 99 3F"));             // 1.2
        QCOMPARE(w.mid(37 + 13, 4), hex("00 00 00 40"));        // row 2's lower 2.0
        QCOMPARE(w.mid(54, 9), hex("00 00 80 3F 00 00 80 3F 00"));
        QVERIFY(Crc16(f, 65) == 0);
        // Reading the frame back must return each row's code and limits, and the scheme.
        const IndicatorSetup back = ParseIndicatorFrame(f);
        for (int r = 0; r < 3; ++r) {
            QCOMPARE(back.rows[size_t(r)].code, s.rows[size_t(r)].code);
            QCOMPARE(back.rows[size_t(r)].upper, s.rows[size_t(r)].upper);
            QCOMPARE(back.rows[size_t(r)].lower, s.rows[size_t(r)].lower);
        }
        QCOMPARE(back.scheme, uint8_t(0));
    }

    void setpointGroups() {
        // Codes 0-2 and 26 (voltages) and 9-17 (phase powers) are blanked in the
        // three-wire scheme; 0-2 and 9-20 cannot be shown there.
        for (int code = 0; code < kIndicatorParamCount; ++code) {
            // Codes 18–20 can't be shown in three-wire yet are not blanked, and code 26 is blanked
            // yet can be shown. The two rules therefore differ.
            const bool blanked = code <= 2 || code == 26 || (code >= 9 && code <= 17);
            QCOMPARE(SetpointGroupOf(code).blankedInThreeWire, blanked);
            QCOMPARE(FitsThreeWire(code), !(code <= 2 || (code >= 9 && code <= 20)));
        }
        QCOMPARE(SetpointGroupOf(3).upperLimit, 130);
        QCOMPARE(SetpointGroupOf(23).lowerDefault, 0);
        QCOMPARE(SetpointGroupOf(24).lowerLimit, -100);
        QCOMPARE(SetpointGroupOf(25).upperDefault, 100);
    }

    void clockTexts() {
        // Words in the order second, minute, hour, day, month, year.
        const std::array<uint16_t, 6> w = {5, 7, 9, 3, 4, 2009};
        QCOMPARE(ClockText(w), QStringLiteral("03.04.2009 09:07:05"));
        QCOMPARE(ClockDateTime(w), QDateTime(QDate(2009, 4, 3), QTime(9, 7, 5)));
        const QDateTime now(QDate(2026, 5, 1), QTime(10, 0, 0));
        // The difference text has no sign, and whole days are dropped: 26 h shows as 02:00:00.
        QCOMPARE(ClockDifferenceText(now, now.addSecs(-30)), QStringLiteral("00:00:30"));
        QCOMPARE(ClockDifferenceText(now, now.addSecs(30)), QStringLiteral("00:00:30"));
        QCOMPARE(ClockDifferenceText(now, now.addSecs(-(26 * 3600))), QStringLiteral("02:00:00"));
        // Words that form no date and time: shown raw, no difference.
        for (const auto& bad : {std::array<uint16_t, 6>{0, 0, 0, 1, 13, 2026}, std::array<uint16_t, 6>{0, 0, 0, 0, 1, 2026},
                                std::array<uint16_t, 6>{0, 0, 24, 1, 1, 2026}}) {
            // Month 13, day 0 and hour 24 each make the date and time invalid, and the difference
            // then shows a dash.
            QVERIFY(!ClockDateTime(bad).isValid());
            QCOMPARE(ClockDifferenceText(now, ClockDateTime(bad)), QStringLiteral("—"));
        }
        // The raw text still prints invalid words as they stand.
        QCOMPARE(ClockText({0, 0, 24, 1, 13, 2026}), QStringLiteral("01.13.2026 24:00:00"));
    }

    // The command line's difference: the device's clock minus the PC's, with its sign and
    // whole days. The device counts whole seconds; the PC's time loses its fraction the same
    // way, so a device in step shows no difference whatever the PC's milliseconds.
    void clockOffset_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("device");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        // The device time is whole seconds, and the PC's fraction is dropped before subtracting.
        // So 10:00:01.950 against 10:00:00 gives -1, and 10:00:00.050 against 10:00:02 gives +2.
        const QDateTime ten(QDate(2026, 5, 1), QTime(10, 0, 0));
        QTest::newRow("in step") << ten << ten << qint64(0) << "00:00:00";
        QTest::newRow("in step, PC late in its second")
            << ten.addMSecs(950) << ten << qint64(0) << "00:00:00";
        // A nonzero offset carries a sign and a note of which way the device is off; zero carries
        // neither.
        QTest::newRow("30 s behind") << ten << ten.addSecs(-30) << qint64(-30) << "-00:00:30 (прибор отстаёт)";
        QTest::newRow("30 s ahead") << ten << ten.addSecs(30) << qint64(30) << "+00:00:30 (прибор спешит)";
        QTest::newRow("1 day 2 h behind")
            << ten << ten.addSecs(-26 * 3600) << qint64(-26 * 3600) << "-1 сут 02:00:00 (прибор отстаёт)";
        QTest::newRow("3 days 5 s ahead")
            << ten << ten.addSecs(3 * 86400 + 5) << qint64(3 * 86400 + 5) << "+3 сут 00:00:05 (прибор спешит)";
        // The day part appears from exactly 86400 s on; 86399 s still shows as 23:59:59.
        QTest::newRow("exactly a day") << ten << ten.addDays(1) << qint64(86400) << "+1 сут 00:00:00 (прибор спешит)";
        // Read at 10:00:00 by a PC at 10:00:01.950: between 0.95 and 1.95 s behind.
        QTest::newRow("1.95 s") << ten.addMSecs(1950) << ten << qint64(-1) << "-00:00:01 (прибор отстаёт)";
        // Read at 10:00:02 by a PC at 10:00:00.050: between 1.95 and 2.95 s ahead.
        QTest::newRow("2 s ahead, PC early in its second")
            << ten.addMSecs(50) << ten.addSecs(2) << qint64(2) << "+00:00:02 (прибор спешит)";
        QTest::newRow("23:59:59 behind")
            << ten << ten.addSecs(-86399) << qint64(-86399) << "-23:59:59 (прибор отстаёт)";
    }
    void clockOffset() {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, device);
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(ClockOffsetSeconds(now, device), seconds);
        QCOMPARE(ClockOffsetText(seconds), text);
        // The CSV row: the PC's time and the device's in whole seconds, then the difference.
        const QStringList row = ClockCsvRow(now, device).trimmed().split(u',');
        QCOMPARE(row, (QStringList{CsvTime(now), CsvTime(device), QString::number(seconds)}));
        // Both times are written in whole seconds, so their difference recomputed from the text
        // equals the offset.
        QCOMPARE(QDateTime::fromString(row[0], Qt::ISODate).secsTo(QDateTime::fromString(row[1], Qt::ISODate)),
                 seconds);
    }

    void clockCsv() {
        const QDateTime now(QDate(2026, 5, 1), QTime(10, 0, 0, 400));
        QCOMPARE(ClockCsvHeader(), QStringLiteral("Текущее время,Время прибора,Разница (с)\n"));
        // With an address, the header gains a column between the two times.
        QCOMPARE(ClockCsvHeader(true), QStringLiteral("Текущее время,Адрес,Время прибора,Разница (с)\n"));
        // section(u',', 1) drops the PC's time and keeps the address, the device's time and the
        // difference.
        QCOMPARE(ClockCsvRow(now, now.addSecs(-90), 7).section(u',', 1), QStringLiteral("7,%1,-90\n").arg(CsvTime(now.addSecs(-90))));
        // Words that form no time: the device's cells stay empty, the row keeps its columns.
        QCOMPARE(ClockCsvRow(now, QDateTime()), CsvTime(now) + QStringLiteral(",,\n"));
        QCOMPARE(ClockCsvRow(now, QDateTime(), 3), CsvTime(now) + QStringLiteral(",3,,\n"));
    }
};

// QTEST_MAIN creates the application object the linked Qt modules call for.
QTEST_MAIN(TestExtValues)
#include "tst_ext_values.moc"
