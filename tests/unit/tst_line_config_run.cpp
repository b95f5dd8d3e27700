// The configurations of a line's devices one after another, on the simulated line: reading
// every device, comparing and planning a file against each, writing it to each with one
// device silent, one refusing a setting and one already set, and a stop that waits for the
// device being written.
#include "MasterOnSim.h"
#include "Simulator.h"
#include "device/ConfigFile.h"
#include "device/LineConfigFiles.h"
#include "device/LineConfigRun.h"
#include "device/Registers.h"
#include "device/RequestKinds.h"
#include "platform/TComPort.h"

#include <QtTest>
#include <functional>
#include <memory>

namespace {
constexpr int kTimeoutMs = 300;
using DeviceOutcome = LineConfigRun::Outcome;

ModbusReply send(ModbusMaster& m, const TInquiry& q) {
    ModbusReply reply;
    bool replied = false;
    if (!(m.*SenderOf(q.Kind))(q, [&](const ModbusReply& r) {
            reply = r;
            replied = true;
        }))
        return reply;
    if (!QTest::qWaitFor([&] { return replied; }, 10000)) qWarning("no reply within 10 s");
    return reply;
}

// Drives the run as its users do: the port set to the line the run asks for, the device's
// pause kept. `beforeTake` runs after each exchange, before the run takes its reply.
void drive(ModbusMaster& m, LineConfigRun& run, const std::function<void()>& beforeTake = {}) {
    while (run.running()) {
        if (m.Port().baud() != run.line().baud) m.Port().setBaud(run.line().baud);
        if (m.Port().parity() != run.line().parity) m.Port().setParity(run.line().parity);
        QTest::qWait(run.pauseBefore());
        const ModbusReply r = send(m, run.request());
        if (beforeTake) beforeTake();
        run.take(r);
    }
}

QList<DeviceOutcome> outcomes(const LineConfigRun& run) {
    QList<DeviceOutcome> list;
    for (const auto& d : run.devices()) list << d.outcome;
    return list;
}

QStringList keysOf(const QList<ConfigChange>& changes) {
    QStringList keys;
    for (const ConfigChange& c : changes) keys << QString::fromLatin1(c.setting->key);
    return keys;
}

// The register each write request (function 6 or 16) of `frames` starts at, by address.
QMap<int, QList<int>> writesOf(const QList<QByteArray>& frames) {
    QMap<int, QList<int>> writes;
    for (const QByteArray& f : frames)
        if (f.size() > 4 && (uint8_t(f[1]) == 0x06 || uint8_t(f[1]) == 0x10))
            writes[uint8_t(f[0])] << ((uint8_t(f[2]) << 8) | uint8_t(f[3]));
    return writes;
}
} // namespace

class TestLineConfigRun : public QObject {
    Q_OBJECT
    std::unique_ptr<sim::Simulator> sim;
    std::unique_ptr<ModbusMaster> m;
    QList<QByteArray> frames;

    // Device 1 as the simulator starts it, the file a write takes from it with the
    // brightness and the pulse output changed and another identity.
    DeviceConfig fileFromDevice1() {
        LineConfigRun run;
        run.start(LineConfigRun::Job::Read, {1}, ScanLine{});
        drive(*m, run);
        [&] { QCOMPARE(outcomes(run), QList<DeviceOutcome>{DeviceOutcome::Read}); }();
        const ConfigParse parsed = ParseConfigJson(ConfigJson(run.devices().first().config));
        DeviceConfig file = *parsed.config;
        file.values["brightness"] = 2;
        file.values["pulseOutput"] = 3;
        file.values["deviceNumber"] = 999;
        file.values["year"] = 2001;
        file.values["logicalAddress"] = 77;
        return file;
    }

private slots:
    void init() {
        sim = StillSim();
        for (uint8_t a : {2, 3, 4}) sim->addDevice(a);
        m = MasterOn(*sim, kTimeoutMs);
        frames.clear();
        connect(sim.get(), &sim::Simulator::requestReceived, this, [this](const QByteArray& f) { frames << f; });
    }
    void cleanup() {
        m.reset();
        sim.reset();
    }

