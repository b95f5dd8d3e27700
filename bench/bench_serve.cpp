// it4416-cli serve against the simulator (a process of its own, pacing its answers like the
// line) with three devices, the exposition served and a local Mosquitto broker taking the
// messages:
//   1. rounds per second against the line limit at 9600 and 38400 baud (period 0, the
//      energy counters off so that every round is three exchanges), and the CPU the service
//      uses meanwhile;
//   2. the time a scrape takes while the line is busy: median, 99th percentile, maximum;
//   3. the resident memory over a long run at the period of 1 ms with the broker killed and
//      started again every `drop` seconds: after the warm-up, at the end, the spread.
//   bench_serve [seconds per rate case] [seconds of the memory run] [drop seconds]
#include "PollTiming.h"
#include "SimProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {
quint16 freePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

struct Broker {
    QTemporaryDir dir;
    quint16 port = freePort();
    QProcess p;
    void start() {
        QFile conf(dir.filePath("m.conf"));
        conf.open(QIODevice::WriteOnly);
        conf.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\npersistence false\n")
                       .arg(port).toUtf8());
        conf.close();
        p.start(QStringLiteral("/usr/sbin/mosquitto"), {"-c", conf.fileName()});
        if (!p.waitForStarted(5000)) qFatal("mosquitto did not start (Debian package mosquitto)");
        bench::WaitBlocking(300);
    }
    void kill() {
        p.kill();
        p.waitForFinished(3000);
    }
    ~Broker() { kill(); }
};

// One GET of /metrics on a connection of its own; its time in ms (until the whole body,
// as Content-Length gives it, is in) and the body.
QByteArray scrape(quint16 port, double* ms = nullptr) {
    QElapsedTimer t;
    t.start();
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(2000)) return {};
    s.write("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray all;
    qsizetype headEnd = -1, length = -1;
    while (s.waitForReadyRead(2000)) {
        all += s.readAll();
        if (headEnd < 0 && (headEnd = all.indexOf("\r\n\r\n")) >= 0) {
            const QRegularExpression re(QStringLiteral("(?i)content-length: *(\\d+)"));
            length = re.match(QString::fromLatin1(all.left(headEnd))).captured(1).toLongLong();
        }
        if (headEnd >= 0 && all.size() >= headEnd + 4 + length) break;
    }
    if (ms) *ms = t.nsecsElapsed() / 1e6;
    return headEnd >= 0 ? all.mid(headEnd + 4) : QByteArray();
}

double sample(const QByteArray& body, const char* name) {
    const QRegularExpression re(QStringLiteral("\\n%1 (\\S+)").arg(QLatin1String(name)));
    return re.match(QString::fromUtf8(body)).captured(1).toDouble();
}

double cpuSeconds(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    f.open(QIODevice::ReadOnly);
    const QString stat = QString::fromLatin1(f.readAll());
    const QStringList fields = stat.mid(stat.lastIndexOf(u')') + 2).split(u' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

double rssMb(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

struct Serve {
    QProcess p;
    quint16 metrics = freePort();
    Serve(const QString& tty, int baud, int interval, int energyEvery, quint16 broker) {
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(CLI_PATH),
                {"-p", tty, "-b", QString::number(baud), "-P", "none", "-a", "1,2,5", "--interval",
                 QString::number(interval), "--energy-every", QString::number(energyEvery),
                 "--metrics", QStringLiteral("127.0.0.1:%1").arg(metrics), "--mqtt",
                 QStringLiteral("mqtt://127.0.0.1:%1/bench").arg(broker), "serve"});
        if (!p.waitForStarted(3000)) qFatal("it4416-cli did not start");
        bench::WaitBlocking(1500); // identities, the broker's connection
    }
    ~Serve() {
        p.terminate();
        if (!p.waitForFinished(3000)) p.kill();
    }
};
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const int memorySeconds = argc > 2 ? std::max(10, atoi(argv[2])) : 1800;
    const int dropSeconds = argc > 3 ? std::max(2, atoi(argv[3])) : 60;
    Broker broker;
    broker.start();

    std::printf("it4416-cli serve, 3 devices (1, 2, 5), period 0, energy off, /metrics and MQTT "
                "on, %d s per case;\nlimit = 1 / (3 x wire time of one exchange)\n\n", seconds);
    std::printf("%6s %10s %10s %7s %8s\n", "baud", "rounds/s", "limit/s", "ratio", "CPU %");
    for (int baud : {9600, 38400}) {
        SimProcess sim({"--wire-timing", "--addresses", "1,2,5"});
        Serve serve(sim.tty, baud, 0, 0, broker.port);
        const double r0 = sample(scrape(serve.metrics), "it4416_rounds_total");
        const double c0 = cpuSeconds(serve.p.processId());
        QElapsedTimer t;
        t.start();
        bench::WaitBlocking(seconds * 1000);
        const double r1 = sample(scrape(serve.metrics), "it4416_rounds_total");
        const double c1 = cpuSeconds(serve.p.processId());
        const double wall = t.elapsed() / 1000.0;
        const double rate = (r1 - r0) / wall;
        const double limit = 1000.0 / (3 * bench::WireMs(baud));
        std::printf("%6d %10.2f %10.2f %7.3f %8.2f\n", baud, rate, limit, rate / limit,
                    100 * (c1 - c0) / wall);
        std::fflush(stdout);
    }

    {
        SimProcess sim({"--wire-timing", "--addresses", "1,2,5"});
        Serve serve(sim.tty, 38400, 0, 10, broker.port);
        std::vector<double> times;
        for (int i = 0; i < 500; ++i) {
            double ms = 0;
            if (scrape(serve.metrics, &ms).isEmpty()) continue;
            times.push_back(ms);
            bench::WaitBlocking(3); // the line's exchanges go on between the scrapes
        }
        std::sort(times.begin(), times.end());
        if (!times.empty())
            std::printf("\nscrape while polling at 38400 baud (%zu scrapes): median %.2f ms, "
                        "99th percentile %.2f ms, max %.2f ms\n",
                        times.size(), times[times.size() / 2], times[times.size() * 99 / 100],
                        times.back());
    }

    {
        SimProcess sim({"--wire-timing", "--addresses", "1,2,5"});
        Serve serve(sim.tty, 38400, 1, 10, broker.port);
        std::printf("\nmemory: period 1 ms at 38400 baud, %d s, the broker killed and started "
                    "again every %d s (down for 5 s each time)\n", memorySeconds, dropSeconds);
        bench::WaitBlocking(10000); // warm-up
        const double warm = rssMb(serve.p.processId());
        double low = warm, high = warm;
        QElapsedTimer t;
        t.start();
        qint64 nextDrop = dropSeconds * 1000;
        while (t.elapsed() < memorySeconds * 1000) {
            bench::WaitBlocking(1000);
            if (t.elapsed() >= nextDrop) {
                broker.kill();
                bench::WaitBlocking(5000);
                broker.start();
                nextDrop += dropSeconds * 1000;
            }
            const double rss = rssMb(serve.p.processId());
            low = std::min(low, rss);
            high = std::max(high, rss);
        }
        const QByteArray m = scrape(serve.metrics);
        std::printf("RSS after warm-up %.2f MB, at the end %.2f MB, lowest %.2f MB, highest "
                    "%.2f MB; rounds %.0f, MQTT dropped %.0f, connected at the end %.0f\n",
                    warm, rssMb(serve.p.processId()), low, high, sample(m, "it4416_rounds_total"),
                    sample(m, "it4416_mqtt_dropped_messages_total"), sample(m, "it4416_mqtt_connected"));
    }
    return 0;
}
