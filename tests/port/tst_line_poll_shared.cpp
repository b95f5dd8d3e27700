// The line poll sharing a master with other owners, against the simulator standing for
// three devices: another owner's request goes before the poll's next one, the poll never
// waits behind others in the queue, a hold stops its sends until released, its exchanges
// are flagged as the background's and counted in none of the statistics, the master's own
// time-out stays as it was, and stopping gives up its request only, the port staying open.
#include "MasterOnSim.h"
#include "Simulator.h"
#include "device/LineDevices.h"
#include "device/LinePoll.h"
#include "device/RequestKinds.h"
#include "platform/TComPort.h"
#include "port/RequestOwner.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

class TestLinePollShared : public QObject {
    Q_OBJECT
    std::unique_ptr<sim::Simulator> sim;
    std::unique_ptr<ModbusMaster> master;
    std::unique_ptr<LinePoll> poll;
    QList<int> asked; // the address of each request, in order

    LinePoll::Plan plan() const {
        LinePoll::Plan p;
        p.addresses = {2, 5};
        p.periodMs = 1;
        p.marginMs = 30;
        return p;
    }
    // A read of the measured values at address 1 for `owner`; `ended` set by its reply.
    static bool pageRead(RequestOwner& owner, ModbusReply& ended) {
        TInquiry q;
        q.Address = 1;
        Prepare(q, kind::MeasuredValues);
        return owner.send(&ModbusMaster::SendInquiry, q, [&ended](const ModbusReply& r) { ended = r; });
    }
    void awaitRounds(int more) {
        const int target = poll->rounds() + more;
        QTRY_VERIFY_WITH_TIMEOUT(poll->rounds() >= target, 10000);
    }

  private slots:
    void init() {
        sim = StillSim();
        sim->addDevice(2);
        sim->addDevice(5);
        asked.clear();
        connect(sim.get(), &sim::Simulator::requestReceived, this,
                [this](const QByteArray& f) { asked << uint8_t(f[0]); });
        master = MasterOn(*sim, 1500);
        poll = std::make_unique<LinePoll>(*master);
    }
    void cleanup() {
        poll.reset();
        master.reset();
        sim.reset();
    }

    // Each request of another owner, sent while the poll's is on the line, goes out next.
    void othersGoFirst() {
        RequestOwner page(*master);
        QList<bool> othersWaiting; // at each send of the poll
        connect(master.get(), &ModbusMaster::frameSent, this, [this, &othersWaiting] {
            if (master->backgroundExchange()) othersWaiting << (master->waitingRequests() > 0);
        });
        QVERIFY(poll->start(plan()));
        QVERIFY(poll->sharesMaster());
        awaitRounds(1);
        for (int i = 0; i < 5; ++i) {
            QTRY_VERIFY(master->backgroundInFlight());
            const int from = int(asked.size());
            ModbusReply reply;
            reply.status = ReplyStatus::Abandoned;
            QVERIFY(pageRead(page, reply));
            QCOMPARE(master->waitingRequests(), 1);
            QTRY_VERIFY(reply.status != ReplyStatus::Abandoned);
            QCOMPARE(reply.status, ReplyStatus::Answered);
            // At most the poll's request on the line before the page's, never another.
            const qsizetype page1 = asked.mid(from).indexOf(1);
            QVERIFY2(page1 >= 0 && page1 <= 1, qPrintable(QString::number(page1)));
        }
        awaitRounds(2);
        QVERIFY(!othersWaiting.isEmpty());
        QVERIFY(!othersWaiting.contains(true));
        for (const LineDevice& d : poll->devices()) QCOMPARE(d.last, LineExchange::Answered);
    }

    // Held, the poll sends nothing more after the request on the line; released, it goes on.
    void holdAndRelease() {
        QVERIFY(poll->start(plan()));
        awaitRounds(1);
        poll->setHeld(true);
        QVERIFY(poll->held());
        QTRY_VERIFY(!master->AwaitingAnswer());
        const int from = int(asked.size());
        const int rounds = poll->rounds();
        // Another owner still has the line while the poll is held.
        RequestOwner page(*master);
        for (int i = 0; i < 3; ++i) {
            ModbusReply reply;
            reply.status = ReplyStatus::Abandoned;
            QVERIFY(pageRead(page, reply));
            QTRY_COMPARE(reply.status, ReplyStatus::Answered);
        }
        QTest::qWait(100);
        QCOMPARE(asked.mid(from), (QList<int>{1, 1, 1}));
        QCOMPARE(poll->rounds(), rounds);
        poll->setHeld(false);
        awaitRounds(2);
        QVERIFY(asked.size() > from + 3);
    }

    // The poll's exchanges are the background's: flagged while told, counted nowhere, and
    // the master's time-out is left as it was.
    void backgroundExchanges() {
        sim->setAddressFault(5, *sim::Fault::parse("drop"));
        QList<bool> flags;
        connect(master.get(), &ModbusMaster::timedOut, this, [this, &flags] { flags << master->backgroundExchange(); });
        connect(master.get(), &ModbusMaster::answerHandled, this,
                [this, &flags] { flags << master->backgroundExchange(); });
        QVERIFY(poll->start(plan()));
        awaitRounds(3);
        QVERIFY(flags.size() >= 6);
        QVERIFY(!flags.contains(false));
        QCOMPARE(master->statistics().inquiries, uint16_t(0));
        QCOMPARE(master->statistics().noAnswers, uint16_t(0));
        QCOMPARE(master->answerTimeout(), 1500);
        QCOMPARE(poll->devices()[1].last, LineExchange::NoAnswer);
        // A page's exchange is not the background's, and is counted.
        poll->stop();
        flags.clear();
        RequestOwner page(*master);
        ModbusReply reply;
        reply.status = ReplyStatus::Abandoned;
        QVERIFY(pageRead(page, reply));
        QTRY_COMPARE(reply.status, ReplyStatus::Answered);
        QCOMPARE(flags, QList<bool>{false});
        QCOMPARE(master->statistics().inquiries, uint16_t(1));
    }

    // Stopping gives up the poll's own request; the shared port stays open for the others.
    void stopLeavesThePort() {
        QVERIFY(poll->start(plan()));
        awaitRounds(1);
        QTRY_VERIFY(master->backgroundInFlight());
        poll->stop();
        QVERIFY(!poll->running());
        QVERIFY(!master->AwaitingAnswer());
        QVERIFY(master->Port().isOpen());
        const int from = int(asked.size());
        QTest::qWait(100);
        QCOMPARE(int(asked.size()), from);
    }
};

QTEST_MAIN(TestLinePollShared)
#include "tst_line_poll_shared.moc"
