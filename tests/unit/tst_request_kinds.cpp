// The table of request kinds: its answer lengths follow the functions' rules, and the
// records filled at start-up from it are the ones the calibration exchanges rely on.
#include "device/RequestKinds.h"
#include "pages/LampColour.h"
#include "device/CalibrationSequence.h"
#include "platform/TStatusLight.h"
#include "port/ModbusMaster.h"

#include <QtTest>

class TestRequestKinds : public QObject {
    Q_OBJECT
private slots:
    void answerLengthsFollowTheFunction() {
        for (int k = 0; k < kind::kCount; ++k) {
            const RequestKind& row = KindRow(uint8_t(k));
            const QByteArray at = QByteArray::number(k);
            switch (row.sender) {
            case Sender::Read:
            case Sender::ReadTun:
                if (row.count != kPerUse) QVERIFY2(row.answerLength == 5 + 2 * row.count, at);
                else QVERIFY2(row.answerLength == kPerUse, at);
                break;
            case Sender::Write06:
            case Sender::Write16Long:
            case Sender::Write16:
                QVERIFY2(row.answerLength == 8, at);
                QCOMPARE(LampColour(uint8_t(k)), kLampBlue);
                break;
            default:
                break;
            }
        }
        QCOMPARE(KindRow(200).sender, Sender::None); // above 37: the success tail alone
        QCOMPARE(LampColour(kind::CalibValues), kLampLime);
    }

    void recordsFilledAtStartUp_data() {
        QTest::addColumn<int>("record");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("answer");
        // Record, kind, start register, count, answer length (function 3 only).
        QTest::newRow("LinkMaxValInquiry") << 0 << 25 << 2048 << 8 << 21;
        QTest::newRow("ReadMaxValInquiry") << 1 << 26 << 2048 << 8 << 21;
        QTest::newRow("LinkSchemeInquiry") << 2 << 27 << 528 << 1 << 7;
        QTest::newRow("ReadSchemeInquiry") << 3 << 28 << 528 << 1 << 7;
        QTest::newRow("CalibValuesInquiry") << 4 << 29 << 0 << 58 << 121;
        QTest::newRow("CurrLinkInquiry") << 5 << 30 << 534 << 1 << 7;
        QTest::newRow("CurrStatusInquiry") << 6 << 31 << 532 << 1 << 7;
        QTest::newRow("CalibRefInquiry") << 7 << 13 << 1792 << 2 << -1;
        QTest::newRow("CurrLimitInquiry") << 8 << 32 << 766 << 2 << -1;
        QTest::newRow("CalibCommandInquiry") << 9 << 37 << -1 << 2 << -1;
        QTest::newRow("CurrModeInquiry") << 10 << 33 << -1 << 2 << -1;
    }
    void recordsFilledAtStartUp() {
        QFETCH(int, record);
        QFETCH(int, kind);
        QFETCH(int, start);
        QFETCH(int, count);
        QFETCH(int, answer);
        ModbusMaster master([](int) { return QString(); });
        CalibrationSequence s(master, nullptr);
        const TInquiry* records[] = {&s.LinkMaxValInquiry, &s.ReadMaxValInquiry, &s.LinkSchemeInquiry,
                                     &s.ReadSchemeInquiry, &s.CalibValuesInquiry, &s.CurrLinkInquiry,
                                     &s.CurrStatusInquiry, &s.CalibRefInquiry,    &s.CurrLimitInquiry,
                                     &s.CalibCommandInquiry, &s.CurrModeInquiry};
        const TInquiry& q = *records[record];
        QCOMPARE(int(q.Kind), kind);
        if (start >= 0) QCOMPARE(int(q.StartRegister), start);
        QCOMPARE(int(q.RegisterCount), count);
        if (answer >= 0) QCOMPARE(int(q.AnswerLength), answer);
    }
};

QTEST_GUILESS_MAIN(TestRequestKinds)
#include "tst_request_kinds.moc"
