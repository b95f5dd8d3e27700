// The line through a Modbus TCP gateway against the same line through a transparent one: the
// simulator (a process of its own, pacing its answers like the line) once behind its RTU-over-
// TCP gateway (--tcp) and once behind its Modbus TCP gateway (--mbtcp), both on 127.0.0.1 and
// keeping the line's silences at their serial speed. Measured: the window's auto poll (1 ms
// period) and `it4416-cli values --count 0 --interval 0 --csv`, in exchanges per second, and
// the ratio mbtcp / tcp (the goal: at least 0.97).
//   bench_mbtcp [seconds per case]
#include "PollTiming.h"
#include "SimProcess.h"
#include "TestSupport.h"
#include "main/MainWindow.h"
#include "pages/measure/PollGroup.h"
#include "platform/Cp1251.h"
#include "port/ModbusMaster.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <csignal>
#include <cstdio>

namespace {
// `modbusTcp`: behind the Modbus TCP gateway, else behind the transparent one.
QStringList simArgs(bool modbusTcp, int baud) {
    QStringList args{QStringLiteral("--wire-timing")};
    if (modbusTcp) args << "--mbtcp" << "0" << "--mbtcp-speed" << QString::number(baud);
    else args << "--tcp" << "0" << "--tcp-speed" << QString::number(baud);
    return args;
}

// The window's auto poll at `baud` with a 1 ms period: exchanges per second.
double windowRate(bool modbusTcp, int baud, int seconds) {
    SimProcess sim(simArgs(modbusTcp, baud));
    TempConfig cfg;
    cfg.write(EncodeCp1251(QStringLiteral("[Порты]\r\nCOM1=%1\r\n[Соединение]\r\nСкорость=%2\r\n")
                               .arg(sim.tty)
                               .arg(baud)));
    MessageLog log;
    MainWindow w(cfg.ini());
    bench::WaitBlocking(300);
    int exchanges = 0;
    ModbusMaster& m = w.Master();
    PollGroup& poll = *w.pages().poll;
    QObject::connect(&m, &ModbusMaster::exchangeEnded, [&] { ++exchanges; });
    Find<QLineEdit>(poll, "EditAuto")->setText(QStringLiteral("1"));
    Find<QCheckBox>(poll, "CheckBoxAuto")->setChecked(true);
    Find<QPushButton>(poll, "BitBtnStart")->click();
    bench::WaitBlocking(500); // settle
    const int start = exchanges;
    QElapsedTimer t;
    t.start();
    bench::WaitBlocking(seconds * 1000);
    const double rate = (exchanges - start) / (t.elapsed() / 1000.0);
    Find<QPushButton>(poll, "BitBtnStart")->click();
    if (m.statistics().noAnswers || m.statistics().crcErrors || !log.texts.isEmpty())
        std::printf("  (time-outs %d, CRC errors %d, messages %lld)\n", m.statistics().noAnswers,
                    m.statistics().crcErrors, static_cast<long long>(log.texts.size()));
    return rate;
}

// it4416-cli's back-to-back poll at `baud`: rows per second.
double cliRate(bool modbusTcp, int baud, int seconds) {
    SimProcess sim(simArgs(modbusTcp, baud));
    QProcess p;
    p.start(QStringLiteral(CLI_PATH), {"-p", sim.tty, "-b", QString::number(baud), "-P", "none",
                                       "values", "--count", "0", "--interval", "0", "--csv"});
    if (!p.waitForStarted(3000)) return -1;
    const auto [out, wall] = bench::ReadFor(p, seconds);
    // Never pid 0: that would be this whole process group.
    if (p.processId() > 0) ::kill(pid_t(p.processId()), SIGINT);
    if (!p.waitForFinished(3000)) p.kill();
    p.waitForFinished(1000);
    return out.count('\n') / wall;
}
} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    std::printf(
        "tcp:// against mbtcp:// on 127.0.0.1, %d s per case; simulator with wire timing, 8N1;\n"
        "limit = 1 / wire time of one exchange (8 + 121 bytes, two silences)\n",
        seconds);
    std::printf("%-8s %6s %9s %9s %9s %9s\n", "poll", "baud", "limit /s", "tcp /s", "mbtcp /s",
                "mbtcp/tcp");
    for (const char* which : {"window", "cli"}) {
        for (int baud : {9600, 19200, 38400}) {
            const bool window = which[0] == 'w';
            const double tcp =
                window ? windowRate(false, baud, seconds) : cliRate(false, baud, seconds);
            const double mbtcp =
                window ? windowRate(true, baud, seconds) : cliRate(true, baud, seconds);
            std::printf("%-8s %6d %9.2f %9.2f %9.2f %9.3f\n", which, baud,
                        1000.0 / bench::WireMs(baud), tcp, mbtcp, tcp > 0 ? mbtcp / tcp : 0.0);
            std::fflush(stdout);
        }
    }
    return 0;
}
