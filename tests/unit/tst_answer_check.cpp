// The answer check: one pure rule over the request sent and the bytes received.
#include "port/AnswerCheck.h"
#include "port/Crc16.h"

#include <QtTest>

Q_DECLARE_METATYPE(AnswerOutcome)

namespace {
QByteArray withCrc(const char* hex) {
    QByteArray f = QByteArray::fromHex(hex);
    f.resize(f.size() + 2);
    AppendCrc(reinterpret_cast<uint8_t*>(f.data()), int(f.size()) - 2);
    return f;
}
std::span<const uint8_t> span(const QByteArray& b) {
    return {reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size())};
}
} // namespace

class TestAnswerCheck : public QObject {
    Q_OBJECT
private slots:
    void outcomes_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<AnswerOutcome>("outcome");
        QByteArray corrupted = withCrc("010302000A");
        corrupted[3] = char(corrupted[3] ^ 0x01);
        QTest::newRow("normal") << withCrc("010302000A") << AnswerOutcome::Normal;
        QTest::newRow("one bit flipped") << corrupted << AnswerOutcome::CrcError;
        QTest::newRow("one byte") << QByteArray::fromHex("01") << AnswerOutcome::CrcError;
        QTest::newRow("empty") << QByteArray() << AnswerOutcome::CrcError;
        QTest::newRow("another address") << withCrc("020302000A") << AnswerOutcome::ForeignAddress;
        QTest::newRow("exception 83 02") << withCrc("018302") << AnswerOutcome::Exception;
        QTest::newRow("function 0x81") << withCrc("018101") << AnswerOutcome::Exception;
        // 0x80 completes at five bytes but is not taken as a refusal.
        QTest::newRow("function 0x80") << withCrc("018001") << AnswerOutcome::Normal;
    }
    void outcomes() {
        QFETCH(QByteArray, answer);
        QFETCH(AnswerOutcome, outcome);
        const QByteArray request = withCrc("010300000001");
        QCOMPARE(CheckAnswer(span(request), span(answer)), outcome);
    }

    void lengthNeeded() {
        QCOMPARE(AnswerLengthNeeded(121, 5, 0x83), 5);
        QCOMPARE(AnswerLengthNeeded(121, 5, 0x80), 5);
        QCOMPARE(AnswerLengthNeeded(121, 4, 0x83), 121); // too few bytes to tell yet
        QCOMPARE(AnswerLengthNeeded(121, 60, 0x03), 121);
        QCOMPARE(AnswerLengthNeeded(121, 60, -1), 121); // nothing to peek at
    }
};

QTEST_APPLESS_MAIN(TestAnswerCheck)
#include "tst_answer_check.moc"
