// The table of request kinds: its answer lengths follow the functions' rules, and the
// records filled at start-up from it are the ones the calibration exchanges rely on.
#include "device/RequestKinds.h"
#include "pages/LampColour.h"
#include "device/CalibrationSequence.h"
#include "widgets/TStatusLight.h"
#include "port/ModbusMaster.h"

#include <QtTest>

class TestRequestKinds : public QObject {
    Q_OBJECT
private slots:
    // Every kind below kind::kCount is checked; kinds whose sender falls to the default branch are
    // not constrained here.
    void answerLengthsFollowTheFunction() {
        for (int k = 0; k < kind::kCount; ++k) {
            const RequestKind& row = KindRow(uint8_t(k));
            const QByteArray at = QByteArray::number(k);
            switch (row.sender) {
            case Sender::Read:
            case Sender::ReadTun:
                // A read answer is five bytes plus two per register: 8 registers give 5 + 16 = 21,
                // 1 gives 7 and 58 give 121, as the rows below expect. A row whose count equals
                // kPerUse must carry kPerUse as its answer length instead.
                if (row.count != kPerUse) QVERIFY2(row.answerLength == 5 + 2 * row.count, at);
                else QVERIFY2(row.answerLength == kPerUse, at);
                break;
            case Sender::Write06:
            case Sender::Write16Long:
            case Sender::Write16:
                // Every write kind expects an eight-byte answer and must show the blue lamp.
                QVERIFY2(row.answerLength == 8, at);
                QCOMPARE(LampColour(uint8_t(k)), kLampBlue);
                break;
            default:
                break;
            }
        }
        QCOMPARE(KindRow(200).sender, Sender::None); // above 37: the success tail alone
        // The calibration-values read is pinned to its own lamp colour, lime.
        QCOMPARE(LampColour(kind::CalibValues), kLampLime);
    }

    void recordsOfTheCalibrationSequence_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("answer");
        // Kind, start register, count, answer length (function 3 only).
        QTest::newRow("link ratios") << 25 << 2048 << 8 << 21;
        QTest::newRow("read ratios") << 26 << 2048 << 8 << 21;
        QTest::newRow("link scheme") << 27 << 528 << 1 << 7;
        QTest::newRow("read scheme") << 28 << 528 << 1 << 7;
        QTest::newRow("calibration values") << 29 << 0 << 58 << 121;
        QTest::newRow("current link") << 30 << 534 << 1 << 7;
        QTest::newRow("current status") << 31 << 532 << 1 << 7;
        // A -1 leaves that field unchecked: these four rows compare no answer length, and the last
        // two compare no start register either.
        QTest::newRow("calibration reference") << 13 << 1792 << 2 << -1;
        QTest::newRow("current limit") << 32 << 766 << 2 << -1;
        QTest::newRow("calibration store") << 37 << -1 << 2 << -1;
        QTest::newRow("current write") << 33 << -1 << 2 << -1;
    }
    void recordsOfTheCalibrationSequence() {
        QFETCH(int, kind);
        QFETCH(int, start);
        QFETCH(int, count);
        QFETCH(int, answer);
        // Prepared builds the record for a kind; its kind and register count must match the row,
        // and so must its start and answer length where the row gives them.
        const TInquiry q = Prepared(uint8_t(kind));
        QCOMPARE(int(q.Kind), kind);
        if (start >= 0) QCOMPARE(int(q.StartRegister), start);
        QCOMPARE(int(q.RegisterCount), count);
        if (answer >= 0) QCOMPARE(int(q.AnswerLength), answer);
    }
};

QTEST_GUILESS_MAIN(TestRequestKinds)
#include "tst_request_kinds.moc"
