// Auto-poll throughput of the real window against the simulator (a process of its own,
// pacing its answers like the line), next to the line limit 1 / max(period, wire time),
// with the tool's CPU share; and in the same run the rate of mbpoll and of a plain
// back-to-back libmodbus read loop against the same simulator. The tool waits in a
// blocking event loop, so no timer of the benchmark's own delays it.
//   bench_autopoll [seconds per case] [--shown]   (--shown under a display, e.g. xvfb-run)
#include "PollTiming.h"
#include "SimProcess.h"
#include "TestSupport.h"
#include "main/MainWindow.h"
#include "pages/energy/EnergyPage.h"
#include "pages/energy/ProfileView.h"
#include "pages/measure/MeasurePage.h"
#include "pages/measure/ValueLogger.h"
#include "device/CalibrationSequence.h"
#include "pages/settings/calibration/MetrologyTab.h"
#include "pages/settings/SettingsPage.h"
#include "platform/TTimer.h"
#include "pages/measure/PollGroup.h"
#include "platform/Cp1251.h"
#include "port/LineTiming.h"
#include "port/ModbusMaster.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

namespace {
double lineLimit(int baud, int periodMs) { return 1000.0 / std::max(double(periodMs), bench::WireMs(baud)); }

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}


struct Figures {
    double rate = 0, cpu = 0;
};

// `tools`: the frame monitor open and the values logged to a file during the run.
Figures toolRate(int baud, int periodMs, int seconds, bool shown, bool tools = false) {
    SimProcess sim;
    TempConfig cfg;
    cfg.write(EncodeCp1251(QStringLiteral("[Порты]\r\nCOM1=%1\r\n[Соединение]\r\nСкорость=%2\r\n").arg(sim.tty).arg(baud)));
    MessageLog log;
    MainWindow w(cfg.ini());
    if (shown) w.show();
    bench::WaitBlocking(300);
    int exchanges = 0;
    ModbusMaster& m = w.Master();
    PollGroup& poll = *w.pages().poll;
    QObject::connect(&m, &ModbusMaster::exchangeEnded, [&] { ++exchanges; });
    QTemporaryDir logDir;
    if (tools) {
        w.findChild<QWidget*>(QStringLiteral("FrameMonitor"))->show();
        w.pages().measure->Logger()->Start(logDir.filePath(QStringLiteral("values.csv")));
    }
    Find<QLineEdit>(poll, "EditAuto")->setText(QString::number(periodMs));
    Find<QCheckBox>(poll, "CheckBoxAuto")->setChecked(true);
    Find<QPushButton>(poll, "BitBtnStart")->click();
    bench::WaitBlocking(500); // settle
    const int start = exchanges;
    const double cpu0 = cpuSeconds();
    QElapsedTimer t;
    t.start();
    bench::WaitBlocking(seconds * 1000);
    const double wall = t.elapsed() / 1000.0;
    Figures f{(exchanges - start) / wall, (cpuSeconds() - cpu0) / wall};
    Find<QPushButton>(poll, "BitBtnStart")->click();
    if (m.statistics().noAnswers || m.statistics().crcErrors)
        std::printf("  (time-outs %d, CRC errors %d)\n", m.statistics().noAnswers, m.statistics().crcErrors);
    return f;
}

// The 30-minute profile download: records per second against its limit, one record per
// 100 ms pause plus the exchange on the wire.
void profileRate(int baud, int seconds) {
    SimProcess sim;
    TempConfig cfg;
    cfg.write(EncodeCp1251(QStringLiteral("[Порты]\r\nCOM1=%1\r\n[Соединение]\r\nСкорость=%2\r\n").arg(sim.tty).arg(baud)));
    MessageLog log;
    MainWindow w(cfg.ini());
    w.ShowAllPages();
    w.pageTabs->setCurrentIndex(4);
    EnergyPage& energy = *w.pages().energy;
    Find<QTabWidget>(energy, "sPageControlEn")->setCurrentIndex(1);
    Find<QPushButton>(energy, "sBitBtn4")->click();
    bench::WaitBlocking(1500); // the clearing date and the first records
    const int start = Find<ProfileView>(energy, "sPageControl30min")->RecordCount();
    QElapsedTimer t;
    t.start();
    bench::WaitBlocking(seconds * 1000);
    const double rate = (Find<ProfileView>(energy, "sPageControl30min")->RecordCount() - start) /
                        (t.elapsed() / 1000.0);
    Find<QPushButton>(energy, "sBitBtnStopReadEn")->click();
    const double limit = 1000.0 / (100 + (11 + 25) * CharMs(baud, false) + 2 * SilenceMs(baud, false));
    std::printf("30-minute profile at %5d baud: %6.2f records/s, limit %6.2f/s, ratio %.3f\n", baud, rate, limit, rate / limit);
}

