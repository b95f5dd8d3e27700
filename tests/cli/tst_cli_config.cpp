// it4416-cli config against the simulator: the file read, compared and written back, the
// identity kept, the line followed, and files with faults that send nothing.
#include "CliRun.h"
#include "TcpGateway.h"
#include "device/Registers.h"

#include <QtTest>

namespace {
// The function codes of the requests the simulator received.
QList<int> functions(const QList<QByteArray>& frames) {
    QList<int> f;
    // The function code is taken from the second byte of each frame. The cast to uint8_t keeps
    // codes above 0x7F from turning negative through QByteArray's signed char.
    for (const QByteArray& frame : frames) f << uint8_t(frame[1]);
    return f;
}
// True if any request used 0x06 or 0x10, the two codes this file counts as writes. Requests with
// other codes, such as reads, never make it true.
bool anyWrite(const QList<QByteArray>& frames) {
    const QList<int> f = functions(frames);
    return f.contains(0x06) || f.contains(0x10);
}
} // namespace

class TestCliConfig : public QObject {
    Q_OBJECT
    CliRunner cli;
    // Replaced in each init and dropped in cleanup, so no device state or signal connection
    // carries over from one test to the next.
    std::unique_ptr<sim::Simulator> sim;
    // One temporary directory serves the whole test object, so a.json is overwritten by each
    // test's own read before it is used.
    QTemporaryDir dir;
    // Filled by the requestReceived connection made in init. Tests clear it just before the run
    // whose traffic they inspect.
    QList<QByteArray> frames;

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Points the command at the current simulator, so init must have run first.
    CliResult run(const QStringList& args) { return cli.run(CliRunner::on(*sim, args)); }
    // Writes raw bytes, not going through the tool, so tests can hand it JSON the tool itself
    // would never produce.
    void saveFile(const char* name, const QByteArray& text) {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

private slots:
    // Runs before each test: starts a fresh simulator with drift off, so a file read earlier still
    // matches the device later and the status-0 diffs hold. It then records every request the
    // simulator receives into frames, in the order they arrive.
    void init() {
        sim = StartedSim();
        QVERIFY(sim);
        sim->device().setDrift(false);
        frames.clear();
        connect(sim.get(), &sim::Simulator::requestReceived, this, [this](const QByteArray& f) { frames << f; });
    }
    // Destroying the simulator also ends the connection that feeds frames.
    void cleanup() { sim.reset(); }

    void readChangeWriteBackCompareClean() {
        const CliResult read = run({"config", "read", path("a.json")});
        QCOMPARE(read.status, 0);
        // Reading the configuration must send no write requests.
        QVERIFY(!anyWrite(frames));
        const CliResult toOut = run({"config", "read"});
        QCOMPARE(toOut.status, 0);
        QVERIFY(toOut.out.contains(R"("format": "it4416-configuration")"));
        QVERIFY(toOut.out.contains(R"("pulseOutput": {"text":"Выключен","value":0})"));

        // Status 0 means the file and the device agree. The file was read from this same device a
        // moment ago.
        QCOMPARE(run({"config", "diff", path("a.json")}).status, 0);
        // The device is changed behind the tool's back.
        sim->device().setWord(reg::Brightness, 2);
        sim->device().setWord(reg::PulseOutput, 4);
        // Ratio values are stored scaled by 1.3, so 130.0 reads as 100 A. The 6.5 checked later is
        // 5 A.
        sim->device().setFloat(reg::Ratios + 8, 130.0f); // current primary 100 A
        const CliResult diff = run({"config", "diff", path("a.json")});
        // Status 1 means differences were found. Each changed row starts with '*' and shows the
        // device's value before the file's.
        QCOMPARE(diff.status, 1);
        QVERIFY2(diff.out.contains(QRegularExpression(R"(\* +Яркость +низкая +максим\.)")), qPrintable(diff.out));
        QVERIFY(diff.out.contains(QRegularExpression(R"(\* +Ток первичный +100 А +5 А)")));
        // Unchanged rows are still listed, without a mark; the year is 2008 on both sides.
        QVERIFY(diff.out.contains(QRegularExpression(R"(\n +Год выпуска +2008 +2008)")));

        frames.clear();
        const CliResult write = run({"config", "write", path("a.json")});
        QCOMPARE(write.status, 0);
        // In the order they are sent: the plain settings, then the ratios' save.
        QCOMPARE(write.outLines(), (QStringList{"Яркость: низкая → максим.",
                                                "Импульсный выход: Реактивная энергия - → Выключен",
                                                "Ток первичный: 100 А → 5 А", "Записано и проверено: 3"}));
        QCOMPARE(sim->device().word(reg::Brightness), 0);
        QCOMPARE(sim->device().readFloat(reg::Ratios + 8), 6.5f);
        // After the write the device matches the file again.
        QCOMPARE(run({"config", "diff", path("a.json")}).status, 0);
        // Back on the device it came from, the file sends nothing.
        frames.clear();
        // The file now equals the device, so this run may read but must not write.
        const CliResult again = run({"config", "write", path("a.json")});
        QCOMPARE(again.status, 0);
        QVERIFY(!anyWrite(frames));
    }

    void dryRunSendsNothing() {
        QCOMPARE(run({"config", "read", path("a.json")}).status, 0);
        sim->device().setWord(reg::Brightness, 1);
        frames.clear();
        // Dry run prints the same change lines as a real write, but the device keeps brightness 1
        // and no write request appears.
        const CliResult dry = run({"config", "write", "--dry-run", path("a.json")});
        QCOMPARE(dry.status, 0);
        QCOMPARE(dry.outLines(), QStringList{"Яркость: средняя → максим."});
        QVERIFY(!anyWrite(frames));
        QCOMPARE(sim->device().word(reg::Brightness), 1);
    }

    // The changes are printed in the order they go out, with --dry-run as without: the
    // line's speed and the address last, after the plain settings and the ratios' save.
    void changesPrintedInTheOrderSent() {
        const CliResult read = run({"config", "read"});
        QCOMPARE(read.status, 0);
        QByteArray json = read.out.toUtf8();
        // Fails the test if the expected fragment is missing, so a change in the read format
        // cannot leave json silently unedited.
        const auto change = [&json](const QByteArray& from, const QByteArray& to) {
            QVERIFY2(json.contains(from), from.constData());
            json.replace(from, to);
        };
        change(R"("logicalAddress": {"value":1})", R"("logicalAddress": {"value":3})");
        change(R"("channel1Speed": {"unit":"бит/с","value":9600})", R"("channel1Speed": {"unit":"бит/с","value":19200})");
        change(R"("deviceNumber": {"value":1234})", R"("deviceNumber": {"value":4321})");
        change(R"("brightness": {"text":"максим.","value":0})", R"("brightness": {"text":"низкая","value":2})");
        change(R"("currentPrimary": {"unit":"А","value":5})", R"("currentPrimary": {"unit":"А","value":50})");
        change(R"("pulseOutput": {"text":"Выключен","value":0})", R"("pulseOutput": {"text":"Активная энергия +","value":1})");
        saveFile("c.json", json);
        // The sending order: identity, plain settings, the ratio, then the line speed and the
        // address last.
        const QStringList order{"Номер прибора", "Яркость", "Импульсный выход", "Ток первичный",
                                "Скорость (Rs485_1)", "Логический номер"};
        // Keeps only the change lines (those with an arrow) and cuts each at the first ": " to get
        // its caption.
        const auto captions = [](const QStringList& lines) {
            QStringList c;
            for (const QString& l : lines)
                if (l.contains(u'→')) c << l.section(QStringLiteral(": "), 0, 0);
            return c;
        };
        frames.clear();
        // --identity is needed here because the device number is only sent when asked for;
        // identityStaysUnlessAsked checks that.
        const CliResult dry = run({"config", "write", "--identity", "--dry-run", path("c.json")});
        QCOMPARE(dry.status, 0);
        QCOMPARE(captions(dry.outLines()), order);
        QVERIFY(!anyWrite(frames));
        const CliResult write = run({"config", "write", "--identity", path("c.json")});
        QVERIFY2(write.status == 0, qPrintable(write.err));
        QCOMPARE(captions(write.outLines()), order);
        // What went out, in order: each changed setting's first write.
        const QMap<int, QString> changed{{reg::DeviceNumber, "Номер прибора"}, {reg::Brightness, "Яркость"},
                                         {reg::PulseOutput, "Импульсный выход"}, {reg::Ratios + 8, "Ток первичный"},
                                         {reg::Channel1Speed, "Скорость (Rs485_1)"},
                                         {reg::LogicalAddress, "Логический номер"}};
        QStringList sent;
        // Only the first write to each changed register counts, so later requests to the same
        // register do not add a second entry.
        for (const QByteArray& f : frames) {
            // The register address is read big-endian from bytes 2 and 3 of the frame.
            const int reg = uint8_t(f[2]) << 8 | uint8_t(f[3]);
            if ((uint8_t(f[1]) == 0x06 || uint8_t(f[1]) == 0x10) && changed.contains(reg) &&
                !sent.contains(changed[reg]))
                sent << changed[reg];
        }
        QCOMPARE(sent, order);
    }

    // "-" for the file: standard input, as "config read -" writes standard output.
    void fileFromStandardInput() {
        const CliResult read = run({"config", "read", "-"});
        QCOMPARE(read.status, 0);
        const QByteArray same = read.out.toUtf8();
        // runWithInput feeds the bytes printed by "read -" back on standard input, so an unchanged
        // round trip diffs clean.
        QCOMPARE(cli.runWithInput(CliRunner::on(*sim, {"config", "diff", "-"}), same).status, 0);
        QByteArray other = same;
        other.replace(R"("brightness": {"text":"максим.","value":0})", R"("brightness": {"text":"средняя","value":1})");
        const CliResult diff = cli.runWithInput(CliRunner::on(*sim, {"config", "diff", "-"}), other);
        QCOMPARE(diff.status, 1);
        QVERIFY(diff.out.contains(QRegularExpression(R"(\* +Яркость +максим\. +средняя)")));
        const CliResult write = cli.runWithInput(CliRunner::on(*sim, {"config", "write", "-"}), other);
        QCOMPARE(write.status, 0);
        QCOMPARE(write.outLines(), (QStringList{"Яркость: максим. → средняя", "Записано и проверено: 1"}));
        QCOMPARE(sim->device().word(reg::Brightness), 1);
        // A fault on standard input is named as such, and nothing is sent.
        frames.clear();
        // A lone "{" is not valid JSON. The error names standard input instead of a path, gives
        // status 2, and not even a read request is sent.
        const CliResult bad = cli.runWithInput(CliRunner::on(*sim, {"config", "write", "-"}), "{");
        QCOMPARE(bad.status, 2);
        QVERIFY2(bad.err.startsWith("Стандартный ввод: файл не является JSON"), qPrintable(bad.err));
        QVERIFY(frames.isEmpty());
    }

    void identityStaysUnlessAsked() {
        QCOMPARE(run({"config", "read", path("a.json")}).status, 0);
        // Another device: its own number, year and address, and another brightness.
        sim->device().setWord(reg::DeviceNumber, 555);
        sim->device().setWord(reg::Year, 2019);
        sim->device().setWord(reg::Brightness, 1);
        const CliResult diff = run({"config", "diff", path("a.json")});
        QCOMPARE(diff.status, 1);
        // '~' marks an identity setting that differs. It stays on the device unless --identity is
        // given, as the next checks show.
        QVERIFY(diff.out.contains(QRegularExpression(R"(~ +Номер прибора +555 +1234)")));
        QCOMPARE(run({"config", "write", path("a.json")}).status, 0);
        QCOMPARE(sim->device().word(reg::DeviceNumber), 555);
        QCOMPARE(sim->device().word(reg::Year), 2019);
        QCOMPARE(sim->device().word(reg::Brightness), 0);
        QCOMPARE(run({"config", "diff", path("a.json")}).status, 0);
        QCOMPARE(run({"config", "diff", "--identity", path("a.json")}).status, 1);
        QCOMPARE(run({"config", "write", "--identity", path("a.json")}).status, 0);
        QCOMPARE(sim->device().word(reg::DeviceNumber), 1234);
        QCOMPARE(sim->device().word(reg::Year), 2008);
    }

    void lineSettingsLastAndFollowed() {
        const CliResult read = run({"config", "read"});
        QCOMPARE(read.status, 0);
        QByteArray json = read.out.toUtf8();
        json.replace(R"("logicalAddress": {"value":1})", R"("logicalAddress": {"value":4})");
        json.replace(R"("channel1Speed": {"unit":"бит/с","value":9600})", R"("channel1Speed": {"unit":"бит/с","value":19200})");
        json.replace(R"("brightness": {"text":"максим.","value":0})", R"("brightness": {"text":"низкая","value":2})");
        saveFile("b.json", json);
        frames.clear();
        // The file changes the logical address to 4 and the speed to 19200 along with the
        // brightness, so after the address is sent the tool has to follow the device to its new
        // place.
        const CliResult write = run({"config", "write", "--identity", path("b.json")});
        QVERIFY2(write.status == 0, qPrintable(write.err));
        // The writes in order: brightness, the speed, the address; then the read-back at the new place.
        QList<int> written;
        for (const QByteArray& f : frames)
            if (uint8_t(f[1]) == 0x06) written << (uint8_t(f[2]) << 8 | uint8_t(f[3]));
        QCOMPARE(written, (QList<int>{reg::Brightness, reg::Channel1Speed, reg::LogicalAddress}));
        QCOMPARE(sim->device().address(), 4);
        // writtenSpeed shows the device was reached at 19200 after the change, and the stderr
        // message gives the -a/-b/-P options to reach it next time.
        QCOMPARE(sim->device().writtenSpeed(), 19200); // and the read-back reached it there
        QVERIFY2(write.err.contains("Прибор теперь на линии: адрес 4, 19200 бит/с, паритет отключен (-a 4 -b 19200 -P none)"),
                 qPrintable(write.err));
        // The last frame went out to address 4, so the read-back used the new address.
        QCOMPARE(uint8_t(frames.last()[0]), 4);
    }

    void faultyFilesSendNothing_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("not JSON") << QByteArray("{") << "не является JSON";
        QTest::newRow("format") << QByteArray(R"({"format": "x", "version": 1, "settings": {}})") << "формат \"x\"";
        QTest::newRow("unknown") << QByteArray(R"({"format": "it4416-configuration", "version": 1, "settings": {"speed": {"value": 1}}})")
                                 << "неизвестный параметр \"speed\"";
        QTest::newRow("range") << QByteArray(R"({"format": "it4416-configuration", "version": 1, "settings": {"year": {"value": 1800}}})")
                               << "\"year\" (Год выпуска): значение 1800 вне диапазона";
        QTest::newRow("list") << QByteArray(R"({"format": "it4416-configuration", "version": 1, "settings": {"brightness": {"value": 3}}})")
                              << "\"brightness\" (Яркость): значения 3 нет в списке";
        QTest::newRow("key twice")
            << QByteArray("{\"format\": \"it4416-configuration\", \"version\": 1, \"settings\": {\n"
                          "\"brightness\": {\"value\": 1},\n\"brightness\": {\"value\": 2}}}")
            << "ключ \"settings.brightness\" задан дважды (строки 2 и 3)";
        QTest::newRow("unknown top-level key")
            << QByteArray(R"({"format": "it4416-configuration", "version": 1, "settings": {}, "pulseOutput": {"value": 1}})")
            << "неизвестный ключ \"pulseOutput\"";
    }
    // Both diff and write must reject each file with status 2, with the message and the file's
    // path. A missing file also gives status 2. frames staying empty means no request of any kind
    // went out, not even a read.
    void faultyFilesSendNothing() {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        saveFile("bad.json", text);
        for (const char* action : {"diff", "write"}) {
            const CliResult r = run({"config", action, path("bad.json")});
            QCOMPARE(r.status, 2);
            QVERIFY2(r.err.contains(message), qPrintable(r.err));
            QVERIFY(r.err.contains(path("bad.json")));
        }
        const CliResult missing = run({"config", "write", path("none.json")});
        QCOMPARE(missing.status, 2);
        QVERIFY(frames.isEmpty());
    }

