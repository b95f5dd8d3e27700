// The poll of a line with several transducers, against the simulator standing for three
// devices, without a window: the address list, each device's identity and values, a silent
// device, a refusing one, and the rounds a silent device is left out.
#include "MasterOnSim.h"
#include "Simulator.h"
#include "TcpGateway.h"
#include "device/LineDevices.h"
#include "device/LinePoll.h"
#include "device/Registers.h"

#include <QSignalSpy>
#include <QtTest>
#include <cmath>
#include <memory>

class TestLinePoll : public QObject {
    Q_OBJECT
    std::unique_ptr<sim::Simulator> sim;
    std::unique_ptr<LinePoll> poll;
    QList<int> asked; // the address of each request, in order

    LinePoll::Plan plan(int skipRounds = 0) {
        LinePoll::Plan p;
        p.addresses = {1, 2, 5};
        p.periodMs = 1;
        p.skipRounds = skipRounds;
        p.marginMs = 30;
        return p;
    }
    // Runs the poll until `rounds` rounds are done, then stops it.
    void run(const LinePoll::Plan& p, int rounds) {
        QSignalSpy ended(poll.get(), &LinePoll::roundEnded);
        connect(poll.get(), &LinePoll::roundEnded, poll.get(), [this, rounds](int n) {
            if (n >= rounds) poll->stop();
        });
        QVERIFY(poll->start(p));
        QTRY_VERIFY_WITH_TIMEOUT(!poll->running(), 20000);
        QCOMPARE(poll->rounds(), rounds);
    }
    QList<int> askedIn(int from, int count) const { return asked.mid(from, count); }

  private slots:
    void init() {
        sim = StillSim();
        sim->addDevice(2);
        sim->addDevice(5).setVersion(199);
        asked.clear();
        connect(sim.get(), &sim::Simulator::requestReceived, this,
                [this](const QByteArray& f) { asked << uint8_t(f[0]); });
        poll = std::make_unique<LinePoll>(sim->devicePath());
    }
    void cleanup() {
        poll.reset();
        sim.reset();
    }

