// The configurations of a line of ten transducers (the simulator in this process, addresses
// 1 to 10, pacing its answers like the line at 9600 baud): reading every device's
// configuration, and writing one setting (the brightness) to every device with its read
// before and its read back, against the line's time for the frames exchanged: their bytes x
// the bits of a character / baud plus the 3.5 characters of silence before each answer and
// after it. A pseudo-terminal carries no parity bit, so the simulator paces characters of 10
// bits (8N1); the ratio is taken against that line, which is the stricter measure: on a line
// of 11-bit characters the same overhead weighs less. The time of the same frames with 11-bit
// characters is printed beside it. Each case runs twice: the device layer's LineConfigRun on
// the tool's master, keeping the line's silence between the frames as the command line does;
// and it4416-cli -a 1-10 config read DIR / config write FILE --yes as a process (its start
// and the port's opening included).
//   bench_line_config [rounds per case, default 3]
#include "Simulator.h"
#include "device/ConfigFile.h"
#include "device/LineConfigRun.h"
#include "device/Registers.h"
#include "device/RequestKinds.h"
#include "platform/TComPort.h"
#include "port/LineTiming.h"
#include "port/ModbusMaster.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
constexpr int kBaud = 9600;
constexpr int kParity = 0;
constexpr int kDevices = 10;

// The frames exchanged: the bytes of requests and answers and the number of exchanges.
struct Traffic {
    qint64 bytes = 0;
    int exchanges = 0;
    // Their time on the line with characters of `bits`.
    double lineMs(int bits) const {
        const double charMs = 1000.0 * bits / kBaud;
        return bytes * charMs + exchanges * 2 * 3.5 * charMs;
    }
};

ModbusReply send(ModbusMaster& m, const TInquiry& q) {
    ModbusReply reply;
    bool replied = false;
    QEventLoop loop;
    if (!(m.*SenderOf(q.Kind))(q, [&](const ModbusReply& r) {
            reply = r;
            replied = true;
            loop.quit();
        }))
        qFatal("the master did not take a request");
    if (!replied) loop.exec();
    return reply;
}

// The run on the master as the command line drives it: the line's silence after each answer
// before the next request, the device's pause, the port following the device.
void drive(ModbusMaster& m, LineConfigRun& run) {
    const qint64 silenceUs = qint64(std::ceil(1000 * SilenceMs(kBaud, kParity != 0)));
    while (run.running()) {
        if (m.Port().baud() != run.line().baud) m.Port().setBaud(run.line().baud);
        if (run.pauseBefore() > 0) QThread::msleep(static_cast<unsigned long>(run.pauseBefore()));
        run.take(send(m, run.request()));
        QThread::usleep(static_cast<unsigned long>(silenceUs));
    }
}

void report(const char* name, qint64 elapsedNs, const Traffic& t) {
    const double ms = elapsedNs / 1e6;
    std::printf("%-38s %3d exchanges, %5lld bytes: %7.1f ms; line %7.1f ms, ratio %.3f (11-bit: %7.1f ms, %.3f)\n",
                name, t.exchanges, static_cast<long long>(t.bytes), ms, t.lineMs(10), ms / t.lineMs(10), t.lineMs(11),
                ms / t.lineMs(11));
}

// Runs it4416-cli to its end while this process's simulator answers.
int runCli(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QTemporaryDir settings;
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.path());
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    p.start(QStringLiteral(CLI_PATH), args);
    if (!p.waitForStarted()) qFatal("it4416-cli did not start");
    loop.exec();
    return p.exitCode();
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    sim::Simulator s;
    QString error;
    if (!s.start(&error)) qFatal("%s", qPrintable(error));
    s.setWireTiming(true);
    s.device().setDrift(false);
    for (int a = 2; a <= kDevices; ++a) s.addDevice(uint8_t(a)).setDrift(false);
    Traffic traffic;
    QObject::connect(&s, &sim::Simulator::requestReceived, [&](const QByteArray& f) {
        traffic.bytes += f.size();
        ++traffic.exchanges;
    });
    QObject::connect(&s, &sim::Simulator::answerSent, [&](const QByteArray& f) { traffic.bytes += f.size(); });

    const QString device = s.devicePath();
    ModbusMaster m([device](int) { return device; });
    m.Port().setBaud(kBaud);
    m.Port().setParity(kParity);
    if (!m.Port().open()) qFatal("the port did not open");
    QList<int> addresses;
    for (int a = 1; a <= kDevices; ++a) addresses << a;
    std::printf("%d devices at %d baud, no parity (10-bit characters); %d rounds per case\n", kDevices, kBaud, rounds);

    DeviceConfig file;
    QTemporaryDir dir;
    for (int round = 0; round < rounds; ++round) {
        LineConfigRun read;
        traffic = {};
        QElapsedTimer clock;
        clock.start();
        read.start(LineConfigRun::Job::Read, addresses, ScanLine{kBaud, kParity});
        drive(m, read);
        const qint64 readNs = clock.nsecsElapsed();
        if (!read.allSucceeded()) qFatal("a device was not read");
        report("read 10 (LineConfigRun)", readNs, traffic);

        // One setting differs on every device: the brightness, set back after each round.
        file = read.devices().first().config;
        file.values[QStringLiteral("brightness")] = 2;
        LineConfigRun write;
        traffic = {};
        clock.restart();
        write.start(LineConfigRun::Job::Write, addresses, ScanLine{kBaud, kParity}, file);
        drive(m, write);
        const qint64 writeNs = clock.nsecsElapsed();
        for (const auto& d : write.devices())
            if (d.outcome != LineConfigRun::Outcome::Written || d.changes.size() != 1) qFatal("a device was not written");
        report("write 1 setting to 10 (LineConfigRun)", writeNs, traffic);
        for (int a = 1; a <= kDevices; ++a) s.deviceAt(uint8_t(a))->setWord(reg::Brightness, 0);
    }
    m.Port().close();

    // The same from the command line.
    QFile out(dir.filePath(QStringLiteral("file.json")));
    if (!out.open(QIODevice::WriteOnly) || out.write(ConfigJson(file)) < 0) qFatal("the file was not written");
    out.close();
    const QStringList line{QStringLiteral("-p"), device, QStringLiteral("-b"), QString::number(kBaud),
                           QStringLiteral("-P"), QStringLiteral("none"), QStringLiteral("-a"), QStringLiteral("1-10")};
    for (int round = 0; round < rounds; ++round) {
        traffic = {};
        QElapsedTimer clock;
        clock.start();
        if (runCli(line + QStringList{QStringLiteral("config"), QStringLiteral("read"), dir.path()}) != 0)
            qFatal("config read failed");
        report("it4416-cli config read, 10", clock.nsecsElapsed(), traffic);
        traffic = {};
        clock.restart();
        if (runCli(line + QStringList{QStringLiteral("config"), QStringLiteral("write"), out.fileName(),
                                      QStringLiteral("--yes")}) != 0)
            qFatal("config write failed");
        report("it4416-cli config write 1 setting, 10", clock.nsecsElapsed(), traffic);
        for (int a = 1; a <= kDevices; ++a) s.deviceAt(uint8_t(a))->setWord(reg::Brightness, 0);
    }
    return 0;
}