    void writeBrokenOffSaysWhatWasWritten() {
        QCOMPARE(run({"config", "read", path("a.json")}).status, 0);
        sim->device().setWord(reg::Brightness, 1);
        sim->device().setWord(reg::PulseOutput, 2);
        // The six reads of the configuration, the brightness, then the pulse output refused.
        sim->failAfterRequests(8, *sim::Fault::parse("exc:4"));
        const CliResult r = run({"config", "write", path("a.json")});
        QCOMPARE(r.status, 5);
        QVERIFY2(r.err.contains("Записано: Яркость. Не записано: Импульсный выход."), qPrintable(r.err));
    }

    void writeRefusedAtOnceSaysNothingWasWritten() {
        QCOMPARE(run({"config", "read", path("a.json")}).status, 0);
        sim->device().setWord(reg::Brightness, 1);
        // The six reads of the configuration, then the brightness refused.
        sim->failAfterRequests(7, *sim::Fault::parse("exc:4"));
        const CliResult r = run({"config", "write", path("a.json")});
        QCOMPARE(r.status, 5);
        QVERIFY2(r.err.contains("Не записано: Яркость."), qPrintable(r.err));
        // With nothing written, no empty "written" list may be printed.
        QVERIFY2(!r.err.contains("Записано: ."), qPrintable(r.err));
    }

