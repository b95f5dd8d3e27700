// The configuration of the device without a window: read from the simulated transducer,
// kept as a file, compared and written back in a safe order, with the line followed when
// the device's address, speed or parity change.
#include "MasterOnSim.h"
#include "Simulator.h"
#include "ConfigKeys.h"
#include "device/ConfigFile.h"
#include "device/ConfigRead.h"
#include "device/ConfigWrite.h"
#include "device/Registers.h"
#include "device/RequestKinds.h"
#include "platform/TComPort.h"

#include <QtTest>
#include <memory>

namespace {
constexpr int kTimeoutMs = 300;

// One request of a sequence, sent with its kind's sender; the reply, or NoAnswer when the
// master would not take it.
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

std::optional<DeviceConfig> readConfig(ModbusMaster& m, uint16_t address) {
    ConfigRead read;
    read.start(address);
    while (read.running()) read.take(send(m, read.request()));
    if (read.step() != ConfigRead::Step::Done) return std::nullopt;
    return read.config();
}

// Runs the write to its end as a user of it does: the device's pause before each step,
// and the line, the address included, following the device after each step that moves it.
// Returns the register each request wrote first.
QList<int> runWrite(ModbusMaster& m, ConfigWrite& w, int& address) {
    QList<int> registers;
    while (w.running()) {
        QTest::qWait(w.pauseBefore());
        const TInquiry q = w.request();
        registers << q.StartRegister;
        w.take(send(m, q));
        const ConfigWrite::LineChange c = w.lineChange();
        if (c.parity >= 0) m.Port().setParity(c.parity);
        if (c.baud > 0) m.Port().setBaud(c.baud);
        if (c.address > 0) address = c.address;
    }
    return registers;
}
} // namespace

class TestConfig : public QObject {
    Q_OBJECT
    std::unique_ptr<sim::Simulator> sim;
    std::unique_ptr<ModbusMaster> m;
    int address = 1;

private slots:
    void init() {
        sim = StillSim();
        m = MasterOn(*sim, kTimeoutMs);
        address = 1;
    }
    void cleanup() {
        m.reset();
        sim.reset();
    }

    void readGivesEverySetting() {
        sim->device().setWord(reg::PulseOutput, 3);
        sim->device().setWord(reg::CurrentVariant, 1);
        sim->device().setWord(reg::Brightness, 2);
        const auto c = readConfig(*m, 1);
        QVERIFY(c);
        QCOMPARE(c->deviceType, QStringLiteral("ИТ4416"));
        QCOMPARE(c->programVersion, 200);
        // The version names the second channel: every setting of the table is there.
        QCOMPARE(c->values.size(), int(ConfigSettings().size()));
        QCOMPARE(c->values.value("pulseOutput"), 3.0);
        QCOMPARE(c->values.value("currentOutputVariant"), 1.0);
        QCOMPARE(c->values.value("brightness"), 2.0);
        QCOMPARE(c->values.value("channel1Speed"), 9600.0);
        QCOMPARE(c->values.value("displayRow2"), 3.0);
        // The device keeps 130 for a primary of 100 V and 6.5 for 5 A.
        QCOMPARE(c->values.value("voltagePrimary"), 100.0);
        QCOMPARE(c->values.value("currentPrimary"), 5.0);
        QCOMPARE(c->values.value("scheme"), 0.0);

        // Without the second channel its three settings are not part of the configuration.
        sim->device().setVersion(199);
        const auto one = readConfig(*m, 1);
        QVERIFY(one);
        QVERIFY(!one->values.contains("channel2Mode") && !one->values.contains("channel2Speed"));
    }

    void changedDeviceIsWrittenBackClean() {
        const auto original = readConfig(*m, 1);
        QVERIFY(original);
        const QByteArray file = ConfigJson(*original, QDateTime::currentDateTime());
        // Someone changed the device since.
        sim->device().setWord(reg::Brightness, 1);
        sim->device().setWord(reg::DisplayRows + 2, 21);
        sim->device().setWord(reg::PulseOutput, 2);
        sim->device().setWord(reg::CurrentVariant, 1);
        sim->device().setWord(reg::Channel2Speed, 19200);
        sim->device().setFloat(reg::Ratios, 6000 * 1.3f);
        sim->device().setWord(reg::Scheme, 1);
        const auto changed = readConfig(*m, 1);
        QVERIFY(changed);
        const ConfigParse parsed = ParseConfigJson(file);
        QVERIFY2(parsed.config, qPrintable(parsed.error));
        const QList<ConfigChange> plan = PlanChanges(*changed, *parsed.config, false);
        QCOMPARE(keysOf(plan), (QStringList{"channel2Speed", "brightness", "displayRow2", "scheme", "voltagePrimary",
                                    "pulseOutput", "currentOutputVariant"}));

        ConfigWrite w;
        w.start(1, *changed, plan);
        runWrite(*m, w, address);
        QCOMPARE(w.step(), ConfigWrite::Step::Done);
        const auto back = readConfig(*m, 1);
        QVERIFY(back);
        QVERIFY(NotTaken(plan, *back).isEmpty());
        QVERIFY(PlanChanges(*back, *parsed.config, true).isEmpty());
        QCOMPARE(sim->device().storedCalibrations(), 1); // the ratios' save ends with the store
    }

