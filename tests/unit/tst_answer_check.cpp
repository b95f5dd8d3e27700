// The answer check: one pure rule over the request sent and the bytes received.
#include "port/AnswerCheck.h"
#include "port/Crc16.h"

#include <QtTest>

// AnswerOutcome is used as a data column and in QCOMPARE, so it must be a registered metatype.
Q_DECLARE_METATYPE(AnswerOutcome)

namespace {
// Two spare bytes are added first, and AppendCrc is given the length without them, so the CRC is
// written in place behind the payload.
QByteArray withCrc(const QByteArray& hex) {
    QByteArray f = QByteArray::fromHex(hex);
    f.resize(f.size() + 2);
    AppendCrc(reinterpret_cast<uint8_t*>(f.data()), int(f.size()) - 2);
    return f;
}
// The first `n` bytes of `frame`, as a view of the whole: a check that reads past the view's
// end finds the frame's real bytes there and judges differently.
QByteArray firstBytes(const QByteArray& frame, int n) {
    // fromRawData does not copy, so the frames are kept in a static list that lives as long as the
    // program and outlasts every data row pointing into it.
    static QList<QByteArray> kept;
    kept << frame;
    return QByteArray::fromRawData(kept.last().constData(), n);
}
// A view without a copy; it stays valid only while `b` lives.
std::span<const uint8_t> span(const QByteArray& b) {
    return {reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size())};
}
} // namespace

