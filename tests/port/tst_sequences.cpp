// The device layer's multi-step reads, driven by the master against the simulated
// transducer without a window: each step's request, the decoded result, and where a refusal
// or a silent device leaves the read.
#include "MasterOnSim.h"
#include "Simulator.h"
#include "TimeZone.h"
#include "device/MainParamRead.h"
#include "device/ProfileDownload.h"
#include "device/RatioSave.h"
#include "platform/FloatBits.h"
#include "device/Registers.h"
#include "device/RequestKinds.h"

#include <QtTest>
#include <memory>

namespace {
constexpr int kTimeoutMs = 300;

// Runs the read to its end, each step's request sent as soon as the previous reply came.
// Returns the register counts of the requests sent.
QList<int> runMainParamRead(ModbusMaster& m, MainParamRead& read) {
    QList<int> counts;
    read.start(1);
    while (read.running()) {
        const TInquiry q = read.request();
        counts << q.RegisterCount;
        bool replied = false;
        if (!m.SendInquiry(q, [&](const ModbusReply& r) {
                read.take(r);
                replied = true;
            }))
            break;
        if (!QTest::qWaitFor([&] { return replied; }, 5000)) break;
    }
    return counts;
}
// Runs a profile reading to its end, each request clear of a boundary and without the
// window's pauses; `afterReply` may act on the reading between the steps.
QList<ProfileDownload::Row> runDownload(ModbusMaster& m, ProfileDownload& d,
                                        const std::function<void()>& afterReply = {}) {
    QList<ProfileDownload::Row> rows;
    while (d.running()) {
        if (const int wait = d.boundaryWait(QDateTime::currentDateTime()); wait > 0) QTest::qWait(wait);
        const TInquiry q = d.request(QDateTime::currentDateTime());
        bool replied = false;
        if (!(m.*SenderOf(q.Kind))(q, [&](const ModbusReply& r) {
                rows += d.take(r, QDateTime::currentDateTime());
                replied = true;
            }))
            break;
        if (!QTest::qWaitFor([&] { return replied; }, 5000)) break;
        if (afterReply) afterReply();
    }
    return rows;
}
} // namespace

class TestSequences : public QObject {
    Q_OBJECT
    std::unique_ptr<sim::Simulator> sim;
    std::unique_ptr<ModbusMaster> m;

private slots:
    // Where a 30-minute reading ends depends on summer time: Moscow time has none.
    void initTestCase() { UseTimeZone("Europe/Moscow"); }
    void init() {
        sim = StillSim();
        m = MasterOn(*sim, kTimeoutMs);
    }
    void cleanup() {
        m.reset();
        sim.reset();
    }