    void sameDeviceFileSendsNothing() {
        const auto c = readConfig(*m, 1);
        QVERIFY(c);
        const ConfigParse parsed = ParseConfigJson(ConfigJson(*c));
        QVERIFY2(parsed.config, qPrintable(parsed.error));
        const QList<ConfigChange> plan = PlanChanges(*c, *parsed.config, true);
        QVERIFY(plan.isEmpty());
        const int before = sim->requestCount();
        ConfigWrite w;
        w.start(1, *c, plan);
        QCOMPARE(w.step(), ConfigWrite::Step::Done);
        QCOMPARE(sim->requestCount(), before);
    }

    void identityIsWrittenOnlyWhenAsked() {
        const auto a = readConfig(*m, 1);
        QVERIFY(a);
        DeviceConfig other = *a;
        other.values["deviceNumber"] = 777;
        other.values["year"] = 2015;
        other.values["logicalAddress"] = 9;
        other.values["brightness"] = 2;
        QCOMPARE(keysOf(PlanChanges(*a, other, false)), QStringList{"brightness"});
        QCOMPARE(keysOf(PlanChanges(*a, other, true)), (QStringList{"logicalAddress", "deviceNumber", "year", "brightness"}));
    }

    void lineSettingsGoLastAndTheLineFollows() {
        const auto before = readConfig(*m, 1);
        QVERIFY(before);
        DeviceConfig file = *before;
        file.values["logicalAddress"] = 5;
        file.values["channel1Speed"] = 19200;
        file.values["channel1Parity"] = 1;
        file.values["brightness"] = 1;
        file.values["year"] = 2011;
        const QList<ConfigChange> plan = PlanChanges(*before, file, true);
        ConfigWrite w;
        w.start(1, *before, plan);
        const QList<int> written = runWrite(*m, w, address);
        QCOMPARE(w.step(), ConfigWrite::Step::Done);
        QCOMPARE(written, (QList<int>{reg::Year, reg::Brightness, reg::Channel1Parity, reg::Channel1Speed,
                                      reg::LogicalAddress}));
        QCOMPARE(address, 5);
        QCOMPARE(m->Port().baud(), 19200);
        // The device now answers only there, and does.
        const auto after = readConfig(*m, 5);
        QVERIFY(after);
        QVERIFY(NotTaken(plan, *after).isEmpty());
    }

    // The changes listed before a write (or instead of one) read in the order the write
    // sends them: every kind of step, the line's settings last, not the table's order.
    void changesListedInSendOrder() {
        const auto before = readConfig(*m, 1);
        QVERIFY(before);
        DeviceConfig file = *before;
        file.values["logicalAddress"] = 6;
        file.values["channel1Speed"] = 19200;
        file.values["channel1Parity"] = 2;
        file.values["deviceNumber"] = 4321;
        file.values["brightness"] = 1;
        file.values["displayRow3"] = 4;
        file.values["currentPrimary"] = 50;
        file.values["pulseOutput"] = 1;
        const QList<ConfigChange> plan = PlanChanges(*before, file, true);
        const QList<ConfigChange> ordered = InSendOrder(plan);
        QCOMPARE(keysOf(ordered), (QStringList{"deviceNumber", "brightness", "pulseOutput", "displayRow3",
                                               "currentPrimary", "channel1Parity", "channel1Speed", "logicalAddress"}));
        ConfigWrite w;
        w.start(1, *before, plan);
        runWrite(*m, w, address);
        QCOMPARE(w.step(), ConfigWrite::Step::Done);
        QStringList captions;
        for (const ConfigChange& c : ordered) captions << QString::fromUtf8(c.setting->caption);
        QCOMPARE(w.written(), captions);
    }

