// CRC-16/MODBUS against vectors computed outside this code, and the exact bytes of the
// request frames.
#include "port/Crc16.h"
#include "port/Frames.h"

#include <QFile>
#include <QtTest>
#include <cstring>

namespace {
// Removes the blanks first, so "01 03 C5" turns into the three raw bytes.
QByteArray hex(const char* spaced) { return QByteArray::fromHex(QByteArray(spaced).replace(' ', "")); }
QByteArray bytes(const uint8_t* p, int n) { return QByteArray(reinterpret_cast<const char*>(p), n); }
} // namespace

class TestFrames : public QObject {
    Q_OBJECT
private slots:
    // Each line of the vectors file that is not blank or a '#' comment holds two tab-separated
    // columns: the message in hex, or "-" for an empty one, then its CRC in the order the two
    // bytes follow a frame.
    void crcVectors() {
        QFile f(QStringLiteral(TEST_DATA_DIR "/crc16_modbus.tsv"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        int checked = 0;
        while (!f.atEnd()) {
            const QByteArray line = f.readLine().trimmed();
            if (line.isEmpty() || line.startsWith('#')) continue;
            const QList<QByteArray> cols = line.split('\t');
            QCOMPARE(cols.size(), 2);
            const QByteArray msg = cols[0] == "-" ? QByteArray() : QByteArray::fromHex(QByteArray(cols[0]).replace(' ', ""));
            const QByteArray crc = QByteArray::fromHex(QByteArray(cols[1]).replace(' ', ""));
            const auto* p = reinterpret_cast<const uint8_t*>(msg.constData());
            // The CRC column's first byte becomes the high byte, so the value compared has the
            // same byte order as the bytes appended to a frame.
            const uint16_t expected = uint16_t(uint8_t(crc[0]) << 8 | uint8_t(crc[1]));
            QCOMPARE(Crc16(p, int(msg.size())), expected);
            // A frame followed by its own CRC checks to zero.
            const QByteArray frame = msg + crc;
            QCOMPARE(Crc16(reinterpret_cast<const uint8_t*>(frame.constData()), int(frame.size())), uint16_t(0));
            ++checked;
        }
        // Makes the test fail if the file held only comments or blanks, instead of passing with
        // nothing checked.
        QVERIFY(checked > 10);
        const char* check = "123456789";
        // The usual CRC check string; the expected value follows the same order, with the first
        // transmitted byte high.
        QCOMPARE(Crc16(reinterpret_cast<const uint8_t*>(check), 9), uint16_t(0x374B));
    }

    void requestFrames_data() {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("expected");
        // Large enough for any frame built here, the longest being the 263-byte write in
        // write16Limit.
        uint8_t tx[4096];
        TInquiry q;
        q.StartRegister = 0;
        // 58 registers is 0x3A, the count bytes "00 3A" in the expected frame.
        q.RegisterCount = 58;
        QTest::newRow("fn3 measured values, address 1")
            << bytes(tx, BuildRead03(tx, 1, q)) << hex("01 03 00 00 00 3A C5 D9");
        // Resets every field, so nothing set for the previous row carries into this frame.
        q = {};
        q.StartRegister = 0x204;
        q.WordValue = 0x1234;
        QByteArray f06 = bytes(tx, BuildWrite06(tx, 7, q));
        // Only the six bytes before the CRC are compared; everyFrameCarriesItsCrc checks the CRC.
        QTest::newRow("fn6 layout") << f06.left(6) << hex("07 06 02 04 12 34");
        q = {};
        q.StartRegister = 0x800;
        q.RegisterCount = 8;
        float x = 1.3f;
        // Copies the float's bits into LongValue unchanged: 1.3f is 0x3FA66666, which appears high
        // byte first in the frame.
        std::memcpy(&q.LongValue, &x, 4);
        const QByteArray f16 = bytes(tx, BuildWrite16Long(tx, 1, q));
        QTest::newRow("fn16 long, count 8: 13 bytes, byte count 16, 1.3 as 3F A6 66 66")
            << QByteArray::number(f16.size()) + ":" + f16.left(11).toHex(' ')
            << QByteArray("13:01 10 08 00 00 08 10 3f a6 66 66");
        const uint16_t rows[3] = {3, 25, 28};
        q = {};
        q.StartRegister = 0x400;
        q.RegisterCount = 3;
        q.Values = rows;
        const QByteArray fN = bytes(tx, BuildWrite16(tx, 1, q));
        // Byte count 6 is three words of two bytes; 25 and 28 appear as 0x19 and 0x1C.
        QTest::newRow("fn16 three words") << fN.left(13) << hex("01 10 04 00 00 03 06 00 03 00 19 00 1C");
        q = {};
        q.FileNumber = 10;
        q.RecordNumber = 0x0102;
        q.RecordLength = 2;
        const QByteArray f20 = bytes(tx, BuildRead20(tx, 5, q));
        QTest::newRow("fn20 device layout") << f20.left(9) << hex("05 14 0C 00 0A 01 02 00 10");
    }
    void requestFrames() {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, expected);
        QCOMPARE(frame, expected);
    }

    void everyFrameCarriesItsCrc() {
        uint8_t tx[4096];
        TInquiry q;
        q.RegisterCount = 2;
        // BuildWrite16 is not in the list because q.Values is unset; each other builder must give
        // at least 8 bytes whose CRC residue is zero.
        for (auto build : {BuildRead03, BuildWrite06, BuildWrite16Long, BuildRead20}) {
            const int n = build(tx, 9, q);
            QVERIFY(n >= 8);
            QCOMPARE(Crc16(tx, n), uint16_t(0));
        }
    }

    void write16Limit() {
        uint8_t tx[4096];
        std::vector<uint16_t> values(200, 0xABCD);
        TInquiry q;
        q.Values = values.data();
        q.RegisterCount = 127;
        // 127 registers take 254 data bytes, plus 9 for address, function, start, count, byte
        // count and CRC: 263 in all. With 128 the byte count would be 256, which does not fit its
        // one byte, so the builder returns 0.
        QCOMPARE(BuildWrite16(tx, 1, q), 9 + 254);
        QCOMPARE(int(tx[6]), 254);
        q.RegisterCount = 128;
        QCOMPARE(BuildWrite16(tx, 1, q), 0);
    }

    void helpers() {
        QCOMPARE(SwapBytes(0x1234), uint16_t(0x3412));
        QCOMPARE(LeadingZero("7"), QString("07"));
        QCOMPARE(LeadingZero("12"), QString("12"));
        // Pads to two characters, so an empty string gives a single "0".
        QCOMPARE(LeadingZero(""), QString("0"));
    }
};

QTEST_APPLESS_MAIN(TestFrames)
#include "tst_frames.moc"
