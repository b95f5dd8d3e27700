// it4416-cli for scripts against the simulator: every --json output parsed and read back to
// the simulator's state, read and write checked frame by frame against frames built here
// (their CRCs computed apart from the program), the write guard of the identity and line
// registers, and the spreadsheet CSV dialect.
#include "CliRun.h"
#include "TimeZone.h"
#include "device/ClockValues.h"
#include "device/CsvFormats.h"
#include "device/MeasuredValues.h"
#include "device/Registers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>
#include <cmath>

namespace {
// Each line of `out` as a JSON object; a line that is none fails the test.
QList<QJsonObject> JsonLines(const QString& out) {
    // Each non-empty line is parsed on its own; a single bad line empties the whole result, so the
    // callers' size checks fail and the warning shows the offending text.
    QList<QJsonObject> objects;
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts)) {
        QJsonParseError error;
        const QJsonDocument d = QJsonDocument::fromJson(line.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !d.isObject()) {
            qWarning("not a JSON object: %s (%s)", qPrintable(line), qPrintable(error.errorString()));
            // Returns an empty list rather than the objects parsed so far, so a partly valid
            // output never passes a count check.
            return {};
        }
        objects << d.object();
    }
    return objects;
}

// A time in ISO 8601 with its offset from UTC ("Z" for UTC itself).
QDateTime IsoTime(const QJsonValue& v) {
    // Requires an explicit "Z" or ±HH:MM offset, with optional milliseconds, so a local time with
    // no offset gives an invalid QDateTime even when Qt could parse it; the expression is built
    // once.
    static const QRegularExpression withOffset(QStringLiteral(
        "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d{3})?(Z|[+-]\\d\\d:\\d\\d)$"));
    // A null or non-string JSON value, or a string without the offset, gives a default QDateTime,
    // which callers test with isValid().
    if (!v.isString() || !withOffset.match(v.toString()).hasMatch()) return {};
    return QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
}

// Turns a frame written as spaced hex pairs, such as "01 03 02 06", into its raw bytes for
// comparison with what the simulator received.
QByteArray Hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}
} // namespace

class CliScriptsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<sim::Simulator> sim;
    // Shared across test functions; the tests that change its locale set it back to "C.UTF-8"
    // before any check, because a failing QCOMPARE returns at once and would leave the locale
    // changed for the tests that follow.
    CliRunner cli;
    // Every frame the simulator received during the current test, in arrival order; it lets the
    // tests prove that nothing was sent or that exactly one expected frame was sent.
    QList<QByteArray> requests;

    // Points the CLI at this test's simulator through CliRunner::on, so each test passes only the
    // command and its options.
    CliResult run(const QStringList& args) { return cli.run(CliRunner::on(*sim, args)); }

  private slots:
    // Sets the process-wide default locale to C, so anything in the test that formats by the
    // default locale does not depend on the machine's settings.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void init() {
        sim = StartedSim();
        QVERIFY(sim);
        // Cleared before reconnecting, because the simulator is rebuilt for each test and old
        // frames must not count.
        requests.clear();
        connect(sim.get(), &sim::Simulator::requestReceived, this,
                [this](const QByteArray& f) { requests << f; });
    }
    void cleanup() { sim.reset(); }

    // One object per device and round, keyed as the value log's columns, the numbers as
    // the page rounds them, "нет информ." as null, the units beside.
    void valuesJsonOfTheLine() {
        // With drift off, the measured values stay as set, so the JSON numbers can be checked
        // against measuredNow() after the run.
        sim->device().setDrift(false);
        // Distinct values per index, 100 + 1.234567·n, so a value printed under the wrong key or
        // rounded to the wrong number of decimals would be caught.
        for (int n = 0; n < kMeasuredValueCount; ++n)
            sim->device().setMeasured(n, float(100 + 1.234567 * n));
        // Index 5 is marked as having no information on device 1 only; device 3, added next, keeps
        // its value, which the null checks at the end rely on.
        sim->device().setNoInfo(5, true);
        sim->addDevice(3);
        const CliResult r = run({"-a", "1,3", "values", "--json", "--count", "2", "--interval", "0"});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.err, QString());
        const QList<QJsonObject> objects = JsonLines(r.out);
        // Two addresses over two rounds gives four objects.
        QCOMPARE(objects.size(), 4);
        // Drops the header's first column, the time that CSV rows carry in their first field,
        // leaving one key per measured value in index order.
        const QStringList keys = MeasuredCsvHeader().trimmed().split(u',').mid(1);
        for (int i = 0; i < objects.size(); ++i) {
            const QJsonObject& o = objects[i];
            // Objects alternate between the two addresses within a round: i = 0 and 2 are address
            // 1, i = 1 and 3 are address 3, and i / 2 gives rounds 1, 1, 2, 2.
            const int address = i % 2 ? 3 : 1;
            QCOMPARE(o.value("address").toInt(), address);
            QCOMPARE(o.value("round").toInt(), 1 + i / 2);
            const QDateTime t = IsoTime(o.value("time"));
            QVERIFY2(t.isValid(), qPrintable(o.value("time").toString()));
            // The time must be the moment of the reading, within a minute of the check, not a
            // fixed or stale value.
            QVERIFY(std::abs(t.msecsTo(QDateTime::currentDateTime())) < 60000);
            const QJsonObject values = o.value("values").toObject();
            const QJsonObject units = o.value("units").toObject();
            QCOMPARE(values.keys().size(), kMeasuredValueCount);
            sim::DeviceModel& d = *sim->deviceAt(uint8_t(address));
            const std::array<float, 29> now = d.measuredNow();
            for (int n = 0; n < kMeasuredValueCount; ++n) {
                const QJsonValue v = values.value(keys[n]);
                QCOMPARE(units.value(keys[n]).toString(), MeasuredValueUnit(n));
                if (d.isNoInfo(n)) {
                    QVERIFY2(v.isNull(), qPrintable(keys[n]));
                    continue;
                }
                QVERIFY2(v.isDouble(), qPrintable(keys[n]));
                // The tolerance is half a unit in the last printed decimal; with 3 decimals, n = 1
                // gives 101.234567, printed as 101.235, which differs by 0.000433, within the
                // bound of 0.0005.
                const int decimals = MeasuredValueIndex[size_t(n)].style;
                QVERIFY2(std::abs(v.toDouble() - now[size_t(n)]) <= 0.5 * std::pow(10.0, -decimals) + 1e-9,
                         qPrintable(QStringLiteral("%1 = %2").arg(keys[n]).arg(v.toDouble())));
            }
        }
        // The test expects "Ic" to be the key of index 5: null for device 1, which has no
        // information there, and a number for device 3.
        QVERIFY(objects[0].value("values").toObject().value("Ic").isNull());
        QVERIFY(!objects[1].value("values").toObject().value("Ic").isNull());
    }

    // A device that does not answer gives no object: its message and status stay as
    // without --json, and what standard output holds is still one object per line.
    void valuesJsonWithoutAnswer() {
        // Address 2 has no device in the simulator, so only address 1 answers.
        const CliResult r = run({"-a", "1,2", "values", "--json"});
        // Status 4 is the no-answer status, the same as without --json.
        QCOMPARE(r.status, 4);
        const QList<QJsonObject> objects = JsonLines(r.out);
        QCOMPARE(objects.size(), 1);
        QCOMPARE(objects[0].value("address").toInt(), 1);
        QCOMPARE(r.errLines().size(), 1);
        // The one stderr line names the silent address; stdout holds only the object for address
        // 1.
        QVERIFY(r.err.startsWith(QStringLiteral("Адрес 2: ")));
    }

    // The settings under the configuration file's names and in its form; the count of
    // measured parameters and the identity beside them.
    void infoJson() {
        sim->device().setWord(reg::Scheme, 1);
        // The stored primaries are 1.3 times the values the test then expects, 13000 against 10000
        // and 130 against 100, so the output must report them divided back by that factor.
        sim->device().setFloat(reg::Ratios, 10000 * 1.3f);
        sim->device().setFloat(reg::Ratios + 8, 100 * 1.3f);
        const CliResult r = run({"info", "--json"});
        QCOMPARE(r.status, 0);
        const QList<QJsonObject> objects = JsonLines(r.out);
        QCOMPARE(objects.size(), 1);
        const QJsonObject& o = objects[0];
        QCOMPARE(o.value("address").toInt(), 1);
        QCOMPARE(o.value("deviceType").toString(), QStringLiteral("ИТ4416"));
        QCOMPARE(o.value("programVersion").toInt(), 200);
        // The expected values match the simulator's defaults; only the scheme and the ratios were
        // changed above.
        QCOMPARE(o.value("measuredCount").toInt(), 29);
        QVERIFY(IsoTime(o.value("time")).isValid());
        const QJsonObject s = o.value("settings").toObject();
        QCOMPARE(s.value("deviceNumber").toObject().value("value").toInt(), 1234);
        QCOMPARE(s.value("year").toObject().value("value").toInt(), 2008);
        // Settings with a unit carry "value" and "unit"; settings chosen from a list carry "value"
        // and "text", as the parity object shows.
        QCOMPARE(s.value("channel1Speed").toObject(),
                 (QJsonObject{{"value", 9600}, {"unit", QStringLiteral("бит/с")}}));
        QCOMPARE(s.value("channel1Parity").toObject(),
                 (QJsonObject{{"value", 0}, {"text", QStringLiteral("отключен")}}));
        QCOMPARE(s.value("displayRow2").toObject().value("text").toString(), QStringLiteral("Ток  Ia"));
        QCOMPARE(s.value("scheme").toObject().value("text").toString(), QStringLiteral("трехпроводная"));
        QCOMPARE(s.value("voltagePrimary").toObject(),
                 (QJsonObject{{"value", 10000}, {"unit", QStringLiteral("В")}}));
        QCOMPARE(s.value("currentPrimary").toObject().value("value").toDouble(), 100.0);
        QCOMPARE(s.value("currentSecondary").toObject().value("value").toDouble(), 5.0);
        QVERIFY(s.contains("channel2Mode"));
    }

    // The device's time and the PC's in ISO 8601 with the zone's offset, the difference in
    // signed seconds; a clock whose words form no time gives null for both.
    void clockJson_data() {
        QTest::addColumn<qint64>("offset");
        // 90061 s is one day, one hour, one minute and one second ahead; -3725 s is one hour, two
        // minutes and five seconds behind, so both signs and offsets over a day are covered.
        QTest::newRow("ahead") << qint64(90061);
        QTest::newRow("behind") << qint64(-3725);
    }
    void clockJson() {
        QFETCH(qint64, offset);
        // Under this zone the PC time must carry +03:00, which proves the offset is the zone's own
        // and not UTC's.
        const TimeZoneScope zone("Europe/Moscow");
        // The device clock offset is set in milliseconds.
        sim->device().setClockOffset(offset * 1000);
        const CliResult r = run({"clock", "--json"});
        QCOMPARE(r.status, 0);
        const QList<QJsonObject> objects = JsonLines(r.out);
        QCOMPARE(objects.size(), 1);
        const QJsonObject& o = objects[0];
        QVERIFY2(o.value("time").toString().endsWith(QStringLiteral("+03:00")),
                 qPrintable(o.value("time").toString()));
        const QDateTime pc = IsoTime(o.value("time")), device = IsoTime(o.value("device"));
        QVERIFY(pc.isValid());
        QVERIFY(device.isValid());
        QVERIFY(o.value("differenceSeconds").isDouble());
        const qint64 difference = o.value("differenceSeconds").toInteger();
        // A second may pass between reading the device and reading the PC, hence the tolerance of
        // one.
        QVERIFY2(std::abs(difference - offset) <= 1, qPrintable(QString::number(difference)));
        // Exact equality here ties differenceSeconds to the two printed times, whatever second the
        // run fell on.
        QCOMPARE(pc.secsTo(device), difference);
    }
    void clockJsonWithoutTime() {
        sim->device().freezeClock({75, 4, 3, 2, 13, 2020, 4});
        const CliResult r = run({"clock", "--json"});
        // Status stays 0: a device clock that forms no time is still a successful reading, with
        // the fields set to null.
        QCOMPARE(r.status, 0);
        const QList<QJsonObject> objects = JsonLines(r.out);
        QCOMPARE(objects.size(), 1);
        QVERIFY(objects[0].value("device").isNull());
        QVERIFY(objects[0].value("differenceSeconds").isNull());
    }

    // The four counters under their keys with the units beside, and the clearing date.
    void energyJson() {
        // Yesterday at 06:30, so the counters cover more than a day and the date compared below
        // has whole seconds.
        const QDateTime cleared(QDate::currentDate().addDays(-1), QTime(6, 30, 0));
        sim->device().setClearingDate(cleared);
        const CliResult r = run({"energy", "--json"});
        QCOMPARE(r.status, 0);
        // Read after the run, so the counters have grown slightly; the tolerance of 0.1% plus
        // 0.001 allows for that.
        const std::array<float, 4> counters = sim->device().energyCounters(QDateTime::currentDateTime());
        const QList<QJsonObject> objects = JsonLines(r.out);
        QCOMPARE(objects.size(), 1);
        const QJsonObject& o = objects[0];
        // Comparing QDateTime values checks the instant, whatever offset the output used.
        QCOMPARE(IsoTime(o.value("cleared")), cleared);
        const QJsonObject c = o.value("counters").toObject();
        const QJsonObject u = o.value("units").toObject();
        const char* const keys[4] = {"A+", "A-", "R+", "R-"};
        const char* const units[4] = {"Втч", "Втч", "варч", "варч"};
        for (int i = 0; i < 4; ++i) {
            QVERIFY(c.value(keys[i]).isDouble());
            QVERIFY2(std::abs(c.value(keys[i]).toDouble() - counters[size_t(i)]) <= 1e-3 * counters[size_t(i)] + 1e-3,
                     keys[i]);
            QCOMPARE(u.value(keys[i]).toString(), QString::fromUtf8(units[i]));
        }
    }

    // One object per device found, its line as the options name it.
    void scanJson() {
        sim->addDevice(4);
        // --quick is expected to find devices 1 and 4 at the default line settings, reported in
        // ascending order of address.
        const CliResult r = run({"scan", "--quick", "--json"});
        QCOMPARE(r.status, 0);
        const QList<QJsonObject> objects = JsonLines(r.out);
        QCOMPARE(objects.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(objects[i].value("address").toInt(), i ? 4 : 1);
            QCOMPARE(objects[i].value("speed").toInt(), 9600);
            QCOMPARE(objects[i].value("parity").toString(), QStringLiteral("none"));
            QCOMPARE(objects[i].value("programVersion").toInt(), 200);
            QCOMPARE(objects[i].value("deviceType").toString(), QStringLiteral("ИТ4416"));
        }
        // The line that says how the search ended goes to stderr, so stdout still parses as JSON
        // lines.
        QCOMPARE(r.errLines().size(), 1); // how the search ended, as without --json
    }

    // read: the request frame, and the words as the device holds them, decoded as asked.
    void readRegisters_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QStringList>("rows");
        // Register numbers step by two per word, as the rows below show (512, 514, 516); the frame
        // carries the register as given, 518 = 0x0206, followed by the count of words.
        QTest::newRow("one word") << QStringList{"read", "518"} << Hex("01 03 02 06 00 01 65 B3")
                                  << QStringList{"518  0x0000  0"};
        // 0xFFF6 prints as -10 under --s16 because init stores uint16_t(-10) in the
        // logical-address register at 516 for device 2; the frame starts with address 02.
        QTest::newRow("signed, another address")
            << QStringList{"-a", "2", "read", "512", "3", "--s16"} << Hex("02 03 02 00 00 03 04 40")
            << QStringList{"512  0x00C8  200", "514  0x001D   29", "516  0xFFF6  -10"};
        // Two floats take four words, hence the count 4 in the frame; their rows are 2048 and
        // 2052, and the second holds the 100.25 that the setup stores (0x42C8 0x8000).
        QTest::newRow("floats") << QStringList{"read", "0x800", "2", "--float"} << Hex("01 03 08 00 00 04 46 69")
                                << QStringList{"2048  0x4302 0x0000     130", "2052  0x42C8 0x8000  100.25"};
        // --u32 joins the same two words into one number: 0x43020000 = 67·2^24 + 2·2^16 =
        // 1124204544.
        QTest::newRow("32 bits") << QStringList{"read", "2048", "--u32"} << Hex("01 03 08 00 00 02 C6 6B")
                                 << QStringList{"2048  0x4302 0x0000  1124204544"};
    }
    void readRegisters() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, frame);
        QFETCH(QStringList, rows);
        // Set on device 1 before each row; the device at address 2 gets the -10 that the signed
        // row reads.
        sim->device().setFloat(reg::Ratios + 4, 100.25f);
        sim->addDevice(2).setWord(reg::LogicalAddress, uint16_t(-10));
        const CliResult dry = run(args + QStringList{"--dry-run"});
        QCOMPARE(dry.status, 0);
        // Dry run prints the frame as uppercase hex pairs separated by spaces, one line, and sends
        // nothing.
        QCOMPARE(dry.out, QString::fromLatin1(frame.toHex(' ').toUpper()) + u'\n');
        QCOMPARE(requests.size(), 0);
        const CliResult r = run(args);
        QCOMPARE(r.status, 0);
        // The real run sends exactly one frame, identical to the one the dry run printed.
        QCOMPARE(requests, QList<QByteArray>{frame});
        QCOMPARE(r.outLines(), rows);
    }

    // Floats follow the user's decimal character.
    void readFloatInTheUsersFormat() {
        sim->device().setFloat(reg::Ratios + 4, 100.25f);
        cli.locale = QStringLiteral("ru_RU.UTF-8");
        const CliResult r = run({"read", "2052", "--float"});
        // Restored before the checks; see the note on cli.
        cli.locale = QStringLiteral("C.UTF-8");
        QCOMPARE(r.status, 0);
        // Under ru_RU the float uses a comma; the hex words stay the same.
        QCOMPARE(r.outLines(), QStringList{"2052  0x42C8 0x8000  100,25"});
    }

    // write: the frame sent is the one --dry-run prints, and the register holds the value.
    void writeRegister_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("number");
        // A float occupies two words; only the first is compared, as 0x4316 for 150.5 (0x43168000)
        // and 0xC2C8 for -100 (0xC2C80000).
        QTest::addColumn<uint>("word"); // the first word the register holds after it
        QTest::newRow("function 6") << QStringList{"write", "518", "2"} << Hex("01 06 02 06 00 02 E9 B2")
                                    << 518 << 2u;
        QTest::newRow("float") << QStringList{"write", "2052", "150.5", "--float"}
                               << Hex("01 10 08 04 00 02 04 43 16 80 00 00 1C") << 2052 << 0x4316u;
        // "--" ends the options, so "-100" is read as the value and not as an option; 520 is a
        // guarded identity register, hence --force.
        QTest::newRow("negative float, forced past the identity")
            << QStringList{"write", "520", "--float", "--force", "--", "-100"}
            << Hex("01 10 02 08 00 02 04 C2 C8 00 00 57 2F") << 520 << 0xC2C8u;
        QTest::newRow("a line register with --force") << QStringList{"write", "540", "0", "--force"}
                                                       << Hex("01 06 02 1C 00 00 49 B4") << 540 << 0u;
    }
    void writeRegister() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, frame);
        QFETCH(int, number);
        QFETCH(uint, word);
        // Here --dry-run comes before the command; in the read test it follows, so both positions
        // are covered.
        const CliResult dry = run(QStringList{"--dry-run"} + args);
        QCOMPARE(dry.status, 0);
        QCOMPARE(dry.out, QString::fromLatin1(frame.toHex(' ').toUpper()) + u'\n');
        QCOMPARE(requests.size(), 0);
        const CliResult r = run(args);
        QCOMPARE(r.status, 0);
        // A successful write prints nothing on stdout; its confirmation, with its trailing space,
        // goes to stderr.
        QCOMPARE(r.out, QString());
        QCOMPARE(r.err, QStringLiteral("Информация записана \n"));
        QCOMPARE(requests, QList<QByteArray>{frame});
        QCOMPARE(uint(sim->device().word(number)), word);
    }

    // A refusal of the device is its message and status 5, as for every command.
    void writeRefused() {
        // -5 is sent as the word 0xFFFB to register 600 (0x0258); the simulator refuses it.
        const CliResult r = run({"write", "600", "--", "-5"});
        QCOMPARE(r.status, 5);
        QCOMPARE(requests, QList<QByteArray>{Hex("01 06 02 58 FF FB 09 D2")});
        // The refusal's text is the whole stderr output, with no prefix.
        QCOMPARE(r.errLines(), QStringList{"Адрес данных указанный в запросе недоступен"});
    }

    // The identity and the RS-485 channels' registers are refused without --force: a usage
    // error, nothing sent, the register and its setting named.
    void writeGuard_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("named");
        QTest::newRow("logical address") << QStringList{"write", "516", "5"} << "register 516 holds the device's identity (\"Логический номер\")";
        QTest::newRow("device number") << QStringList{"write", "520", "1"} << "register 520 holds the device's identity (\"Номер прибора\")";
        // A hex register is accepted: 0x20A is 522.
        QTest::newRow("year") << QStringList{"write", "0x20A", "2020"} << "register 522 holds the device's identity (\"Год выпуска\")";
        QTest::newRow("channel 1 speed") << QStringList{"write", "524", "4"} << "register 524 holds the device's line setting (\"Скорость (Rs485_1)\")";
        QTest::newRow("channel 1 parity") << QStringList{"write", "526", "1"} << "register 526 holds the device's line setting (\"Паритет (Rs485_1)\")";
        QTest::newRow("channel 2 mode") << QStringList{"write", "540", "0"} << "register 540 holds the device's line setting (\"Конфигурация Rs485_2\")";
        QTest::newRow("channel 2 speed") << QStringList{"write", "542", "0"} << "register 542 holds the device's line setting (\"Скорость  (Rs485_2)\")";
        QTest::newRow("channel 2 parity") << QStringList{"write", "544", "2"} << "register 544 holds the device's line setting (\"Паритет (Rs485_2)\")";
        // A float at 514 spans the words at 514 and 516, so it reaches the logical address, and
        // the message names 516, not 514.
        QTest::newRow("a float over the address") << QStringList{"write", "514", "1", "--float"} << "register 516 holds";
        // The guard stops a dry run too, before any frame is printed.
        QTest::newRow("dry run too") << QStringList{"write", "516", "5", "--dry-run"} << "register 516 holds";
    }
    void writeGuard() {
        QFETCH(QStringList, args);
        QFETCH(QString, named);
        const CliResult r = run(args);
        QCOMPARE(r.status, 2);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.startsWith(QStringLiteral("it4416-cli: ") + named), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("--force")), qPrintable(r.err));
        QCOMPARE(requests.size(), 0);
        // The logical address stays at its default of 1 after every guarded write.
        QCOMPARE(sim->device().word(reg::LogicalAddress), uint16_t(1));
    }

    // Wrong arguments of the new commands and options: usage errors, nothing sent.
    void usage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("json and csv") << QStringList{"values", "--json", "--csv"} << "--json and --csv exclude each other";
        QTest::newRow("dialect without csv") << QStringList{"energy", "--csv-dialect", "excel"} << "--csv-dialect is for CSV output: give --csv too";
        QTest::newRow("unknown dialect") << QStringList{"values", "--csv", "--csv-dialect", "tsv"} << "--csv-dialect takes plain or excel, not 'tsv'";
        // profile has no --json, so the option parser rejects it as unknown.
        QTest::newRow("json of profile") << QStringList{"profile", "3min", "--json"} << "Unknown option 'json'.";
        QTest::newRow("no register") << QStringList{"read"} << "read takes a register";
        // Registers run from 0 to 65535; 65536 is one beyond.
        QTest::newRow("register beyond") << QStringList{"read", "65536"} << "no register '65536': 0 to 65535 or 0x0000 to 0xFFFF";
        // 62 floats are 124 words; 63 would be 126.
        QTest::newRow("too many floats") << QStringList{"read", "0", "63", "--float"} << "the count must be 1 to 62, not '63'";
        QTest::newRow("two types") << QStringList{"read", "0", "--float", "--s16"} << "--u16, --s16, --u32 and --float exclude each other";
        QTest::newRow("no value") << QStringList{"write", "518"} << "write takes a register and a value";
        // A value is accepted as unsigned, as negative down to -32768, or as hex.
        QTest::newRow("word beyond") << QStringList{"write", "518", "65536"} << "no register value '65536': 0 to 65535, -32768 to -1 or 0x0000 to 0xFFFF";
        QTest::newRow("no float") << QStringList{"write", "2052", "1e99", "--float"} << "1e99 is beyond a float";
        QTest::newRow("several addresses") << QStringList{"-a", "1,2", "write", "518", "1"} << "write takes one address";
    }
    void usage() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const CliResult r = run(args);
        QCOMPARE(r.status, 2);
        // Only the first stderr line is compared; more lines may follow it.
        QCOMPARE(r.errLines().value(0), QStringLiteral("it4416-cli: ") + message);
        QCOMPARE(requests.size(), 0);
    }

    // The spreadsheet dialect: a byte-order mark before the header, ';' between the fields,
    // the user's decimal character; rows appended to an earlier file get no mark. The plain
    // CSV stays the default.
    void spreadsheetCsv_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("decimal");
        QTest::newRow("ru_RU") << "ru_RU.UTF-8" << ",";
        QTest::newRow("en_US") << "en_US.UTF-8" << ".";
    }
    void spreadsheetCsv() {
        QFETCH(QString, locale);
        QFETCH(QString, decimal);
        QTemporaryDir dir;
        const QString excelFile = dir.filePath(QStringLiteral("values.csv"));
        const QString appendedFile = dir.filePath(QStringLiteral("more.csv"));
        // The bytes as a spreadsheet program gets them: the byte-order mark is no character
        // of the text.
        const auto bytes = [](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<not written>");
        };
        sim->device().setDrift(false);
        // Index 0 gets 220.5, printed with three decimals as 220.500 or 220,500 depending on the
        // locale; index 1 has no information and gives an empty field.
        sim->device().setMeasured(0, 220.5f);
        sim->device().setNoInfo(1, true);
        cli.locale = locale;
        const CliResult plain = run({"values", "--csv"});
        // The trailing arguments send the run's output to the given file, whose bytes are read
        // back below.
        const CliResult excel = cli.run(CliRunner::on(*sim, {"values", "--csv", "--csv-dialect", "excel"}), 30000, {}, excelFile);
        // With --no-header and the "=" form of the option, the file gets only a data row and no
        // byte-order mark.
        const CliResult appended = cli.run(CliRunner::on(*sim, {"values", "--csv", "--csv-dialect=excel", "--no-header"}), 30000, {}, appendedFile);
        const CliResult clock = cli.run(CliRunner::on(*sim, {"-a", "1", "clock", "--csv", "--csv-dialect", "excel"}), 30000, {}, dir.filePath(QStringLiteral("clock.csv")));
        cli.locale = QStringLiteral("C.UTF-8");
        QCOMPARE(plain.status, 0);
        QVERIFY(plain.out.startsWith(MeasuredCsvHeader()));
        // Plain CSV keeps ',' and '.' under every locale, including ru_RU.
        QVERIFY(plain.outLines()[1].split(u',')[1] == QStringLiteral("220.500"));
        QCOMPARE(excel.status, 0);
        const QByteArray excelBytes = bytes(excelFile);
        QVERIFY(excelBytes.startsWith("\xEF\xBB\xBF"));
        // The three BOM bytes are skipped before decoding, so the header compares as text.
        const QStringList lines = QString::fromUtf8(excelBytes.mid(3)).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        // The excel header is the plain one with ';' in place of ','.
        QCOMPARE(lines[0], MeasuredCsvHeader().trimmed().replace(u',', u';'));
        const QStringList fields = lines[1].split(u';');
        QCOMPARE(fields.size(), 1 + kMeasuredValueCount);
        QVERIFY(IsoTime(fields[0]).isValid());
        QCOMPARE(fields[1], QStringLiteral("220") + decimal + QStringLiteral("500"));
        // Empty because index 1 has no information.
        QCOMPARE(fields[2], QString());
        QCOMPARE(appended.status, 0);
        const QByteArray appendedBytes = bytes(appendedFile);
        QVERIFY(!appendedBytes.startsWith("\xEF"));
        // One newline: a single data row and no header.
        QCOMPARE(appendedBytes.count('\n'), 1);
        QCOMPARE(appendedBytes.split(';').size(), 1 + kMeasuredValueCount);
        QCOMPARE(clock.status, 0);
        const QByteArray clockBytes = bytes(dir.filePath(QStringLiteral("clock.csv")));
        QVERIFY(clockBytes.startsWith("\xEF\xBB\xBF"));
        const QStringList clockLines = QString::fromUtf8(clockBytes.mid(3)).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(clockLines.value(0), ClockCsvHeader(true).trimmed().replace(u',', u';'));
        const QStringList clockFields = clockLines.value(1).split(u';');
        // The clock row has four fields, the third being an ISO time.
        QCOMPARE(clockFields.size(), 4);
        QVERIFY(IsoTime(clockFields[2]).isValid());
        // The profile's own file too.
        const QString profileFile = dir.filePath(QStringLiteral("profile.csv"));
        cli.locale = locale;
        const CliResult profile = run({"profile", "3min", "--csv", profileFile, "--csv-dialect", "excel"});
        cli.locale = QStringLiteral("C.UTF-8");
        QCOMPARE(profile.status, 0);
        const QByteArray profileBytes = bytes(profileFile);
        QVERIFY(profileBytes.startsWith("\xEF\xBB\xBF"));
        const QStringList profileLines = QString::fromUtf8(profileBytes.mid(3)).split(u'\n', Qt::SkipEmptyParts);
        // The 3min profile gives a header and twenty records.
        QCOMPARE(profileLines.size(), 1 + 20);
        QCOMPARE(profileLines[0], ProfileCsvHeader().trimmed().replace(u',', u';'));
        const QStringList record = profileLines[1].split(u';');
        QCOMPARE(record.size(), 6);
        // The decimal character is escaped in the expression, so '.' matches only itself; the
        // value must have exactly three decimals.
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9]+\\%1[0-9]{3}$").arg(decimal)).match(record[1]).hasMatch(),
                 qPrintable(record[1]));
    }
};

QTEST_GUILESS_MAIN(CliScriptsTest)
#include "tst_cli_scripts.moc"