    void readsEveryDeviceWhateverOneDoes() {
        sim->setAddressFault(2, *sim::Fault::parse("drop"));
        sim->setAddressFault(3, *sim::Fault::parse("exc:4"));
        sim->deviceAt(4)->setWord(reg::Brightness, 1);
        LineConfigRun run;
        run.start(LineConfigRun::Job::Read, {1, 2, 3, 4, 2}, ScanLine{});
        QCOMPARE(run.currentIndex(), 0);
        drive(*m, run);
        QCOMPARE(outcomes(run),
                 (QList<DeviceOutcome>{DeviceOutcome::Read, DeviceOutcome::NoAnswer, DeviceOutcome::Refused, DeviceOutcome::Read}));
        const auto& d = run.devices();
        QCOMPARE(d[3].config.values.value("deviceNumber"), 1238.0);
        QCOMPARE(d[3].config.values.value("brightness"), 1.0);
        QVERIFY(d[0].config.values.value("brightness") != 1.0);
        QCOMPARE(d[2].failure, QStringLiteral("Невосстанавливаемая ошибка"));
        QCOMPARE(LineConfigRun::OutcomeText(d[2]), QStringLiteral("отказ: Невосстанавливаемая ошибка"));
        QCOMPARE(LineConfigRun::OutcomeText(d[1]), QStringLiteral("Нет ответа от устройства !"));
        QCOMPARE(LineConfigRun::OutcomeText(d[3]), QStringLiteral("прочитано: ИТ4416/1238"));
        QVERIFY(!run.allSucceeded());
        QCOMPARE(run.doneAddresses(), (QList<int>{1, 2, 3, 4}));
        QVERIFY(run.notReachedAddresses().isEmpty());
        QVERIFY(writesOf(frames).isEmpty());
    }

    void comparesAndPlansWithoutWriting_data() {
        QTest::addColumn<int>("job");
        QTest::newRow("compare") << int(LineConfigRun::Job::Compare);
        QTest::newRow("plan") << int(LineConfigRun::Job::Plan);
    }
    void comparesAndPlansWithoutWriting() {
        QFETCH(int, job);
        const DeviceConfig file = fileFromDevice1();
        sim->deviceAt(4)->setWord(reg::Brightness, 2);
        sim->deviceAt(4)->setWord(reg::PulseOutput, 3);
        sim->setAddressFault(2, *sim::Fault::parse("drop"));
        frames.clear();
        LineConfigRun run;
        run.start(LineConfigRun::Job(job), {1, 2, 4}, ScanLine{}, file);
        drive(*m, run);
        const bool compare = job == int(LineConfigRun::Job::Compare);
        QCOMPARE(outcomes(run), (QList<DeviceOutcome>{compare ? DeviceOutcome::Differs : DeviceOutcome::Planned, DeviceOutcome::NoAnswer,
                                                compare ? DeviceOutcome::Same : DeviceOutcome::Planned}));
        const auto& d = run.devices();
        // The identity is never part of it.
        QCOMPARE(keysOf(d[0].changes), (QStringList{"brightness", "pulseOutput"}));
        QVERIFY(d[2].changes.isEmpty());
        QCOMPARE(d[0].rows.isEmpty(), !compare);
        QVERIFY(LineConfigRun::OutcomeText(d[0]).contains(QStringLiteral(": 2 (Яркость: ")));
        if (!compare) QCOMPARE(LineConfigRun::OutcomeText(d[2]), QStringLiteral("записывать нечего"));
        QVERIFY(!run.allSucceeded());
        QVERIFY(writesOf(frames).isEmpty());
    }