    void mainParamsByVersion_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("blockRegisters");
        QTest::newRow("199: one channel") << 199 << 10;
        QTest::newRow("200: second channel") << 200 << 17;
        // The low byte decides: 0x01C8 is 456, low byte 200.
        QTest::newRow("456: low byte 200") << 0x01C8 << 17;
        QTest::newRow("300: low byte 44") << 300 << 10;
    }
    void mainParamsByVersion() {
        QFETCH(int, version);
        QFETCH(int, blockRegisters);
        sim->device().setVersion(uint16_t(version));
        sim->device().setWord(reg::LogicalAddress, 7);
        sim->device().setWord(reg::DeviceNumber, 1234);
        sim->device().setWord(reg::Scheme, 1); // three-wire
        sim->device().setWord(reg::Channel2Speed, 19200);
        sim->device().setWord(reg::DisplayRows + 2, 25); // the second row
        MainParamRead read;
        QCOMPARE(runMainParamRead(*m, read), (QList<int>{1, blockRegisters, 6}));
        QCOMPARE(read.step(), MainParamRead::Step::Done);
        const MainParams& p = read.params();
        QCOMPARE(int(p.programVersion), version);
        QCOMPARE(p.logicalAddress, uint16_t(7));
        QCOMPARE(p.deviceNumber, uint16_t(1234));
        QCOMPARE(p.scheme, uint16_t(1));
        QCOMPARE(p.secondChannel, blockRegisters == 17);
        QCOMPARE(p.channel2Rate, uint16_t(blockRegisters == 17 ? 19200 : 0));
        QCOMPARE(p.displayRows[1], uint16_t(25));
    }

    void mainParamReadStopsAtAFailure_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("status");
        QTest::newRow("refused") << "exc:2" << int(ReplyStatus::Exception);
        QTest::newRow("silent") << "drop" << int(ReplyStatus::NoAnswer);
    }
    void mainParamReadStopsAtAFailure() {
        QFETCH(QString, fault);
        QFETCH(int, status);
        sim->queueFault(*sim::Fault::parse(fault));
        MainParamRead read;
        QCOMPARE(runMainParamRead(*m, read), QList<int>{1});
        QCOMPARE(read.step(), MainParamRead::Step::Failed);
        QCOMPARE(int(read.failure().status), status);
        QCOMPARE(sim->requestCount(), 1);
    }

    void profileReadings_data() {
        QTest::addColumn<bool>("thirty");
        QTest::addColumn<int>("clearedIntervalsBack"); // -1: a clearing date that is no date
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("end");
        QTest::newRow("3-minute: two blocks") << false << 5 << 20 << int(ProfileDownload::End::Finished);
        QTest::newRow("30-minute back to the clearing") << true << 5 << 6 << int(ProfileDownload::End::Finished);
        QTest::newRow("30-minute, no clearing date") << true << -1 << 1 << int(ProfileDownload::End::InvalidClearing);
    }
    void profileReadings() {
        QFETCH(bool, thirty);
        QFETCH(int, clearedIntervalsBack);
        QFETCH(int, rows);
        QFETCH(int, end);
        const QDateTime now = QDateTime::currentDateTime();
        if (clearedIntervalsBack < 0) sim->device().setClearingWords({0, 0, 0, 0, 0, 0, 0});
        // Without summer time the reading ends at the interval that holds the clearing plus
        // an hour.
        else
            sim->device().setClearingDate(
                IntervalStart(now, k30minStep, clearedIntervalsBack).addSecs(60 - 3600));
        ProfileDownload d;
        d.start(thirty ? ProfileDownload::Profile::ThirtyMinute : ProfileDownload::Profile::ThreeMinute, 1, now);
        QCOMPARE(d.step(), thirty ? ProfileDownload::Step::ClearingDate : ProfileDownload::Step::Records);
        const QList<ProfileDownload::Row> got = runDownload(*m, d);
        QCOMPARE(d.step(), ProfileDownload::Step::Done);
        QCOMPARE(int(d.end()), end);
        QCOMPARE(got.size(), rows);
        for (int i = 0; i < got.size(); ++i) {
            QCOMPARE(got[i].index, i);
            QCOMPARE(got[i].start, IntervalStart(now, thirty ? k30minStep : k3minStep, i));
        }
        if (thirty) QCOMPARE(d.expectedRecords(), clearedIntervalsBack < 0 ? 1 : clearedIntervalsBack + 1);
    }

    void profileReadingStoppedOrRefused() {
        // A stopped 30-minute reading does not show the answer that comes after the stop.
        sim->device().setClearingDate(QDateTime::currentDateTime().addDays(-1));
        ProfileDownload d;
        d.start(ProfileDownload::Profile::ThirtyMinute, 1, QDateTime::currentDateTime());
        const auto rows = runDownload(*m, d, [&] {
            if (d.rowsRead() == 2) d.stop();
        });
        QCOMPARE(rows.size(), 2);
        QCOMPARE(int(d.end()), int(ProfileDownload::End::Stopped));
        // A refused clearing date ends the reading before any record.
        sim->queueFault(*sim::Fault::parse(QStringLiteral("exc:4")));
        d.start(ProfileDownload::Profile::ThirtyMinute, 1, QDateTime::currentDateTime());
        QVERIFY(runDownload(*m, d).isEmpty());
        QCOMPARE(int(d.end()), int(ProfileDownload::End::Failed));
        QCOMPARE(d.failure().exceptionCode, uint8_t(4));
    }

    void ratioSave() {
        // The scheme, the four ratios in their registers, then the store; each write waits
        // its turn behind the reply to the one before.
        const float ratios[RatioSave::kRatios] = {13000.0f, 130.0f, 6500.0f, 6.5f};
        RatioSave save;
        save.start(1, 0);
        QList<uint8_t> kinds;
        while (save.running()) {
            const TInquiry q = save.request(save.step() == RatioSave::Step::Ratio ? ratios[save.ratio()] : 0.0f);
            kinds << q.Kind;
            if (q.Kind == kind::SchemeSave || q.Kind == kind::RatioSaveEnd) QCOMPARE(int(q.AnswerWait), RatioSave::kStoreWaitMs);
            bool replied = false;
            QVERIFY((m.get()->*SenderOf(q.Kind))(q, [&](const ModbusReply& r) {
                save.take(r);
                replied = true;
            }));
            QTRY_VERIFY(replied);
        }
        QCOMPARE(save.step(), RatioSave::Step::Done);
        QCOMPARE(kinds, (QList<uint8_t>{kind::SchemeSave, kind::RatioWrite, kind::RatioWrite + 1,
                                        kind::RatioWrite + 2, kind::RatioWrite + 3, kind::RatioSaveEnd}));
        QCOMPARE(sim->device().word(reg::Scheme), uint16_t(0));
        for (int i = 0; i < RatioSave::kRatios; ++i) {
            const uint32_t bits = uint32_t(sim->device().word(reg::Ratios + 4 * i)) << 16 |
                                  sim->device().word(reg::Ratios + 4 * i + 2);
            // The device keeps the primaries times 1.3.
            QCOMPARE(BitsFloat(bits), i % 2 == 0 ? ratios[i] * 1.3f : ratios[i]);
        }
        QCOMPARE(sim->device().storedCalibrations(), 1);

        // A refused ratio ends the save there: nothing more is written or stored.
        save.start(1, 1);
        int sent = 0;
        while (save.running() && sent < 10) {
            if (save.step() == RatioSave::Step::Ratio && save.ratio() == 2)
                sim->queueFault(*sim::Fault::parse(QStringLiteral("exc:3")));
            bool replied = false;
            const TInquiry q = save.request(1.0f);
            QVERIFY((m.get()->*SenderOf(q.Kind))(q, [&](const ModbusReply& r) {
                save.take(r);
                replied = true;
            }));
            ++sent;
            QTRY_VERIFY(replied);
        }
        QCOMPARE(save.step(), RatioSave::Step::Failed);
        QCOMPARE(sent, 4);
        QCOMPARE(save.failure().exceptionCode, uint8_t(3));
        QCOMPARE(sim->device().storedCalibrations(), 1);
    }

    void shortBlockIsNoResult() {
        // A block of fewer than ten registers cannot be decoded.
        const QByteArray eighteen(18, '\0');
        QVERIFY(!DecodeMainParams(bytesOf(eighteen)));
        const QByteArray twenty(20, '\1');
        const auto p = DecodeMainParams(bytesOf(twenty));
        QVERIFY(p);
        QVERIFY(!p->secondChannel);
        QCOMPARE(p->deviceType, uint16_t(0x0101));
    }
};

QTEST_GUILESS_MAIN(TestSequences)
#include "tst_sequences.moc"
