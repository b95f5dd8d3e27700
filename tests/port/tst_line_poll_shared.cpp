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
        QList<bool> sent;          // at each frame sent: whether it is the poll's
        QList<bool> othersWaiting; // at each send of the poll
        QList<ModbusReply> replies;
        int pageReads = 0;
        connect(master.get(), &ModbusMaster::frameSent, this, [&] {
            const bool background = master->backgroundExchange();
            sent << background;
            if (!background) return;
            othersWaiting << (master->waitingRequests() > 0);
            // Every third request of the poll meets a page's read sent while it is on the line.
            if (sent.count(true) % 3 != 0 || pageReads >= 5) return;
            ++pageReads;
            TInquiry q;
            q.Address = 1;
            Prepare(q, kind::MeasuredValues);
            QVERIFY(page.send(&ModbusMaster::SendInquiry, q, [&replies](const ModbusReply& r) { replies << r; }));
            QCOMPARE(master->waitingRequests(), 1);
        });
        QVERIFY(poll->start(plan()));
        QVERIFY(poll->sharesMaster());
        QTRY_VERIFY_WITH_TIMEOUT(replies.size() == 5, 10000);
        awaitRounds(2);
        for (const ModbusReply& r : replies) QCOMPARE(r.status, ReplyStatus::Answered);
        // Each page's read went out right after the poll's request it met.
        for (qsizetype i = 0; i < sent.size(); ++i)
            if (!sent[i]) QVERIFY2(i > 0 && sent[i - 1] && sent.mid(0, i).count(true) % 3 == 0, qPrintable(QString::number(i)));
        QCOMPARE(sent.count(false), 5);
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
        bool stoppedInFlight = false;
        connect(master.get(), &ModbusMaster::frameSent, this, [&] {
            if (!master->backgroundExchange() || poll->rounds() < 1 || !poll->running()) return;
            stoppedInFlight = master->backgroundInFlight();
            poll->stop();
        });
        QVERIFY(poll->start(plan()));
        QTRY_VERIFY_WITH_TIMEOUT(!poll->running(), 10000);
        QVERIFY(stoppedInFlight);
        QVERIFY(!master->AwaitingAnswer());
        QVERIFY(master->Port().isOpen());
        const int from = int(asked.size());
        QTest::qWait(100);
        QVERIFY(asked.size() <= from + 1); // the request given up may still reach the device
        // The line is the others' at once.
        RequestOwner page(*master);
        ModbusReply reply;
        reply.status = ReplyStatus::Abandoned;
        QVERIFY(pageRead(page, reply));
        QTRY_COMPARE(reply.status, ReplyStatus::Answered);
    }
};

QTEST_MAIN(TestLinePollShared)
#include "tst_line_poll_shared.moc"