    // Device 2 silent, device 3 refusing the pulse output, device 4 already set: each
    // gets its own outcome, and the others are written and read back.
    void writesEachDeviceOnItsOwn() {
        const DeviceConfig file = fileFromDevice1();
        sim->setAddressFault(2, *sim::Fault::parse("drop"));
        sim->setAddressFault(3, *sim::Fault::parse(QStringLiteral("refuse:%1:3").arg(reg::PulseOutput)));
        sim->deviceAt(4)->setWord(reg::Brightness, 2);
        sim->deviceAt(4)->setWord(reg::PulseOutput, 3);
        frames.clear();
        LineConfigRun run;
        run.start(LineConfigRun::Job::Write, {1, 2, 3, 4}, ScanLine{}, file);
        drive(*m, run);
        QCOMPARE(outcomes(run), (QList<DeviceOutcome>{DeviceOutcome::Written, DeviceOutcome::NotWritten, DeviceOutcome::Refused,
                                                DeviceOutcome::Unchanged}));
        const auto& d = run.devices();
        QCOMPARE(keysOf(d[0].changes), (QStringList{"brightness", "pulseOutput"}));
        QCOMPARE(d[0].config.values.value("brightness"), 2.0); // as read back
        QCOMPARE(sim->device().word(reg::Brightness), 2);
        QCOMPARE(sim->device().word(reg::PulseOutput), 3);
        // The identity stays the device's own.
        QCOMPARE(sim->device().word(reg::DeviceNumber), 1234);
        QCOMPARE(sim->device().word(reg::LogicalAddress), 1);
        // The brightness went in before the refusal; the pulse output did not.
        QCOMPARE(sim->deviceAt(3)->word(reg::Brightness), 2);
        QVERIFY(sim->deviceAt(3)->word(reg::PulseOutput) != 3);
        QCOMPARE(LineConfigRun::OutcomeText(d[2]),
                 QStringLiteral("отказ: Данные в запросе являются недопустимой величиной. Записано: Яркость. "
                                "Не записано: Импульсный выход."));
        QCOMPARE(LineConfigRun::OutcomeText(d[1]), QStringLiteral("не записано: не прочитан перед записью (Нет ответа от устройства !)"));
        QCOMPARE(LineConfigRun::OutcomeText(d[3]), QStringLiteral("без изменений"));
        QVERIFY(LineConfigRun::OutcomeText(d[0]).startsWith(QStringLiteral("записано: 2 (Яркость: ")));
        // Nothing went to the silent device or to the one already set; the written ones got
        // their two settings only.
        const auto writes = writesOf(frames);
        QCOMPARE(writes.value(1), (QList<int>{reg::Brightness, reg::PulseOutput}));
        QCOMPARE(writes.value(3), (QList<int>{reg::Brightness, reg::PulseOutput}));
        QVERIFY(!writes.contains(2) && !writes.contains(4));
        QVERIFY(!run.allSucceeded());
    }

    // A device that keeps its old value though the write was answered.
    void settingNotTakenIsSaid() {
        const DeviceConfig file = fileFromDevice1();
        LineConfigRun run;
        run.start(LineConfigRun::Job::Write, {1}, ScanLine{}, file);
        bool undone = false;
        drive(*m, run, [&] {
            // Someone sets the brightness back between the write and the read back.
            if (!undone && sim->device().word(reg::PulseOutput) == 3) {
                sim->device().setWord(reg::Brightness, 0);
                undone = true;
            }
        });
        QCOMPARE(outcomes(run), QList<DeviceOutcome>{DeviceOutcome::NotTaken});
        QCOMPARE(keysOf(run.devices().first().notTaken), QStringList{"brightness"});
        QVERIFY(LineConfigRun::OutcomeText(run.devices().first()).startsWith(QStringLiteral("не принято прибором: Яркость")));
    }

    // The line's speed goes last; the run follows the device there for its read back and
    // asks the next device at the speed it started with.
    void lineSpeedIsFollowedPerDevice() {
        DeviceConfig file = fileFromDevice1();
        file.values["channel1Speed"] = 19200;
        LineConfigRun run;
        run.start(LineConfigRun::Job::Write, {1, 2}, ScanLine{9600, 0}, file);
        QList<int> speeds;
        frames.clear();
        connect(sim.get(), &sim::Simulator::requestReceived, this, [&] { speeds << sim->lineSpeed(); });
        drive(*m, run);
        QCOMPARE(outcomes(run), (QList<DeviceOutcome>{DeviceOutcome::Written, DeviceOutcome::Written}));
        for (const auto& d : run.devices()) {
            QVERIFY(d.moved);
            QCOMPARE(d.movedTo, (ScanLine{19200, 0}));
            QCOMPARE(d.changes.last().setting->key, "channel1Speed");
        }
        QCOMPARE(run.line(), (ScanLine{9600, 0}));
        // Device 2 was read at 9600 after device 1 was read back at 19200.
        int firstTwo = -1;
        for (int i = 0; i < frames.size(); ++i)
            if (uint8_t(frames[i][0]) == 2) {
                firstTwo = i;
                break;
            }
        QVERIFY(firstTwo > 0);
        QCOMPARE(speeds[firstTwo - 1], 19200);
        QCOMPARE(speeds[firstTwo], 9600);
        QCOMPARE(speeds.last(), 19200);
    }

