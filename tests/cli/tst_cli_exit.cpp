// it4416-cli's exit statuses and messages when the line fails: no answer, a refusal, a
// wrong CRC, a port that cannot be opened; and Ctrl+C (SIGINT) or SIGTERM ending a poll or
// a profile reading with what was read written whole.
#include "CliRun.h"
#include "device/DeviceErrors.h"
#include "device/MeasuredValues.h"
#include "port/StatusTexts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <csignal>
#include <grp.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

namespace {
enum class LineFault { Silent, Refusal2, Refusal3, BadCrc };
}
Q_DECLARE_METATYPE(LineFault)

class CliExitTest : public QObject {
    Q_OBJECT
    std::unique_ptr<sim::Simulator> sim;
    CliRunner cli;

    // Every row of a CSV text is whole: it ends the line and has the header's fields.
    static void verifyWholeRows(const QString& text, int minRows) {
        QVERIFY(text.endsWith(u'\n'));
        const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() > minRows, qPrintable(text));
        const qsizetype fields = lines[0].count(u',');
        for (const QString& l : lines)
            QCOMPARE(l.count(u','), fields);
    }

    // Starts the program, waits until the simulator has seen `requests` requests, sends
    // `signal`, and returns how the program ended and how long that took.
    CliResult interrupt(const QStringList& args, int requests, int signal, qint64* tookMs) {
        auto p = cli.start(CliRunner::on(*sim, args));
        [&] { QTRY_VERIFY_WITH_TIMEOUT(sim->requestCount() >= requests, 20000); }();
        QElapsedTimer took;
        took.start();
        // Never pid 0: that would be the test's whole process group.
        [&] { QVERIFY(p->processId() > 0); }();
        if (p->processId() > 0) ::kill(pid_t(p->processId()), signal);
        CliResult r = CliRunner::finish(*p, 10000);
        *tookMs = took.elapsed();
        return r;
    }

  private slots:
    void init() {
        sim = StartedSim();
        QVERIFY(sim);
    }
    void cleanup() { sim.reset(); }

    // Each command stops at the first request that fails, with the window's text and the
    // status of that failure.
    void lineFailures_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<LineFault>("fault");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("says");
        const QStringList silent{kStatusNoAnswer};
        const QStringList refused2{*DeviceErrorText(2)};
        QTest::newRow("values, no answer")
            << QStringList{"values"} << LineFault::Silent << 4 << silent;
        QTest::newRow("info, no answer") << QStringList{"info"} << LineFault::Silent << 4 << silent;
        QTest::newRow("clock, no answer")
            << QStringList{"clock"} << LineFault::Silent << 4 << silent;
        QTest::newRow("energy, no answer")
            << QStringList{"energy"} << LineFault::Silent << 4 << silent;
        QTest::newRow("values, refused")
            << QStringList{"values", "--csv"} << LineFault::Refusal2 << 5 << refused2;
        QTest::newRow("info, refused")
            << QStringList{"info"} << LineFault::Refusal2 << 5 << refused2;
        QTest::newRow("clock set, refused")
            << QStringList{"clock", "--set-now"} << LineFault::Refusal3 << 5
            << QStringList{*DeviceErrorText(3)};
        QTest::newRow("energy, refused")
            << QStringList{"energy"} << LineFault::Refusal2 << 5 << refused2;
        QTest::newRow("values, CRC") << QStringList{"values"} << LineFault::BadCrc << 4
                                     << QStringList{kStatusBadCrc, kStatusNoAnswer};
    }
    void lineFailures() {
        QFETCH(QStringList, args);
        QFETCH(LineFault, fault);
        QFETCH(int, status);
        QFETCH(QStringList, says);
        switch (fault) {
        case LineFault::Silent:
            sim->setAnswering(false);
            break;
        case LineFault::Refusal2:
            sim->setPersistentFault(*sim::Fault::parse(QStringLiteral("exc:2")));
            break;
        case LineFault::Refusal3:
            sim->setPersistentFault(*sim::Fault::parse(QStringLiteral("exc:3")));
            break;
        case LineFault::BadCrc:
            sim->setPersistentFault(*sim::Fault::parse(QStringLiteral("crc")));
            break;
        }
        const CliResult r = cli.run(CliRunner::on(*sim, args));
        QCOMPARE(r.status, status);
        QCOMPARE(r.errLines(), says);
        // No result; a CSV has its header only.
        QVERIFY2(r.out.count(u'\n') == (args.contains(QStringLiteral("--csv")) ? 1 : 0),
                 qPrintable(r.out));
        QCOMPARE(sim->requestCount(), 1);
    }

    // A poll of several rounds goes on past a failure and ends with the status of its last
    // round.
    void pollEndsWithItsLastRound_data() {
        QTest::addColumn<int>("failing"); // the request that gets no answer
        QTest::addColumn<int>("status");
        QTest::newRow("first round fails") << 1 << 0;
        QTest::newRow("last round fails") << 3 << 4;
    }
    void pollEndsWithItsLastRound() {
        QFETCH(int, failing);
        QFETCH(int, status);
        sim->failAfterRequests(failing, *sim::Fault::parse(QStringLiteral("drop")));
        const CliResult r = cli.run(CliRunner::on(*sim, {"values", "--count", "3", "--interval", "0", "--csv"}));
        QCOMPARE(r.status, status);
        QCOMPARE(r.out.count(u'\n'), 1 + 2); // the header and the two rounds answered
        QCOMPARE(r.errLines(), QStringList{kStatusNoAnswer});
    }

    // A profile reading that breaks off keeps the records read so far.
    void profileBreaksOff() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.csv"));
        sim->failAfterRequests(2, *sim::Fault::parse(QStringLiteral("drop")));
        const CliResult r = cli.run(CliRunner::on(*sim, {"profile", "3min", "--csv", path}));
        QCOMPARE(r.status, 4);
        QVERIFY(r.errLines().contains(kStatusNoAnswer));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QCOMPARE(text.count(u'\n'), 1 + 10); // the header and the first block
        verifyWholeRows(text, 10);
    }

    // The port's device goes away while an answer is awaited (an adapter pulled out): the
    // message says so. The master's log line is for --verbose or the user's logging rules;
    // a single exchange promises no next request, a poll of several rounds does.
    void deviceGoesAway_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("rules"); // QT_LOGGING_RULES, or none
        QTest::addColumn<bool>("logged");
        QTest::addColumn<bool>("retried");
        QTest::newRow("one-shot") << QStringList{"values"} << QString() << false << false;
        QTest::newRow("--verbose") << QStringList{"--verbose", "values"} << QString() << true << false;
        QTest::newRow("the user's rules")
            << QStringList{"values"} << QStringLiteral("it4416.modbus.warning=true") << true << false;
        QTest::newRow("a poll") << QStringList{"values", "--count", "2", "--interval", "0"} << QString() << false
                                << true;
    }
    void deviceGoesAway() {
        QFETCH(QStringList, args);
        QFETCH(QString, rules);
        QFETCH(bool, logged);
        QFETCH(bool, retried);
        // The port behind a link, as a USB adapter's stable path.
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("ttyUSB0"));
        QVERIFY(QFile::link(sim->devicePath(), link));
        sim->setAnswering(false);
        if (!rules.isEmpty()) cli.environment.insert(QStringLiteral("QT_LOGGING_RULES"), rules);
        auto p = cli.start(QStringList{"-p", link, "-t", "20000"} + args);
        cli.environment.clear();
        QTRY_COMPARE_WITH_TIMEOUT(sim->requestCount(), 1, 10000);
        // Pulled out: its terminal hangs up and its path disappears.
        sim.reset();
        QVERIFY(QFile::remove(link));
        const CliResult r = CliRunner::finish(*p);
        QCOMPARE(r.status, 3);
        QVERIFY2(r.err.contains(QStringLiteral("отключено: связь с ним потеряна.")), qPrintable(r.err));
        QCOMPARE(r.err.contains(QStringLiteral("it4416.modbus: the device of port")), logged);
        QCOMPARE(r.err.contains(QStringLiteral("Порт будет открыт снова при следующем запросе.")), retried);
        QCOMPARE(r.out, QString());
    }

    // A reading that fails before its first record does not replace an earlier file.
    void profileFailsAtOnce() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.csv"));
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier reading\n");
        earlier.close();
        sim->setAnswering(false);
        const CliResult r = cli.run(CliRunner::on(*sim, {"profile", "30min", "--csv", path}));
        QCOMPARE(r.status, 4);
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("an earlier reading\n"));
    }

    // Standard output that takes nothing (a full disk): the command says so with the
    // system's reason and ends with status 1, whatever it was writing.
    void outputFails_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("values --csv") << QStringList{"values", "--count", "3", "--csv"};
        QTest::newRow("values") << QStringList{"values"};
        QTest::newRow("energy --csv") << QStringList{"energy", "--csv"};
        QTest::newRow("energy") << QStringList{"energy"};
        QTest::newRow("info") << QStringList{"info"};
        QTest::newRow("clock") << QStringList{"clock"};
        QTest::newRow("profile --csv -") << QStringList{"profile", "3min", "--csv", "-"};
        QTest::newRow("profile") << QStringList{"profile", "3min"};
        QTest::newRow("scan") << QStringList{"scan", "--quick"};
        QTest::newRow("config read") << QStringList{"config", "read"};
        QTest::newRow("--version") << QStringList{"--version"};
    }
    void outputFails() {
        QFETCH(QStringList, args);
        if (!QFileInfo::exists(QStringLiteral("/dev/full"))) QSKIP("no /dev/full");
        const CliResult r =
            cli.run(CliRunner::on(*sim, args), 30000, {}, QStringLiteral("/dev/full"));
        QCOMPARE(r.status, 1);
        QVERIFY2(
            r.err.contains(QStringLiteral(
                "Не удалось записать результат в стандартный вывод\nNo space left on device\n")),
            qPrintable(r.err));
    }

    // A file on standard output that fills up while a poll writes to it (a size limit plays
    // the full disk): the poll stops at the row that did not fit, the file ends with the
    // last whole row, and the status says that the output was not written.
    void outputFileFillsUp() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("v.csv"));
        const CliResult r = cli.run(
            CliRunner::on(*sim, {"values", "--count", "40", "--interval", "10", "--csv"}), 30000,
            [] {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{1500, 1500};
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(99);
            },
            path);
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(QStringLiteral(
                     "Не удалось записать результат в стандартный вывод\nFile too large")),
                 qPrintable(r.err));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        verifyWholeRows(text, 1);
        QVERIFY2(sim->requestCount() < 40, qPrintable(QString::number(sim->requestCount())));
        QCOMPARE(sim->requestCount(), int(text.count(u'\n')));
    }

    // The profile's file is looked at before the first request: a folder, or a file in a
    // folder that is not there, is refused at once with the reason and status 1.
    void profileFileCheckedFirst_data() {
        QTest::addColumn<QString>("file"); // in the test's folder
        QTest::addColumn<QString>("why");
        QTest::newRow("a folder") << ""
                                  << "Это не обычный файл";
        QTest::newRow("no such folder") << "missing/p.csv"
                                        << "Папка";
    }
    void profileFileCheckedFirst() {
        QFETCH(QString, file);
        QFETCH(QString, why);
        QTemporaryDir dir;
        const QString path = file.isEmpty() ? dir.path() : dir.filePath(file);
        sim->device().setClearingDate(QDateTime::currentDateTime().addDays(-3));
        QElapsedTimer took;
        took.start();
        const CliResult r = cli.run(CliRunner::on(*sim, {"profile", "30min", "--csv", path}));
        QVERIFY(took.elapsed() < 2000);
        QCOMPARE(r.status, 1);
        QCOMPARE(sim->requestCount(), 0);
        QVERIFY2(r.err.contains(path) && r.err.contains(why), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }

    // A file that can no longer be saved when the reading ends (its folder removed while it
    // ran): what was read goes to standard output instead, and the status says so.
    void profileKeepsWhatItRead() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/p.csv");
        sim->device().setClearingDate(QDateTime::currentDateTime().addDays(-1));
        auto p = cli.start(CliRunner::on(*sim, {"profile", "30min", "--csv", path}));
        QTRY_VERIFY_WITH_TIMEOUT(sim->requestCount() >= 3, 20000);
        QVERIFY(QDir(folder).removeRecursively());
        const CliResult r = CliRunner::finish(*p);
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(path) && r.err.contains(QStringLiteral("стандартный вывод")),
                 qPrintable(r.err));
        verifyWholeRows(r.out, 3);
        QVERIFY(
            r.err.contains(QStringLiteral("Прочитано записей: %1").arg(r.out.count(u'\n') - 1)));
    }

    // The port's own message, the port status, within a second, nothing on standard output.
    void portCannotBeOpened_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("says");
        QTest::newRow("no such device")
            << QStringList{"-p", "/nonexistent/ttyUSB9", "values"}
            << "Не удалось открыть порт /nonexistent/ttyUSB9\nУстройство порта "
               "(/nonexistent/ttyUSB9) не найдено.\n";
        QTest::newRow("mapped number")
            << QStringList{"--settings", "@ini", "-p", "COM16", "clock"}
            << "Не удалось открыть порт COM16 (/nonexistent/ttyACM0)\nУстройство порта "
               "(/nonexistent/ttyACM0) не найдено.\n";
        QTest::newRow("no serial port") << QStringList{"-p", "/dev/null", "info"}
                                        << "Не удалось открыть порт /dev/null\nПорт (/dev/null): ";
        QTest::newRow("scan") << QStringList{"-p", "/nonexistent/ttyUSB9", "scan", "--quick"}
                              << "Не удалось открыть порт /nonexistent/ttyUSB9\nУстройство порта "
                                 "(/nonexistent/ttyUSB9) не найдено.\n";
    }
    void portCannotBeOpened() {
        QFETCH(QStringList, args);
        QFETCH(QString, says);
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("4416.ini"));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[Порты]\nCOM16=/nonexistent/ttyACM0\n").toUtf8());
        f.close();
        args.replaceInStrings(QStringLiteral("@ini"), ini);
        QElapsedTimer took;
        took.start();
        const CliResult r = cli.run(args);
        QVERIFY(took.elapsed() < 1000);
        QCOMPARE(r.status, 3);
        QVERIFY2(r.err.startsWith(says), qPrintable(r.err));
        QCOMPARE(r.out, QString());
    }

    // A user who may not use the device is told which group to join, as the window tells it.
    void portAccessDenied() {
        if (::geteuid() != 0)
            QSKIP("needs root, to run the program as a user without rights on the terminal");
        constexpr uid_t kNobody = 65534;
        // The user without rights must reach the program: a build in a private folder (as
        // mktemp -d makes, mode 0700) cannot be started by it at all.
        for (QFileInfo dir(QStringLiteral(IT4416_CLI)); !dir.isRoot(); dir = QFileInfo(dir.absolutePath()))
            if (!(QFileInfo(dir.absolutePath()).permissions() & QFileDevice::ExeOther))
                QSKIP(qPrintable(QStringLiteral("%1 is closed to other users").arg(dir.absolutePath())));
        QVERIFY(::access(qPrintable(sim->devicePath()), R_OK | W_OK) == 0);
        const CliResult r = cli.run(CliRunner::on(*sim, {"values"}), 30000, [] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(99);
        });
        QCOMPARE(r.status, 3);
        QString group = QFileInfo(sim->devicePath()).group();
        if (group.isEmpty() || group == QLatin1String("root")) group = QStringLiteral("dialout");
        QCOMPARE(r.err, QStringLiteral("Нет доступа к порту %1: недостаточно прав.\n"
                                       "В Linux пользователь должен входить в группу %2:\n"
                                       "sudo usermod -aG %2 $USER\n"
                                       "затем выйдите из системы и войдите снова.\n")
                            .arg(sim->devicePath(), group));
        QCOMPARE(sim->requestCount(), 0);
    }

    // Polling until interrupted ends with the interruption: status 0, every row whole.
    void interruptEndlessPoll_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
    }
    void interruptEndlessPoll() {
        QFETCH(int, signal);
        qint64 took = 0;
        const CliResult r =
            interrupt({"values", "--count", "0", "--interval", "10", "--csv"}, 5, signal, &took);
        QCOMPARE(r.status, 0);
        verifyWholeRows(r.out, 3);
        QCOMPARE(r.out.section(u'\n', 0, 0).count(u','), kMeasuredValueCount);
        QCOMPARE(r.err, QString());
    }

    // A stop while an answer is awaited does not wait for the time-out; a poll of a given
    // count that is cut short says so by its status.
    void interruptWhileAwaiting() {
        sim->setAnswering(false);
        qint64 took = 0;
        const CliResult r = interrupt({"-t", "20000", "values", "--count", "5"}, 1, SIGTERM, &took);
        QCOMPARE(r.status, 128 + SIGTERM);
        QVERIFY2(took < 1000, qPrintable(QString::number(took)));
        QCOMPARE(r.out, QString());
    }

    // Ctrl+C during a 30-minute reading: the records read so far are in the file, whole.
    void interruptProfile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p30.csv"));
        sim->device().setClearingDate(QDateTime::currentDateTime().addDays(-30));
        qint64 took = 0;
        const CliResult r = interrupt({"profile", "30min", "--csv", path}, 6, SIGINT, &took);
        QCOMPARE(r.status, 128 + SIGINT);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        verifyWholeRows(text, 4);
        QVERIFY(r.err.contains(QStringLiteral("Прочитано записей: %1").arg(text.count(u'\n') - 1)));
    }
};

QTEST_GUILESS_MAIN(CliExitTest)
#include "tst_cli_exit.moc"
