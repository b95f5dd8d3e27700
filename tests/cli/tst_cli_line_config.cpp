// it4416-cli config over several addresses against the simulator's line: device 2 silent,
// device 3 refusing the pulse output, device 4 already set as the file. One line per
// device, the folder of files, the exit status, the question a write to several devices
// asks, --dry-run, and Ctrl+C ending after the device being written.
#include "CliRun.h"
#include "device/ConfigFile.h"
#include "device/Registers.h"

#include <QtTest>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace {
// The address of each write request (function 6 or 16) among `frames`.
QList<int> writtenAddresses(const QList<QByteArray>& frames) {
    QList<int> addresses;
    // Byte 0 of each frame is the device address and byte 1 the function code; a frame shorter
    // than two bytes is skipped. Each write request adds its address once, so two writes to device
    // 1 and none elsewhere give {1, 1}.
    for (const QByteArray& f : frames)
        if (f.size() > 1 && (uint8_t(f[1]) == 0x06 || uint8_t(f[1]) == 0x10)) addresses << uint8_t(f[0]);
    return addresses;
}
} // namespace

// Runs it4416-cli's config commands against a simulated line of four devices and checks both what
// the program prints and the request frames the simulator actually received.
class TestCliLineConfig : public QObject {
    Q_OBJECT
    CliRunner cli;
    // A fresh simulator for each test, made in init and dropped in cleanup.
    std::unique_ptr<sim::Simulator> sim;
    // One temporary folder for the whole test object, so files from earlier tests stay in it;
    // readsEveryDeviceIntoTheFolder empties its own subfolder first for that reason.
    QTemporaryDir dir;
    // Every request the simulator receives, in order, filled by the connection made in init; tests
    // clear it again after setup steps that send requests of their own.
    QList<QByteArray> frames;

    QString path(const QString& name) const { return dir.filePath(name); }
    // Passes the arguments through CliRunner::on so the program talks to this test's simulator.
    CliResult run(const QStringList& args) { return cli.run(CliRunner::on(*sim, args)); }

    // Device 1's configuration with the brightness and the pulse output changed, saved.
    QString changedFile() {
        // Starting from device 1's own reading makes the file differ from device 1 in just the two
        // values changed below.
        const CliResult read = run({"config", "read", path("one.json")});
        // Each check sits in a lambda because QCOMPARE and QVERIFY return from the enclosing
        // function, which here must return a QString.
        [&] { QCOMPARE(read.status, 0); }();
        QFile f(path("one.json"));
        [&] { QVERIFY(f.open(QIODevice::ReadOnly)); }();
        DeviceConfig c = *ParseConfigJson(f.readAll()).config;
        // Brightness 2 and pulse output 3 are the values init gives device 4, so device 4 already
        // matches this file.
        c.values["brightness"] = 2;
        c.values["pulseOutput"] = 3;
        QFile out(path("file.json"));
        [&] { QVERIFY(out.open(QIODevice::WriteOnly)); }();
        out.write(ConfigJson(c));
        return path("file.json");
    }

private slots:
    void init() {
        QVERIFY(dir.isValid());
        sim = StartedSim();
        QVERIFY(sim);
        // Drift is off on every device so values stay fixed between a read and a later diff or
        // write.
        sim->device().setDrift(false);
        for (uint8_t a : {2, 3, 4}) sim->addDevice(a).setDrift(false);
        // Device 2 drops every request, as a device that never answers.
        sim->setAddressFault(2, *sim::Fault::parse("drop"));
        // Device 3 refuses requests for the pulse output register with code 3, while its other
        // registers can still be written.
        sim->setAddressFault(3, *sim::Fault::parse(QStringLiteral("refuse:%1:3").arg(reg::PulseOutput)));
        sim->deviceAt(4)->setWord(reg::Brightness, 2);
        sim->deviceAt(4)->setWord(reg::PulseOutput, 3);
        // Cleared before connecting, and the connection goes to the new simulator, so frames holds
        // only this test's requests.
        frames.clear();
        connect(sim.get(), &sim::Simulator::requestReceived, this, [this](const QByteArray& f) { frames << f; });
    }
    void cleanup() { sim.reset(); }