    // A stop asked during a device's write ends the run after that device, read back.
    void stopWaitsForTheDeviceBeingWritten() {
        const DeviceConfig file = fileFromDevice1();
        LineConfigRun run;
        run.start(LineConfigRun::Job::Write, {1, 2, 3}, ScanLine{}, file);
        bool asked = false;
        drive(*m, run, [&] {
            if (!asked && !frames.isEmpty() && uint8_t(frames.last()[1]) == 0x06) {
                QVERIFY(run.writing());
                run.stop();
                asked = true;
            }
        });
        QVERIFY(asked);
        QVERIFY(run.stopAsked());
        QCOMPARE(outcomes(run), (QList<DeviceOutcome>{DeviceOutcome::Written, DeviceOutcome::NotReached, DeviceOutcome::NotReached}));
        QCOMPARE(sim->device().word(reg::PulseOutput), 3);
        QCOMPARE(run.doneAddresses(), QList<int>{1});
        QCOMPARE(run.notReachedAddresses(), (QList<int>{2, 3}));
        QCOMPARE(run.stopText(), QStringLiteral("Сделано: адреса 1. Не выполнено: адреса 2, 3."));
        QVERIFY(!writesOf(frames).contains(2));
    }

    // A read stops at once; so does a write still reading before it writes. A reply that
    // comes after, or one given up, changes nothing.
    void stopWhileReadingEndsAtOnce() {
        LineConfigRun run;
        run.start(LineConfigRun::Job::Read, {1, 2}, ScanLine{});
        const TInquiry q = run.request();
        QVERIFY(!run.writing());
        ModbusReply abandoned;
        abandoned.status = ReplyStatus::Abandoned;
        run.take(abandoned);
        QCOMPARE(run.request().StartRegister, q.StartRegister);
        run.stop();
        QVERIFY(!run.running());
        run.take(send(*m, q));
        QCOMPARE(outcomes(run), (QList<DeviceOutcome>{DeviceOutcome::NotReached, DeviceOutcome::NotReached}));
        QCOMPARE(run.stopText(), QStringLiteral("Сделано: ничего. Не выполнено: адреса 1, 2."));
    }

    // A write after the plan agreed to: only the devices with changes planned; one changed
    // since is left alone; with fresh readings no device is read before its write.
    void writesWhatWasAgreed_data() {
        QTest::addColumn<bool>("fresh");
        QTest::newRow("read again") << false;
        QTest::newRow("plan's readings") << true;
    }
    void writesWhatWasAgreed() {
        QFETCH(bool, fresh);
        const DeviceConfig file = fileFromDevice1();
        sim->deviceAt(4)->setWord(reg::Brightness, 2);
        sim->deviceAt(4)->setWord(reg::PulseOutput, 3);
        LineConfigRun plan;
        plan.start(LineConfigRun::Job::Plan, {1, 2, 3, 4}, ScanLine{}, file);
        drive(*m, plan);
        // Someone sets device 2 as the file wants it after the list was made.
        sim->deviceAt(2)->setWord(reg::Brightness, 2);
        frames.clear();
        LineConfigRun write;
        write.startAgreed(plan.devices(), ScanLine{}, file, fresh);
        drive(*m, write);
        QList<int> addresses;
        for (const auto& d : write.devices()) addresses << d.address;
        QCOMPARE(addresses, (QList<int>{1, 2, 3}));
        const auto writes = writesOf(frames);
        if (fresh) {
            // The plan's readings stand: device 2 gets the one setting still differing.
            QCOMPARE(outcomes(write), (QList<DeviceOutcome>{DeviceOutcome::Written, DeviceOutcome::Written,
                                                            DeviceOutcome::Written}));
            // No read before the write: the first frame is device 1's first write.
            QCOMPARE(uint8_t(frames.first()[1]), 0x06);
            QCOMPARE(writes.value(2), (QList<int>{reg::Brightness, reg::PulseOutput}));
        } else {
            QCOMPARE(outcomes(write), (QList<DeviceOutcome>{DeviceOutcome::Written, DeviceOutcome::NotWritten,
                                                            DeviceOutcome::Written}));
            QVERIFY(write.devices()[1].changedSincePlan);
            QVERIFY(!writes.contains(2));
            QCOMPARE(LineConfigRun::OutcomeText(write.devices()[1]),
                     QStringLiteral("не записано: прибор изменен после списка изменений (теперь: "
                                    "Импульсный выход: Выключен → Реактивная энергия +)"));
        }
        QCOMPARE(writes.value(1), (QList<int>{reg::Brightness, reg::PulseOutput}));
        QVERIFY(!writes.contains(4));
    }