    void stoppedInTheRatioSaveSaysWhatWasWritten() {
        QCOMPARE(run({"config", "read", path("a.json")}).status, 0);
        sim->device().setWord(reg::Scheme, 1);
        // 6000 * 1.3 is the stored form of a primary of 6000, different from the file's value, so
        // the ratios have to be written after the scheme.
        sim->device().setFloat(reg::Ratios, 6000 * 1.3f);
        auto p = cli.start(CliRunner::on(*sim, {"config", "write", path("a.json")}));
        // SIGTERM in the pause of a second before the first ratio, once the scheme is answered.
        connect(sim.get(), &sim::Simulator::answerSent, p.get(), [&p](const QByteArray& f) {
            if (uint8_t(f[1]) == 0x06 && (uint8_t(f[2]) << 8 | uint8_t(f[3])) == reg::Scheme)
                QTimer::singleShot(300, p.get(), [&p] { p->terminate(); });
        });
        const CliResult r = CliRunner::finish(*p);
        // 143 is 128 plus SIGTERM's signal number 15. The message lists the scheme as written but
        // not saved, and the voltage and the save as not written.
        QCOMPARE(r.status, 143);
        QVERIFY2(r.err.contains("Запись прервана. Записано: Схема подключения (без сохранения). Не записано: "
                                "Напряжение первичное, сохранение схемы и коэффициентов."),
                 qPrintable(r.err));
    }