    void readsEveryDeviceIntoTheFolder() {
        QDir(path("line")).removeRecursively();
        QVERIFY(QDir().mkpath(path("line")));
        // The trailing slash names a folder; the call at the end of this test passes the same
        // folder without one.
        const CliResult r = run({"-a", "1-4", "config", "read", path("line") + u'/'});
        // Status 6 comes from device 2 not answering while the other three are read.
        QCOMPARE(r.status, 6);
        QCOMPARE(r.outLines().size(), 4);
        QVERIFY2(r.outLines()[0].startsWith(QStringLiteral("Адрес 1: прочитано: ИТ4416/1234 → ")), qPrintable(r.out));
        QCOMPARE(r.outLines()[1], QStringLiteral("Адрес 2: Нет ответа от устройства !"));
        QVERIFY(r.outLines()[2].startsWith(QStringLiteral("Адрес 3: прочитано")));
        const QStringList files = QDir(path("line")).entryList(QDir::Files, QDir::Name);
        // Sorted by name; each file carries the address in three digits and the device number, and
        // silent device 2 gets no file.
        QCOMPARE(files, (QStringList{"it4416-a001-n1234.json", "it4416-a003-n1237.json", "it4416-a004-n1238.json"}));
        QFile f(QDir(path("line")).filePath(files[2]));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const ConfigParse fourth = ParseConfigJson(f.readAll());
        QVERIFY2(fourth.config, qPrintable(fourth.error));
        // Numbers parsed from the JSON come back as doubles, hence 2.0 and 1238.0.
        QCOMPARE(fourth.config->values.value("brightness"), 2.0);
        QCOMPARE(fourth.config->values.value("deviceNumber"), 1238.0);
        QVERIFY(writtenAddresses(frames).isEmpty());

        // Every device answering: status 0.
        sim->setAddressFault(2, sim::Fault{});
        // With every device answering, a read of several addresses ends with 0.
        QCOMPARE(run({"-a", "1,2", "config", "read", path("line")}).status, 0);
    }