    // Through a gateway the line's speed and parity stay out of the plan.
    void gatewayKeepsTheLineSettings() {
        DeviceConfig file = fileFromDevice1();
        file.values["channel1Speed"] = 19200;
        LineConfigRun run;
        run.setKeepLineSettings(true);
        run.start(LineConfigRun::Job::Plan, {1}, ScanLine{}, file);
        drive(*m, run);
        QCOMPARE(keysOf(run.devices().first().changes), (QStringList{"brightness", "pulseOutput"}));
        QCOMPARE(run.devices().first().keptByGateway.size(), 1);
    }

    // The outcome of a write after a plan, per planned device: the written one's own, and
    // for one left out, unchanged or not written (its read for the plan failed).
    void afterAgreedKeepsThePlansOrder() {
        const auto device = [](int address, DeviceOutcome outcome) {
            LineConfigRun::Device d;
            d.address = address;
            d.outcome = outcome;
            return d;
        };
        const QList<LineConfigRun::Device> planned{
            device(1, DeviceOutcome::Planned), device(2, DeviceOutcome::NoAnswer), device(3, DeviceOutcome::Planned),
            device(4, DeviceOutcome::Planned), device(5, DeviceOutcome::NotReached)};
        const QList<LineConfigRun::Device> written{device(1, DeviceOutcome::Written), device(3, DeviceOutcome::Refused)};
        const QList<LineConfigRun::Device> after = LineConfigRun::AfterAgreed(planned, written);
        QList<int> addresses;
        QList<DeviceOutcome> seen;
        for (const auto& d : after) {
            addresses << d.address;
            seen << d.outcome;
        }
        QCOMPARE(addresses, (QList<int>{1, 2, 3, 4}));
        QCOMPARE(seen, (QList<DeviceOutcome>{DeviceOutcome::Written, DeviceOutcome::NotWritten, DeviceOutcome::Refused,
                                             DeviceOutcome::Unchanged}));
    }

    // A device's file in a folder: the address in three digits, then the device number
    // when the configuration holds one.
    void fileNames_data() {
        QTest::addColumn<int>("address");
        QTest::addColumn<double>("number"); // < 0: none
        QTest::addColumn<QString>("name");
        QTest::newRow("number") << 3 << 1234.0 << "it4416-a003-n1234.json";
        QTest::newRow("no number") << 17 << -1.0 << "it4416-a017.json";
        QTest::newRow("three digits") << 247 << 99.0 << "it4416-a247-n99.json";
    }
    void fileNames() {
        QFETCH(int, address);
        QFETCH(double, number);
        QFETCH(QString, name);
        DeviceConfig c;
        if (number >= 0) c.values.insert(QStringLiteral("deviceNumber"), number);
        QCOMPARE(LineConfigFileName(address, c), name);
    }
};

QTEST_GUILESS_MAIN(TestLineConfigRun)
#include "tst_line_config_run.moc"
