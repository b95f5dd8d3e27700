// it4416-cli's command line: wrong input is a usage error that names the fault and sends
// nothing; --help and --version; the port, speed and parity from the settings file as the
// window takes them.
#include "CliRun.h"

#include <QDir>
#include <QFile>
#include <QtTest>

// Each slot runs it4416-cli once against a fresh simulator and checks exit status, output and how
// many requests reached the simulator.
class CliUsageTest : public QObject {
    Q_OBJECT
    std::unique_ptr<sim::Simulator> sim;
    CliRunner cli;

  private slots:
    void init() {
        sim = StartedSim();
        QVERIFY(sim);
    }
    // Dropping the simulator after each slot resets its request count and required speed.
    void cleanup() { sim.reset(); }

    void usageErrors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("says");
        QTest::newRow("no command") << QStringList{} << "no command";
        QTest::newRow("unknown command") << QStringList{"reed"} << "unknown command 'reed'";
        QTest::newRow("unknown option")
            << QStringList{"values", "--loud"} << "Unknown option 'loud'";
        QTest::newRow("another command's option")
            << QStringList{"clock", "--count", "2"} << "Unknown option 'count'";
        QTest::newRow("option without its value")
            << QStringList{"values", "--count"} << "Missing value after '--count'";
        QTest::newRow("speed not in the list")
            << QStringList{"-b", "14400", "values"} << "no speed '14400'";
        QTest::newRow("speed no number")
            << QStringList{"--speed=fast", "values"} << "no speed 'fast'";
        QTest::newRow("parity") << QStringList{"-P", "mark", "values"} << "no parity 'mark'";
        QTest::newRow("address 0")
            << QStringList{"-a", "0", "values"} << "an address must be 1 to 247, not '0'";
        // The valid first address does not mask the invalid second one.
        QTest::newRow("address 248") << QStringList{"-a", "1,248", "values"} << "not '248'";
        QTest::newRow("address empty in a list") << QStringList{"-a", "1,,2", "values"} << "not ''";
        QTest::newRow("reversed range") << QStringList{"-a", "5-2", "values"} << "first address 5 is above the last 2";
        // Two dashes are rejected as a range instead of being read as a range and a number.
        QTest::newRow("two dashes") << QStringList{"-a", "1-2-3", "values"} << "no address range '1-2-3'";
        QTest::newRow("several addresses for one device")
            << QStringList{"-a", "1,2", "info"} << "info takes one address";
        QTest::newRow("port number 17")
            << QStringList{"-p", "COM17", "values"} << "port number must be 1 to 16";
        QTest::newRow("time-out 0") << QStringList{"-t", "0", "values"} << "time-out must be 1 to";
        QTest::newRow("negative count")
            << QStringList{"values", "--count", "-1"} << "--count must be 0 to";
        // The date does not exist, so the time is rejected although its format is right.
        QTest::newRow("clock time") << QStringList{"clock", "--set", "2024-02-30 10:00:00"}
                                    << "no time '2024-02-30 10:00:00'";
        QTest::newRow("clock set twice")
            << QStringList{"clock", "--set-now", "--set", "2024-01-01 00:00:00"}
            << "exclude each other";
        QTest::newRow("profile without its kind")
            << QStringList{"profile"} << "profile takes 3min or 30min";
        QTest::newRow("profile kind")
            << QStringList{"profile", "15min"} << "profile takes 3min or 30min";
        QTest::newRow("argument of values")
            << QStringList{"values", "now"} << "values takes no argument 'now'";
        QTest::newRow("scan with -a") << QStringList{"-a", "3", "scan"} << "-a does not apply";
        QTest::newRow("scan range backwards")
            << QStringList{"scan", "--addresses", "9-3"} << "first address 9 is above the last 3";
        QTest::newRow("scan speeds")
            << QStringList{"scan", "--speeds", "9600,115200"} << "no speed '115200'";
        QTest::newRow("no header without CSV")
            << QStringList{"values", "--no-header"} << "--no-header is for CSV output";
        QTest::newRow("profile, no header without CSV")
            << QStringList{"profile", "3min", "--no-header"} << "--no-header is for CSV output";
        // info rejects the option as unknown rather than with the CSV message the other commands
        // give.
        QTest::newRow("no header for info") << QStringList{"info", "--no-header"} << "Unknown option 'no-header'";
        QTest::newRow("quick with a range")
            << QStringList{"scan", "--quick", "--addresses", "1-3"} << "no --addresses";
    }
    void usageErrors() {
        QFETCH(QStringList, args);
        QFETCH(QString, says);
        const CliResult r = cli.run(CliRunner::on(*sim, args));
        QCOMPARE(r.status, 2);
        // Each message must name the fault, be followed by the usage text, leave standard output
        // empty and send nothing to the simulator.
        QVERIFY2(r.err.contains(says), qPrintable(r.err));
        QVERIFY(r.err.contains(QStringLiteral("Usage: it4416-cli")));
        QCOMPARE(r.out, QString());
        // A request count of 0 proves the arguments are checked before the port is used.
        QCOMPARE(sim->requestCount(), 0);
    }

    // Short and long forms, values glued on or apart, options after the command.
    void optionForms_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("long with =")
            << QStringList{"--address=1", "values", "--count=2", "--interval=0"};
        QTest::newRow("short glued")
            << QStringList{"-a1", "values", "--count", "2", "--interval", "0"};
        QTest::newRow("after the command")
            << QStringList{"values", "-a", "1", "--count", "2", "-b", "9600", "--interval", "0"};
    }
    void optionForms() {
        QFETCH(QStringList, args);
        const CliResult r = cli.run(CliRunner::on(*sim, args));
        QCOMPARE(r.status, 0);
        // --count 2 with --interval 0 makes exactly two requests, so each form must be read the
        // same way.
        QCOMPARE(sim->requestCount(), 2);
    }

    void helpAndVersion() {
        const CliResult help = cli.run({QStringLiteral("--help")});
        QCOMPARE(help.status, 0);
        QCOMPARE(help.err, QString());
        for (const char* o :
             {"--port", "--speed", "--parity", "--address", "--timeout", "--settings", "--help",
              "--version", "--count", "--interval", "--csv", "--set-now", "--set ", "--addresses",
              "--speeds", "--parities", "--quick", "--verbose", "--no-header"})
            QVERIFY2(help.out.contains(QLatin1String(o)), o);
        for (const char* c :
             {"values", "info", "clock", "energy", "profile 3min|30min", "scan", "Exit status"})
            QVERIFY2(help.out.contains(QLatin1String(c)), c);
        const CliResult version = cli.run({QStringLiteral("--version")});
        QCOMPARE(version.status, 0);
        // The version line must match exactly, ending newline included.
        QCOMPARE(version.out, QStringLiteral("it4416-cli " IT4416_VERSION_TEXT "\n"));
        QCOMPARE(sim->requestCount(), 0);
    }

    // Without -p, -b and -P the port, its device and the speed come from the settings file,
    // the user's or another one.
    void lineFromSettingsFile_data() {
        QTest::addColumn<bool>("ownFile");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("runs");
        QTest::newRow("the user's 4416.ini") << false << 19200 << 19200;
        QTest::newRow("--settings") << true << 19200 << 19200;
        // A speed the window's selectors cannot show is taken as 9600, as the window does.
        QTest::newRow("a speed not in the list") << true << 14400 << 9600;
    }
    void lineFromSettingsFile() {
        QFETCH(bool, ownFile);
        QFETCH(int, stored);
        QFETCH(int, runs);
        QTemporaryDir other;
        // Without ownFile the file goes where the program looks for the user's settings; with it,
        // into a directory named by --settings.
        const QString dir = ownFile ? other.path() : cli.configDir() + QStringLiteral("/it4416");
        QVERIFY(QDir().mkpath(dir));
        const QString path = dir + QStringLiteral("/4416.ini");
        QFile ini(path);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // Port 3 is mapped in the file to the simulator's device, and the stored speed and parity
        // come from the same file.
        ini.write(
            QStringLiteral("[Соединение]\nПорт=3\nСкорость=%1\nПаритет=0\n[Порты]\nCOM3=%2\n")
                .arg(stored)
                .arg(sim->devicePath())
                .toUtf8());
        ini.close();
        // The simulator answers only at this speed, so status 0 proves the speed the program
        // chose.
        sim->setRequiredSpeed(runs);
        const QStringList settings =
            ownFile ? QStringList{QStringLiteral("--settings=") + path} : QStringList{};
        const CliResult r =
            cli.run(settings + QStringList{QStringLiteral("-t"), QStringLiteral("300"),
                                           QStringLiteral("values")});
        QCOMPARE(r.status, 0);
        // A status of 0 alone is not enough: the full values output, 29 lines, must be printed.
        QCOMPARE(r.outLines().size(), 29);
        // A port named by its number goes through the same map; the speed option wins.
        sim->setRequiredSpeed(38400);
        const CliResult mapped =
            cli.run(settings + QStringList{QStringLiteral("-pCOM3"), QStringLiteral("-b"),
                                           QStringLiteral("38400"), QStringLiteral("-t"),
                                           QStringLiteral("300"), QStringLiteral("values")});
        QCOMPARE(mapped.status, 0);
    }
};

QTEST_GUILESS_MAIN(CliUsageTest)
#include "tst_cli_usage.moc"