    void writeStopsWhereTheDeviceRefuses() {
        const auto c = readConfig(*m, 1);
        QVERIFY(c);
        DeviceConfig file = *c;
        file.values["brightness"] = 2;
        file.values["pulseOutput"] = 1;
        file.values["displayRow1"] = 5;
        ConfigWrite w;
        w.start(1, *c, PlanChanges(*c, file, false));
        // The second write is refused.
        sim->failAfterRequests(2, *sim::Fault::parse("exc:4"));
        const QList<int> sent = runWrite(*m, w, address);
        QCOMPARE(w.step(), ConfigWrite::Step::Failed);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(w.written(), QStringList{"Яркость"});
        QCOMPARE(w.unwritten(), (QStringList{"Импульсный выход", "Строка 1"}));
        QCOMPARE(w.failure().status, ReplyStatus::Exception);
    }

    // A device may hold values the lists do not have (a row without a quantity, a pulse
    // mode or variant the tool does not know, a year never set): the file saved from it
    // must open again, or the engineer cannot compare the device with its own file.
    void fileFromADeviceWithUnlistedValuesOpens_data() {
        QTest::addColumn<int>("reg");
        QTest::addColumn<int>("value");
        QTest::newRow("row 0x00FF") << int(reg::DisplayRows) << 0xFF;
        QTest::newRow("pulse output 7") << int(reg::PulseOutput) << 7;
        QTest::newRow("variant 2") << int(reg::CurrentVariant) << 2;
        QTest::newRow("year 0") << int(reg::Year) << 0;
        QTest::newRow("channel-2 speed 0") << int(reg::Channel2Speed) << 0;
    }
    void fileFromADeviceWithUnlistedValuesOpens() {
        QFETCH(int, reg);
        QFETCH(int, value);
        sim->device().setWord(reg, uint16_t(value));
        const auto c = readConfig(*m, 1);
        QVERIFY(c);
        const ConfigParse parsed = ParseConfigJson(ConfigJson(*c));
        QVERIFY2(parsed.config, qPrintable(parsed.error));
        QVERIFY(PlanChanges(*c, *parsed.config, true).isEmpty());
    }

    // Ratios as engineers use them take and compare clean after a write: the device keeps
    // the primaries times 1.3 in single precision.
    void ratiosRoundTrip_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<double>("value");
        QTest::newRow("10500 V") << "voltagePrimary" << 10500.0;
        QTest::newRow("57.735 V") << "voltageSecondary" << 57.735;
        QTest::newRow("20207.259 V") << "voltagePrimary" << 20207.259;
        QTest::newRow("7500 A") << "currentPrimary" << 7500.0;
    }
    void ratiosRoundTrip() {
        QFETCH(QString, key);
        QFETCH(double, value);
        const auto before = readConfig(*m, 1);
        QVERIFY(before);
        DeviceConfig file;
        file.values[key] = value;
        const QList<ConfigChange> plan = PlanChanges(*before, file, false);
        QCOMPARE(plan.size(), 1);
        ConfigWrite w;
        w.start(1, *before, plan);
        runWrite(*m, w, address);
        QCOMPARE(w.step(), ConfigWrite::Step::Done);
        const auto back = readConfig(*m, 1);
        QVERIFY(back);
        QVERIFY2(NotTaken(plan, *back).isEmpty(), qPrintable(QString::number(back->values.value(key), 'f', 6)));
        QVERIFY(PlanChanges(*back, file, false).isEmpty());
    }

    // A save of the scheme and ratios that breaks off after the scheme took: the report
    // must not call the scheme unwritten.
    void ratioSaveBrokenAfterTheScheme() {
        const auto c = readConfig(*m, 1);
        QVERIFY(c);
        DeviceConfig file;
        file.values["scheme"] = 1;
        file.values["voltagePrimary"] = 6000;
        ConfigWrite w;
        w.start(1, *c, PlanChanges(*c, file, false));
        sim->failAfterRequests(3, *sim::Fault::parse("exc:4")); // the scheme and the first ratio answered
        runWrite(*m, w, address);
        QCOMPARE(w.step(), ConfigWrite::Step::Failed);
        QCOMPARE(sim->device().word(reg::Scheme), 1); // the device did take the scheme
        QVERIFY2(!w.unwritten().contains(QStringLiteral("Схема подключения")), qPrintable(w.unwritten().join(", ")));
        QCOMPARE(w.progressText(), QStringLiteral("Записано: Схема подключения (без сохранения), Напряжение первичное "
                                                  "(без сохранения). Не записано: сохранение схемы и коэффициентов."));
    }
};

QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
