// The year-long 30-minute profile download: the real window (shown) against the simulator, a
// process of its own, whose energy information was cleared a year ago: about 17 520
// records, once with the table shown, once with the chart. The first and the last 300
// records are read with the 100 ms pause before each record: records per second and the
// tool's CPU per record at the start and at the end. In between the pause is shortened
// (0 ms by default) and the simulator answers at once, so the tool runs flat out and the
// middle takes about a minute: its rate is what the tool's own cost per record allows.
// Then the memory at the end.
//   bench_profile [pause ms] [--wire] [--records N]
//   --wire: the simulator paces its answers like a 38400-baud line
//   --records N: stop after N records
#include "SimProcess.h"
#include "TestSupport.h"
#include "main/MainWindow.h"
#include "pages/energy/EnergyPage.h"
#include "pages/energy/ProfileView.h"
#include "platform/Cp1251.h"
#include "port/ModbusMaster.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

namespace {
constexpr int kWindow = 300;  // records per measured stretch at the described pause
constexpr int kPauseMs = 100; // the described pause

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long statusKb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLong();
    return -1;
}

struct Sample {
    double wall, cpu;
};

// Records per second and CPU ms per record between samples a and b.
void printStretch(const QString& what, const QList<Sample>& s, int a, int b) {
    const double wall = s[b].wall - s[a].wall, cpu = s[b].cpu - s[a].cpu;
    std::printf("  %-24s records %5d-%5d: %7.1f records/s, CPU %6.3f ms/record\n", qPrintable(what),
                a, b, (b - a) / wall, 1000 * cpu / (b - a));
}

void download(bool chart, int pauseMs, bool wire, int maxRecords) {
    const QDateTime clearing = QDateTime::currentDateTime().addYears(-1);
    const QString cleared = clearing.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const int total =
        maxRecords > 0 ? maxRecords : ExpectedRecords(QDateTime::currentDateTime(), clearing);
    QStringList args{QStringLiteral("--cleared"), cleared};
    if (wire) args << QStringLiteral("--wire-timing");
    SimProcess sim(args);
    TempConfig cfg;
    cfg.write(EncodeCp1251(
        QStringLiteral("[Порты]\r\nCOM1=%1\r\n[Соединение]\r\nСкорость=38400\r\n").arg(sim.tty)));
    MessageLog log;
    MainWindow w(cfg.ini());
    w.ShowAllPages();
    w.pageTabs->setCurrentIndex(4);
    w.show();
    EnergyPage& energy = *w.pages().energy;
    energy.SetRecordPause(kPauseMs);
    Find<QTabWidget>(energy, "sPageControlEn")->setCurrentIndex(1);
    ProfileView& view = *Find<ProfileView>(energy, "sPageControl30min");
    view.setCurrentIndex(chart ? 0 : 1);

    QList<Sample> samples; // at each record
    QElapsedTimer clock;
    QEventLoop loop;
    QObject::connect(&w.Master(), &ModbusMaster::answerHandled, [&](uint8_t kind) {
        if (kind != 36) return;
        samples.append({clock.elapsed() / 1000.0, cpuSeconds()});
        const int n = int(samples.size());
        energy.SetRecordPause(n > kWindow && n < total - kWindow ? pauseMs : kPauseMs);
        if (maxRecords > 0 && n == maxRecords)
            Find<QPushButton>(energy, "sBitBtnStopReadEn")->click();
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!energy.ReadingRunning()) loop.quit();
    });
    poll.start(200);
    clock.start();
    const double cpu0 = cpuSeconds();
    Find<QPushButton>(energy, "sBitBtn4")->click();
    loop.exec();
    const double wall = clock.elapsed() / 1000.0, cpu = cpuSeconds() - cpu0;

    const int n = int(samples.size()) - 1;
    std::printf("%s shown, %s: %d records in %.1f s, CPU %.1f s (%.2f ms/record)\n",
                chart ? "chart" : "table", wire ? "38400-baud line" : "no line timing",
                view.RecordCount(), wall, cpu, 1000 * cpu / std::max(1, view.RecordCount()));
    if (n > 3 * kWindow) {
        printStretch(QStringLiteral("start, 100 ms pause"), samples, 10, kWindow);
        printStretch(QStringLiteral("middle, %1 ms pause").arg(pauseMs), samples, kWindow + 10,
                     n - kWindow - 10);
        printStretch(QStringLiteral("end, 100 ms pause"), samples, n - kWindow + 10, n);
    }
    std::printf("  RSS %ld kB at the end, peak %ld kB; \"%s\"\n", statusKb("VmRSS:"),
                statusKb("VmHWM:"),
                qPrintable(Find<QProgressBar>(energy, "ProgressBarProfile")->text()));
    std::fflush(stdout);
}
} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    int pauseMs = 0, maxRecords = 0;
    bool wire = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--wire")
            wire = true;
        else if (a == "--records" && i + 1 < argc)
            maxRecords = atoi(argv[++i]);
        else
            pauseMs = std::max(0, atoi(argv[i]));
    }
    for (bool chart : {false, true})
        download(chart, pauseMs, wire, maxRecords);
    return 0;
}