// The metrology link's poll of the values: one request per tick of the sequence timer.
void metrologyRate(int baud, int seconds) {
    SimProcess sim;
    TempConfig cfg;
    cfg.write(EncodeCp1251(QStringLiteral("[Порты]\r\nCOM1=%1\r\n[Соединение]\r\nСкорость=%2\r\n").arg(sim.tty).arg(baud)));
    MessageLog log;
    MainWindow w(cfg.ini());
    w.pageTabs->setCurrentIndex(1);
    MetrologyTab& metrology = *w.pages().metrology;
    Find<QTabWidget>(*w.pages().settings, "PageControlSetAllParam")->setCurrentWidget(&metrology);
    int polls = 0;
    QObject::connect(&w.Master(), &ModbusMaster::answerHandled, [&](uint8_t kind) { polls += kind == 29; });
    Find<QPushButton>(metrology, "BitBtnSetNet")->click();
    bench::WaitBlocking(2500); // the link opens
    const int start = polls;
    QElapsedTimer t;
    t.start();
    bench::WaitBlocking(seconds * 1000);
    const double rate = (polls - start) / (t.elapsed() / 1000.0);
    Find<QPushButton>(metrology, "BitBtnSetNet")->click();
    const double limit = 1000.0 / std::max(double(w.pages().sequence->tickInterval()), bench::WireMs(baud));
    std::printf("metrology poll at %5d baud:   %6.2f polls/s, limit %6.2f/s, ratio %.3f\n", baud, rate, limit, rate / limit);
}

// Polls counted from the output of a program run for `seconds` against a fresh simulator.
double externalRate(const QString& program, const QStringList& args, const QRegularExpression& onePoll, int seconds) {
    SimProcess sim;
    QStringList a = args;
    a.replaceInStrings(QStringLiteral("%TTY%"), sim.tty);
    QProcess p;
    p.start(program, a);
    if (!p.waitForStarted(3000)) return -1;
    const auto [out, wall] = bench::ReadFor(p, seconds);
    p.kill();
    p.waitForFinished(2000);
    return QString::fromUtf8(out).count(onePoll) / wall;
}
} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    int seconds = 5;
    bool shown = false;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--shown") shown = true;
        else seconds = std::max(1, atoi(argv[i]));
    }
    std::printf("window %s, %d s per case; limit = 1/max(period, wire time), 8N1\n", shown ? "shown" : "hidden", seconds);
    std::printf("%6s %7s %9s %9s %6s %6s | %9s %6s | %9s %6s\n", "baud", "period", "tool /s", "limit /s", "ratio", "CPU",
                "mbpoll/s", "ratio", "libmodbus", "tool/lm");
    for (int baud : {9600, 38400}) profileRate(baud, seconds);
    for (bool tools : {false, true}) {
        const Figures f = toolRate(38400, 1, seconds, shown, tools);
        std::printf("38400 baud, 1 ms, frame monitor and value log %s: %6.2f exchanges/s, CPU %.1f%%\n",
                    tools ? "on " : "off", f.rate, 100 * f.cpu);
    }
    metrologyRate(9600, seconds);
    for (int baud : {9600, 19200, 38400}) {
        const double mb = externalRate(QStringLiteral("mbpoll"),
                                       {"-m", "rtu", "-a", "1", "-b", QString::number(baud), "-P", "none", "-t", "4",
                                        "-0", "-r", "0", "-c", "58", "-l", "11", "-o", "1", "%TTY%"},
                                       QRegularExpression(QStringLiteral("-- Polling slave")), seconds);
        const double lm = externalRate(QStringLiteral(LOOP_PATH), {"%TTY%", QString::number(baud)},
                                       QRegularExpression(QStringLiteral("^ok$"), QRegularExpression::MultilineOption), seconds);
        for (int period : {1, 100}) {
            const Figures f = toolRate(baud, period, seconds, shown);
            const double limit = lineLimit(baud, period);
            std::printf("%6d %5dms %9.2f %9.2f %6.3f %5.1f%% | %9.2f %6.3f | %9.2f %6.3f\n", baud, period, f.rate, limit,
                        f.rate / limit, 100 * f.cpu, mb, mb / lineLimit(baud, 11), lm,
                        lm > 0 && period == 1 ? f.rate / lm : 0.0);
            std::fflush(stdout);
        }
    }
    return 0;
}