    void unusualDeviceValuesAndMissingSettings() {
        // A row code outside the list is said and left out of the file, which still opens.
        sim->device().setWord(reg::DisplayRows, 0xFF);
        const CliResult read = run({"config", "read", path("a.json")});
        QCOMPARE(read.status, 0);
        QVERIFY2(read.err.contains("Не сохранено в файл: Строка 1: значения -1 нет в списке"), qPrintable(read.err));
        QCOMPARE(run({"config", "diff", path("a.json")}).status, 0);
        // A device without the second channel: its settings in the file are named, not sent.
        sim->device().setVersion(199);
        const CliResult diff = run({"config", "diff", path("a.json")});
        QCOMPARE(diff.status, 0);
        QVERIFY(diff.out.contains("Нет у прибора (не записываются): Конфигурация Rs485_2, Скорость  (Rs485_2), "
                                  "Паритет (Rs485_2)"));
    }

    void throughAGatewayTheLineStays() {
        sim::TcpGateway gateway;
        QString error;
        // Port 0 lets the system pick a free port, which url() then reports for the -p option.
        QVERIFY2(gateway.start(sim->devicePath(), 0, QHostAddress::LocalHost, &error), qPrintable(error));
        const QStringList tcp{"-p", gateway.url(), "-t", "500"};
        QCOMPARE(cli.run(tcp + QStringList{"config", "read", path("a.json")}).status, 0);
        sim->device().setWord(reg::Channel1Speed, 19200);
        sim->device().setWord(reg::Brightness, 1);
        frames.clear();
        const CliResult r = cli.run(tcp + QStringList{"config", "write", path("a.json")});
        // Through the gateway the line speed is named as not written, and only the brightness
        // write goes out.
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.contains("Через шлюз не записываются (скорость и паритет линии задаются в шлюзе): "
                                "Скорость (Rs485_1)"),
                 qPrintable(r.out));
        QList<int> written;
        for (const QByteArray& f : frames)
            if (uint8_t(f[1]) == 0x06) written << (uint8_t(f[2]) << 8 | uint8_t(f[3]));
        QCOMPARE(written, QList<int>{reg::Brightness});
        // The clean diff shows that the speed left at 19200 is not compared through a gateway
        // either.
        QCOMPARE(cli.run(tcp + QStringList{"config", "diff", path("a.json")}).status, 0);
    }

    // Each row is a command line that must be rejected before any device traffic: a missing or
    // unknown action, a file missing or extra, or an option that does not belong to the action.
    void usage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no action") << QStringList{"config"};
        QTest::newRow("unknown action") << QStringList{"config", "send", "a.json"};
        QTest::newRow("diff without file") << QStringList{"config", "diff"};
        QTest::newRow("two files") << QStringList{"config", "write", "a.json", "b.json"};
        QTest::newRow("identity on read") << QStringList{"config", "read", "--identity"};
        QTest::newRow("dry run on diff") << QStringList{"config", "diff", "--dry-run", "a.json"};
    }
    // A usage error gives status 2 and a message prefixed with the program name, and no request
    // reaches the simulator.
    void usage() {
        QFETCH(QStringList, args);
        const CliResult r = run(args);
        QCOMPARE(r.status, 2);
        QVERIFY(r.err.startsWith("it4416-cli: "));
        QVERIFY(frames.isEmpty());
    }
};

// A core application without a GUI gives the event loop that signal delivery and the QTimer in the
// SIGTERM test depend on.
QTEST_GUILESS_MAIN(TestCliConfig)
#include "tst_cli_config.moc"
