// The auto poll of one device with "Линия" open beside it, polling the line's three devices
// (the simulator as a process of its own, pacing its answers like the line): the auto poll's
// exchanges per second alone and with the line's poll started first, and their ratio (the
// line's poll should leave the auto poll at least 0.9 of its rate alone). The line's rounds
// during the auto poll are counted too.
//   bench_line_beside [seconds per case]
#include "PollTiming.h"
#include "SimProcess.h"
#include "TestSupport.h"
#include "device/LinePoll.h"
#include "main/MainWindow.h"
#include "pages/line/LineWindow.h"
#include "pages/measure/PollGroup.h"
#include "platform/Cp1251.h"
#include "port/ModbusMaster.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <cstdio>

namespace {
struct Figures {
    double autoPoll = 0;   // the auto poll's exchanges per second
    int lineRounds = 0;    // the line poll's rounds while the auto poll ran
    int lineRequests = 0;  // the line poll's requests while the auto poll ran
};

Figures run(int baud, int periodMs, int seconds, bool beside) {
    SimProcess sim({"--wire-timing", "--addresses", "1,2,5"});
    TempConfig cfg;
    cfg.write(EncodeCp1251(
        QStringLiteral("[Порты]\r\nCOM1=%1\r\n[Соединение]\r\nСкорость=%2\r\n").arg(sim.tty).arg(baud)));
    MessageLog log;
    MainWindow w(cfg.ini());
    bench::WaitBlocking(300);
    ModbusMaster& m = w.Master();
    auto* line = w.findChild<LineWindow*>(QStringLiteral("LineWindow"));
    if (beside) {
        w.findChild<QPushButton*>(QStringLiteral("BtnLine"))->click();
        line->findChild<QSpinBox*>(QStringLiteral("SpinLinePeriod"))->setValue(1);
        line->findChild<QLineEdit*>(QStringLiteral("EditLineAddresses"))->setText(QStringLiteral("1, 2, 5"));
        if (!line->StartPoll()) qFatal("the line poll did not start");
        bench::WaitBlocking(1500); // identities and a few rounds
    }
    int exchanges = 0, lineRequests = 0;
    QObject::connect(&m, &ModbusMaster::exchangeEnded, [&] {
        if (m.backgroundExchange()) ++lineRequests;
        else ++exchanges;
    });
    PollGroup& poll = *w.pages().poll;
    poll.findChild<QLineEdit*>(QStringLiteral("EditAuto"))->setText(QString::number(periodMs));
    poll.findChild<QCheckBox*>(QStringLiteral("CheckBoxAuto"))->setChecked(true);
    poll.findChild<QPushButton*>(QStringLiteral("BitBtnStart"))->click();
    bench::WaitBlocking(500); // settle
    const int start = exchanges, startLine = lineRequests;
    const int rounds0 = line->Poll()->rounds();
    QElapsedTimer t;
    t.start();
    bench::WaitBlocking(seconds * 1000);
    const double wall = t.elapsed() / 1000.0;
    Figures f{(exchanges - start) / wall, line->Poll()->rounds() - rounds0, lineRequests - startLine};
    poll.findChild<QPushButton*>(QStringLiteral("BitBtnStart"))->click();
    if (beside) {
        // The line's poll goes on by itself after the auto poll.
        const int after = line->Poll()->rounds();
        bench::WaitBlocking(1000);
        if (line->Poll()->rounds() <= after) std::printf("  (the line's poll did not go on after the auto poll)\n");
        line->StopPoll();
    }
    if (!log.texts.isEmpty()) std::printf("  (messages: %s)\n", qPrintable(log.texts.join(u" | ")));
    return f;
}
} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    std::printf("auto poll of device 1 alone and beside the line poll of 1, 2, 5; %d s per case, 8N1\n", seconds);
    std::printf("%6s %7s %10s %10s %6s %12s %12s\n", "baud", "period", "alone /s", "beside /s", "ratio", "line rounds",
                "line reqs");
    for (int baud : {9600, 38400})
        for (int period : {1, 100}) {
            const Figures alone = run(baud, period, seconds, false);
            const Figures beside = run(baud, period, seconds, true);
            std::printf("%6d %5dms %10.2f %10.2f %6.3f %12d %12d\n", baud, period, alone.autoPoll, beside.autoPoll,
                        alone.autoPoll > 0 ? beside.autoPoll / alone.autoPoll : 0.0, beside.lineRounds,
                        beside.lineRequests);
            std::fflush(stdout);
        }
    return 0;
}