    void badUseSendsNothing_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("says");
        QTest::newRow("read to standard output") << QStringList{"-a", "1-3", "config", "read"} << "takes a folder";
        QTest::newRow("read to a file") << QStringList{"-a", "1-3", "config", "read", "FILE"} << "is not one";
        QTest::newRow("identity") << QStringList{"-a", "1,2", "config", "diff", "FILE", "--identity"}
                                  << "--identity is for one device";
        QTest::newRow("yes with read") << QStringList{"-a", "1,2", "config", "read", "DIR", "--yes"}
                                       << "--yes is for config write";
    }
    // Each misuse ends with status 2 and the reason, and frames stays empty, so the arguments were
    // refused before any request went out.
    void badUseSendsNothing() {
        QFETCH(QStringList, args);
        QFETCH(QString, says);
        const QString file = changedFile();
        // changedFile sends reads of its own; clearing here leaves only what the misused command
        // sends.
        frames.clear();
        args.replaceInStrings(QStringLiteral("FILE"), file);
        // FILE and DIR in the rows stand for the changed file and the test's folder.
        args.replaceInStrings(QStringLiteral("DIR"), dir.path());
        const CliResult r = run(args);
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(says), qPrintable(r.err));
        QVERIFY(frames.isEmpty());
    }

    void diffsEveryDevice() {
        const QString file = changedFile();
        const CliResult r = run({"-a", "1-4", "config", "diff", file});
        // Status 6 while device 2 is silent; below, 1 when every device answers but device 1
        // differs, and 0 for device 4, which matches.
        QCOMPARE(r.status, 6);
        QCOMPARE(r.outLines().size(), 4);
        QVERIFY2(r.outLines()[0].startsWith(QStringLiteral("Адрес 1: отличается: 2 (Яркость: ")), qPrintable(r.out));
        QCOMPARE(r.outLines()[1], QStringLiteral("Адрес 2: Нет ответа от устройства !"));
        QCOMPARE(r.outLines()[3], QStringLiteral("Адрес 4: совпадает с файлом"));
        sim->setAddressFault(2, sim::Fault{});
        QCOMPARE(run({"-a", "1,2", "config", "diff", file}).status, 1);
        QCOMPARE(run({"-a", "4", "config", "diff", file}).status, 0);
        QVERIFY(writtenAddresses(frames).isEmpty());
    }

    // Without a terminal and without --yes nothing is written; --dry-run lists and sends
    // nothing either.
    void listsBeforeWriting_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<int>("status");
        QTest::newRow("no --yes") << QString() << 2;
        QTest::newRow("--dry-run") << QStringLiteral("--dry-run") << 6;
    }
    // The plan lists all four addresses in both cases; status 2 is the refusal without --yes, 6
    // the dry run with device 2 silent.
    void listsBeforeWriting() {
        QFETCH(QString, option);
        QFETCH(int, status);
        const QString file = changedFile();
        QStringList args{"-a", "1-4", "config", "write", file};
        if (!option.isEmpty()) args << option;
        // The "y" sent on standard input is not a terminal, so it must not count as an answer.
        const CliResult r = cli.runWithInput(CliRunner::on(*sim, args), "y\n");
        QCOMPARE(r.status, status);
        QVERIFY2(r.outLines().value(0).startsWith(QStringLiteral("Адрес 1: будет записано: 2 (Яркость: ")),
                 qPrintable(r.out));
        QVERIFY(r.outLines().value(2).startsWith(QStringLiteral("Адрес 3: будет записано: 2")));
        QCOMPARE(r.outLines().value(3), QStringLiteral("Адрес 4: записывать нечего"));
        if (option.isEmpty()) QVERIFY2(r.err.contains(QStringLiteral("--yes")), qPrintable(r.err));
        QCOMPARE(r.outLines().size(), 4);
        QVERIFY(writtenAddresses(frames).isEmpty());
        // Device 1's brightness is still its starting 0: nothing was written.
        QCOMPARE(sim->device().word(reg::Brightness), 0);
    }

    // On a terminal the question is asked once, after the list; only a yes writes, and
    // each device is read again before its write.
    void asksOnceOnATerminal_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("writes");
        QTest::newRow("yes") << QByteArray("y\n") << true;
        QTest::newRow("да") << QByteArray("да\n") << true;
        QTest::newRow("no") << QByteArray("n\n") << false;
        QTest::newRow("nothing") << QByteArray("\n") << false;
    }
    void asksOnceOnATerminal() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, writes);
        const QString file = changedFile();
        sim->setAddressFault(2, sim::Fault{});
        // All three devices answer here, so the question counts three devices.
        sim->setAddressFault(3, sim::Fault{});
        // Standard input is a terminal of its own, the answer already typed.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0);
        QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
        const QByteArray terminal = ::ptsname(master);
        // The answer is written into the terminal before the program starts and waits there until
        // the program reads its answer.
        QVERIFY(::write(master, answer.constData(), size_t(answer.size())) == answer.size());
        frames.clear();
        const CliResult r = cli.run(CliRunner::on(*sim, {"-a", "1-3", "config", "write", file}), 30000, [terminal] {
            const int in = ::open(terminal.constData(), O_RDWR | O_NOCTTY);
            // This runs in the child before the program starts: the terminal's other end becomes
            // standard input.
            if (in >= 0) ::dup2(in, STDIN_FILENO);
        });
        ::close(master);
        QCOMPARE(r.err.count(QStringLiteral("Записать в приборы (3)? [y/N]")), 1);
        QCOMPARE(r.status, writes ? 0 : 1);
        if (writes) {
            QVERIFY2(r.out.contains(QStringLiteral("Адрес 3: записано: 2")), qPrintable(r.out));
            // Two write requests per device, in address order, and only after the yes.
            QCOMPARE(writtenAddresses(frames), (QList<int>{1, 1, 2, 2, 3, 3}));
            // The plan's reading and the one before the write: device 1's main block twice
            // before its first write.
            const qsizetype firstWrite = std::find_if(frames.begin(), frames.end(), [](const QByteArray& f) {
                                             return uint8_t(f[1]) == 0x06;
                                         }) - frames.begin();
            // frames.first() is device 1's first read; an identical frame counted twice before the
            // first write means the plan read and the read just before the write.
            const qsizetype readsOfOne = std::count_if(frames.begin(), frames.begin() + firstWrite, [&](const QByteArray& f) {
                return uint8_t(f[0]) == 1 && f == frames.first();
            });
            QCOMPARE(readsOfOne, 2);
        } else {
            QVERIFY2(r.err.contains(QStringLiteral("Запись отменена: ничего не записано.")), qPrintable(r.err));
            QVERIFY(writtenAddresses(frames).isEmpty());
        }
    }

    void writesEachDeviceOnItsOwn() {
        const QString file = changedFile();
        frames.clear();
        const CliResult r = run({"-a", "1-4", "config", "write", file, "--yes"});
        QCOMPARE(r.status, 6);
        const QStringList lines = r.outLines();
        const qsizetype result = lines.indexOf(QStringLiteral("Результат записи:"));
        QVERIFY2(result == 4, qPrintable(r.out));
        QVERIFY(lines.value(5).startsWith(QStringLiteral("Адрес 1: записано: 2 (Яркость: максим. → низкая; ")));
        QCOMPARE(lines.value(6), QStringLiteral("Адрес 2: не записано: не прочитан перед записью (Нет ответа от устройства !)"));
        QCOMPARE(lines.value(7), QStringLiteral("Адрес 3: отказ: Данные в запросе являются недопустимой величиной. "
                                                "Записано: Яркость. Не записано: Импульсный выход."));
        QCOMPARE(lines.value(8), QStringLiteral("Адрес 4: без изменений"));
        QCOMPARE(lines.size(), 9);
        // Device 3 still gets both write requests: one is taken and one refused, while device 2,
        // not read, gets none.
        QCOMPARE(writtenAddresses(frames), (QList<int>{1, 1, 3, 3}));
        QCOMPARE(sim->device().word(reg::Brightness), 2);
        QCOMPARE(sim->device().word(reg::PulseOutput), 3);
        // The refused pulse output does not undo device 3's brightness.
        QCOMPARE(sim->deviceAt(3)->word(reg::Brightness), 2);

        // Once every device answers and takes it, the status is 0.
        sim->setAddressFault(2, sim::Fault{});
        sim->setAddressFault(3, sim::Fault{});
        // Device 1 already holds the file's values, so this run reports it unchanged and writes
        // device 2.
        const CliResult again = run({"-a", "1-4", "config", "write", file, "--yes"});
        QCOMPARE(again.status, 0);
        QVERIFY(again.out.contains(QStringLiteral("Адрес 2: записано: 2")));
        QVERIFY(again.out.contains(QStringLiteral("Адрес 1: без изменений")));
    }

    // Ctrl+C during the first device's write: that device is written and read back to its
    // end, the others are not touched, and the program says which were done.
    void interruptEndsAfterTheDeviceBeingWritten() {
        const QString file = changedFile();
        sim->setAddressFault(2, sim::Fault{});
        sim->setAddressFault(3, sim::Fault{});
        // Wire timing slows each exchange so the signal arrives while device 1's write is still
        // under way.
        sim->setWireTiming(true);
        frames.clear();
        auto p = cli.start(CliRunner::on(*sim, {"-a", "1-3", "config", "write", file, "--yes"}));
        bool sent = false;
        // The connection's context is the process object, so it ends when that object goes; sent
        // and the pid check make the signal go once and never to pid 0.
        connect(sim.get(), &sim::Simulator::requestReceived, p.get(), [&](const QByteArray& f) {
            // The first write: the plan has been listed and device 1's write is under way.
            if (sent || uint8_t(f[1]) != 0x06 || p->processId() <= 0) return;
            sent = true;
            ::kill(pid_t(p->processId()), SIGINT);
        });
        const CliResult r = CliRunner::finish(*p, 30000);
        QVERIFY(sent);
        // Ended by SIGINT, the status is 128 plus the signal number.
        QCOMPARE(r.status, 128 + SIGINT);
        QVERIFY2(r.out.contains(QStringLiteral("Адрес 1: записано: 2")), qPrintable(r.out + r.err));
        QVERIFY(!r.out.contains(QStringLiteral("Адрес 2: записано")));
        QVERIFY2(r.err.contains(QStringLiteral("Сделано: адреса 1. Не выполнено: адреса 2, 3.")), qPrintable(r.err));
        // Only device 1's two write requests went out; devices 2 and 3 were never written.
        QCOMPARE(writtenAddresses(frames), (QList<int>{1, 1}));
        QCOMPARE(sim->device().word(reg::PulseOutput), 3);
        QVERIFY(sim->deviceAt(2)->word(reg::Brightness) != 2);
        // Device 1 was read back after its write: the last frames are reads of address 1.
        QCOMPARE(uint8_t(frames.last()[0]), 1);
        QCOMPARE(uint8_t(frames.last()[1]), 0x03);
    }
};

QTEST_GUILESS_MAIN(TestCliLineConfig)
#include "tst_cli_line_config.moc"