    void addressList_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("addresses");
        QTest::addColumn<QString>("error"); // a part of the message
        QTest::newRow("ranges and single") << "1-5, 9" << QList<int>{1, 2, 3, 4, 5, 9} << "";
        QTest::newRow("unordered, repeated") << " 9,3-4 ,3, 1 " << QList<int>{1, 3, 4, 9} << "";
        QTest::newRow("the whole range") << "1-247" << QList<int>{} << "";
        QTest::newRow("empty") << "  " << QList<int>{} << "пуст";
        QTest::newRow("empty item") << "1,,2" << QList<int>{} << "Пустой элемент";
        QTest::newRow("letters") << "1, a" << QList<int>{} << "«a» — не адрес";
        QTest::newRow("zero") << "0" << QList<int>{} << "Адрес 0 вне пределов";
        QTest::newRow("above 247") << "240-248" << QList<int>{} << "Адрес 248 вне пределов";
        QTest::newRow("reversed") << "5-1" << QList<int>{} << "начальный адрес больше";
        QTest::newRow("open range") << "3-" << QList<int>{} << "не адрес";
        QTest::newRow("two dashes") << "1-2-3" << QList<int>{} << "не диапазон";
        QTest::newRow("negative") << "1,-5" << QList<int>{} << "«-5» — не адрес";
        QTest::newRow("plus sign") << "+5" << QList<int>{} << "«+5» — не адрес";
        QTest::newRow("huge") << "99999999999" << QList<int>{} << "Адрес 99999999999 вне пределов";
    }
    void addressList() {
        QFETCH(QString, text);
        QFETCH(QList<int>, addresses);
        QFETCH(QString, error);
        const AddressList list = ParseAddressList(text);
        if (!error.isEmpty()) {
            QVERIFY2(list.error.contains(error), qPrintable(list.error));
            QVERIFY(list.addresses.isEmpty());
            return;
        }
        QCOMPARE(list.error, QString());
        if (text == u"1-247")
            QCOMPARE(list.addresses.size(), 247);
        else
            QCOMPARE(list.addresses, addresses);
        // Written back and read again it is the same list.
        QCOMPARE(ParseAddressList(AddressListText(list.addresses)).addresses, list.addresses);
    }

    void listText() {
        QCOMPARE(AddressListText({1, 2, 3, 4, 5, 9}), QStringLiteral("1-5, 9"));
        QCOMPARE(AddressListText({1, 2, 5, 6}), QStringLiteral("1, 2, 5, 6"));
        QCOMPARE(AddressListText({}), QString());
    }

    void readsEachDeviceInTurn() {
        run(plan(), 2);
        // The first round reads each identity and then its values; the second the values.
        QCOMPARE(asked, (QList<int>{1, 1, 2, 2, 5, 5, 1, 2, 5}));
        const QList<LineDevice>& d = poll->devices();
        QCOMPARE(d.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(d[i].last, LineExchange::Answered);
            QVERIFY(d[i].answeredAt.isValid());
        }
        QCOMPARE(d[0].version, 200);
        QCOMPARE(d[2].version, 199);
        // Each device's own values: 220 V + its address per phase, 5 A + a quarter of it.
        const QStringList cells = LineDeviceCells(d[1]);
        QCOMPARE(cells.size(), kLineColumns.size());
        QCOMPARE(cells.mid(0, 3), (QStringList{"2", "ИТ4416", "200"}));
        QCOMPARE(cells[3], FormatMeasured(3, 222.0 * std::sqrt(3.0), false)); // Uab
        // In the user's format: the decimal character is the locale's, the digits are these.
        const auto shown = [](const char* c) { return QString::fromLatin1(c).replace(u'.', QLocale().decimalPoint()); };
        QCOMPARE(cells[6], shown("5.5000")); // Ia
        QCOMPARE(cells[10], shown("50.000")); // F
        QCOMPARE(cells[11], QStringLiteral("ответ"));
        QCOMPARE(LineDeviceCells(d[0])[6], shown("5.0000"));
        QCOMPARE(LineDeviceCells(d[2])[6], shown("6.2500"));
        QCOMPARE(kLineColumns.mid(3, 8), (QStringList{"Uab, B", "Ubc, B", "Uca, B", "Ia, A",
                                                      "Ib, A", "Ic, A", "P, Bт", "F, Гц"}));
    }

    void silentDeviceCostsItsOneTimeOut() {
        sim->setAddressFault(2, *sim::Fault::parse("drop"));
        run(plan(), 3);
        // The silent device is asked once a round and the next device right after its
        // time-out; its identity is asked again until it answers.
        QCOMPARE(asked, (QList<int>{1, 1, 2, 5, 5, 1, 2, 5, 1, 2, 5}));
        const LineDevice& silent = poll->devices()[1];
        QCOMPARE(silent.last, LineExchange::NoAnswer);
        QCOMPARE(silent.silentRounds, 3);
        QVERIFY(!silent.answeredAt.isValid());
        QCOMPARE(LineDeviceCells(silent)[11], QStringLiteral("нет ответа"));
        QCOMPARE(LineDeviceCells(silent)[3], QString()); // no values shown
        QCOMPARE(poll->devices()[2].last, LineExchange::Answered);

        // Back on the line, it is read in the next round, identity first.
        sim->setAddressFault(2, sim::Fault{});
        asked.clear();
        run(plan(), 1);
        QCOMPARE(asked, (QList<int>{1, 1, 2, 2, 5, 5}));
        QCOMPARE(poll->devices()[1].last, LineExchange::Answered);
        QCOMPARE(poll->devices()[1].silentRounds, 0);
    }

    void silentDeviceLeftOutForRounds() {
        sim->setAddressFault(2, *sim::Fault::parse("drop"));
        QStringList texts;
        connect(poll.get(), &LinePoll::deviceRead, this, [this, &texts](int i) {
            if (i == 1) texts << LineExchangeText(poll->devices()[1]);
        });
        run(plan(2), 4);
        // Asked in rounds 1 and 4 only.
        QCOMPARE(asked, (QList<int>{1, 1, 2, 5, 5, 1, 5, 1, 5, 1, 2, 5}));
        QCOMPARE(texts, (QStringList{"нет ответа (пропуск: еще 2)", "нет ответа (пропуск: еще 1)",
                                     "нет ответа", "нет ответа (пропуск: еще 2)"}));
    }

    void silentFirstDeviceLeftOutForRounds() {
        // The first device of the list silent, rounds longer than the period: the next
        // round begins at once, and the device is left out of it all the same.
        sim->setAddressFault(1, *sim::Fault::parse("drop"));
        run(plan(2), 4);
        QCOMPARE(asked, (QList<int>{1, 2, 2, 5, 5, 2, 5, 2, 5, 1, 2, 5}));
    }

    void lineThroughAGatewayAtItsOwnSpeed() {
        // A serial-to-Ethernet gateway runs its line at 9600 baud whatever speed the window
        // last held (38400 here): the devices answer at the gateway's pace and are read.
        sim::TcpGateway gateway;
        QVERIFY(gateway.setLine(9600, 0));
        QString error;
        QVERIFY2(gateway.start(sim->devicePath(), 0, QHostAddress::LocalHost, &error),
                 qPrintable(error));
        sim->setWireTiming(true);
        poll->setDevice(gateway.url());
        LinePoll::Plan p = plan();
        p.baud = 38400;
        p.marginMs = 50;
        run(p, 2);
        for (const LineDevice& d : poll->devices())
            QCOMPARE(d.last, LineExchange::Answered);
    }

    void energyCountersEveryRounds() {
        QList<int> registers; // the first register of each request
        connect(sim.get(), &sim::Simulator::requestReceived, this, [&registers](const QByteArray& f) {
            registers << (uint8_t(f[2]) << 8 | uint8_t(f[3]));
        });
        QList<ReplyStatus> outcomes;
        connect(poll.get(), &LinePoll::replied, this,
                [&outcomes](int, ReplyStatus s, int) { outcomes << s; });
        LinePoll::Plan p = plan();
        p.addresses = {1, 2};
        p.energyEvery = 2;
        sim->setAddressFault(2, *sim::Fault::parse("exc:2"));
        run(p, 3);
        const int values = reg::MeasuredValues, energy = reg::EnergyCounters;
        // Round 0: identity, values and counters of 1, the refused identity and values of 2;
        // round 1 the values alone; round 2 the counters again. A refused device is not
        // asked for its counters.
        QCOMPARE(registers, (QList<int>{512, values, energy, 512, values, values, values, values,
                                        energy, values}));
        QCOMPARE(outcomes.size(), registers.size());
        QCOMPARE(outcomes.count(ReplyStatus::Exception), 4);
        const LineDevice& d = poll->devices()[0];
        QVERIFY(d.energy);
        QCOMPARE((*d.energy)[0], sim->device().readFloat(energy));
        QVERIFY(d.energyAt.isValid());
        QCOMPARE(d.deviceNumber, int(sim->device().word(reg::DeviceNumber)));
        QVERIFY(!poll->devices()[1].energy);
    }

    void identityAgainAfterASilence() {
        // Asked for, the identity is read again when a device that fell silent answers: it
        // may be another device put in at the same address.
        QList<int> registers;
        connect(sim.get(), &sim::Simulator::requestReceived, this, [&registers](const QByteArray& f) {
            registers << (uint8_t(f[2]) << 8 | uint8_t(f[3]));
        });
        connect(poll.get(), &LinePoll::roundEnded, this, [this](int n) {
            if (n == 1) sim->setAddressFault(2, *sim::Fault::parse("drop"));
            if (n == 2) sim->setAddressFault(2, sim::Fault());
        });
        LinePoll::Plan p = plan();
        p.addresses = {2};
        p.identifyAgain = true;
        run(p, 4);
        const int values = reg::MeasuredValues;
        QCOMPARE(registers, (QList<int>{512, values, values, 512, values, values}));
        QCOMPARE(poll->devices()[0].last, LineExchange::Answered);
        QCOMPARE(poll->devices()[0].version, 200);
    }

    void refusingDevice() {
        sim->setAddressFault(5, *sim::Fault::parse("exc:4"));
        run(plan(), 2);
        // The refused identity is not asked again; the values are, every round.
        QCOMPARE(asked, (QList<int>{1, 1, 2, 2, 5, 5, 1, 2, 5}));
        const LineDevice& refusing = poll->devices()[2];
        QCOMPARE(refusing.last, LineExchange::Exception);
        QCOMPARE(refusing.identityException, 4);
        QCOMPARE(refusing.exceptionCode, 4);
        QVERIFY(refusing.answeredAt.isValid()); // a refusal is an answer
        QCOMPARE(LineDeviceCells(refusing).mid(1, 3), (QStringList{"", "", ""}));
        QCOMPARE(LineExchangeText(refusing),
                 QStringLiteral("исключение: Невосстанавливаемая ошибка"));
        QCOMPARE(poll->devices()[1].last, LineExchange::Answered);
    }

    void portThatCannotOpen() {
        LinePoll bad(QStringLiteral("/dev/it4416-no-such-port"));
        QSignalSpy failed(&bad, &LinePoll::failed);
        QVERIFY(!bad.start(plan()));
        QCOMPARE(failed.size(), 1);
        QVERIFY(!bad.running());
        LinePoll::Plan none = plan();
        none.addresses.clear();
        QVERIFY(!poll->start(none));
        QVERIFY(asked.isEmpty());
    }

    void portLostWhilePolling() {
        // The adapter pulled out during the poll: the poll ends with the port's reason.
        QSignalSpy failed(poll.get(), &LinePoll::failed);
        QVERIFY(poll->start(plan()));
        QTRY_VERIFY(poll->rounds() >= 1);
        sim->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!poll->running(), 5000);
        QCOMPARE(failed.size(), 1);
        QVERIFY(!failed.at(0).at(0).toString().isEmpty());
    }

    void timeOutFollowsTheLine() {
        // 8 + 121 bytes at 9600 baud 8N1 and the silence: 134.4 + 4.0 ms, then the margin.
        QCOMPARE(LinePoll::AnswerTimeoutMs(9600, 0, 121, 50), 139 + 50);
        QCOMPARE(LinePoll::AnswerTimeoutMs(38400, 1, 121, 0), 39);
    }
};

QTEST_MAIN(TestLinePoll)
#include "tst_line_poll.moc"