class TestAnswerCheck : public QObject {
    Q_OBJECT
private slots:
    void outcomes_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<AnswerOutcome>("outcome");
        // Address 1, function 3, one register from 0; its answer is address, function, byte count,
        // two data bytes and two CRC bytes, which makes the 7 expected.
        const QByteArray read1 = withCrc("010300000001");
        // The indicator request is three bytes plus CRC; 65 is the 3 header bytes, the 60 bytes of
        // rows and the 2 CRC bytes.
        const QByteArray indicator = withCrc("0300F0");
        QByteArray corrupted = withCrc("010302000A");
        // This flips the low bit of the first data byte, leaving the CRC over the frame wrong.
        corrupted[3] = char(corrupted[3] ^ 0x01);
        QTest::newRow("normal") << read1 << 7 << withCrc("010302000A") << AnswerOutcome::Normal;
        // The bytes behind the expected 7 are not looked at.
        QTest::newRow("normal, then a stray byte") << read1 << 7 << withCrc("010302000A") + char(0xFF) << AnswerOutcome::Normal;
        QTest::newRow("one bit flipped") << read1 << 7 << corrupted << AnswerOutcome::CrcError;
        // One byte in front shifts the frame, so its CRC is taken over the wrong 7 bytes.
        QTest::newRow("noise before") << read1 << 7 << QByteArray::fromHex("5A") + withCrc("010302000A") << AnswerOutcome::CrcError;
        QTest::newRow("one byte") << read1 << 7 << QByteArray::fromHex("01") << AnswerOutcome::CrcError;
        // A one-byte view of an exception frame: the check must not find the 0x83 that lies past
        // the view's end.
        QTest::newRow("one byte of an exception") << read1 << 7 << firstBytes(withCrc("018302"), 1) << AnswerOutcome::CrcError;
        QTest::newRow("empty") << read1 << 7 << QByteArray() << AnswerOutcome::CrcError;
        QTest::newRow("request of one byte") << firstBytes(read1, 1) << 7 << withCrc("010302000A") << AnswerOutcome::CrcError;
        QTest::newRow("empty request") << firstBytes(read1, 0) << 7 << withCrc("010302000A") << AnswerOutcome::CrcError;
        // The CRC is correct here, so the address is what decides.
        QTest::newRow("another address") << read1 << 7 << withCrc("020302000A") << AnswerOutcome::ForeignAddress;
        QTest::newRow("exception 83 02") << read1 << 7 << withCrc("018302") << AnswerOutcome::Exception;
        QTest::newRow("function 6 to a read") << read1 << 7 << withCrc("0106020001") << AnswerOutcome::Mismatch;
        // A byte count of 4 answers a request for one register, which needs 2.
        QTest::newRow("byte count of two registers") << read1 << 7 << withCrc("01030400000000") << AnswerOutcome::Mismatch;
        // An exception to function 0 is 0x80 with its code, 5 bytes in all, although 65 were
        // expected.
        QTest::newRow("exception to function 0") << indicator << 65 << withCrc("038002") << AnswerOutcome::Exception;
        // The indicator's answers: its address, 0 in the function's place, length and CRC.
        const QByteArray rows(120, '0'); // 60 bytes of rows and constants, hex
        QTest::newRow("indicator setup") << indicator << 65 << withCrc("0300F0" + rows) << AnswerOutcome::Normal;
        QTest::newRow("indicator setup from address 04") << indicator << 65 << withCrc("0400F0" + rows) << AnswerOutcome::ForeignAddress;
        QTest::newRow("indicator setup with function 3") << indicator << 65 << withCrc("0303F0" + rows) << AnswerOutcome::Mismatch;
        // The answer 03 00 E0 00 plus CRC is 6 bytes, the length expected.
        QTest::newRow("indicator write answer") << withCrc("0300E0") << 6 << withCrc("0300E000") << AnswerOutcome::Normal;
        QTest::newRow("indicator write answer from address 7F") << withCrc("0300E0") << 6 << withCrc("7F1E0000") << AnswerOutcome::ForeignAddress;
        QTest::newRow("indicator write answer with function 1E") << withCrc("0300E0") << 6 << withCrc("031E0000") << AnswerOutcome::Mismatch;
        QTest::newRow("indicator request of one byte") << firstBytes(indicator, 1) << 6 << withCrc("0300E000") << AnswerOutcome::CrcError;
        QTest::newRow("one byte to the indicator") << indicator << 65 << firstBytes(withCrc("038002"), 1) << AnswerOutcome::CrcError;
        // The last two bytes stand where the CRC should be but do not match it.
        QTest::newRow("indicator answer, bad CRC") << indicator << 6 << QByteArray::fromHex("0300E0000000") << AnswerOutcome::CrcError;
        // Only the 5 header and CRC bytes arrive where 65 were expected.
        QTest::newRow("indicator answer, short") << indicator << 65 << withCrc("0300F0") << AnswerOutcome::CrcError;
        // A write by function 6 is answered with the request repeated, so any byte that differs is
        // a mismatch.
        QTest::newRow("echo") << withCrc("010602FE0002") << 8 << withCrc("010602FE0002") << AnswerOutcome::Normal;
        QTest::newRow("echo of another value") << withCrc("010602FE0002") << 8 << withCrc("010602FE0003") << AnswerOutcome::Mismatch;
    }
    void outcomes() {
        QFETCH(QByteArray, request);
        QFETCH(int, expected);
        QFETCH(QByteArray, answer);
        QFETCH(AnswerOutcome, outcome);
        QCOMPARE(CheckAnswer(span(request), span(answer), expected), outcome);
    }

    // An answer whose function byte is the request's function with 0x80 added stops at the 5 bytes
    // of an exception frame; any other function byte, or none, leaves the full expected length.
    void lengthNeeded() {
        QCOMPARE(AnswerLengthNeeded(121, 5, 0x83, 0x03), 5);
        QCOMPARE(AnswerLengthNeeded(121, 5, 0x80, 0x03), 121); // 0x80 refuses function 0 only
        QCOMPARE(AnswerLengthNeeded(65, 5, 0x80, 0x00), 5);
        QCOMPARE(AnswerLengthNeeded(121, 4, 0x83, 0x03), 121); // too few bytes to tell yet
        QCOMPARE(AnswerLengthNeeded(121, 60, 0x03, 0x03), 121);
        QCOMPARE(AnswerLengthNeeded(121, 60, -1, 0x03), 121); // nothing to peek at
    }
};

// The checks are pure functions, so no application object is made.
QTEST_APPLESS_MAIN(TestAnswerCheck)
#include "tst_answer_check.moc"
