// The Modbus master alone, with no window: back-to-back measured-values exchanges against the
// simulator with wire timing, next to the line's limit. The window's own cost is the
// difference to bench_autopoll.
#include "Simulator.h"
#include "platform/TComPort.h"
#include "port/ModbusMaster.h"
#include "device/Registers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>

namespace {
constexpr int kRequestBytes = 8, kAnswerBytes = 121;

// Exchanges per second the line carries: both frames and a 3.5-character silence after
// each, at 10 bits a character.
double lineLimit(int baud) {
    return 1.0 / ((kRequestBytes + kAnswerBytes + 2 * 3.5) * 10.0 / baud);
}

void rate(int baud, int seconds) {
    sim::Simulator s;
    QString error;
    if (!s.start(&error)) qFatal("%s", qPrintable(error));
    s.setWireTiming(true);
    const QString device = s.devicePath();
    ModbusMaster m([device](int) { return device; });
    m.Port().setBaud(baud);
    TInquiry q;
    q.Address = 1;
    q.StartRegister = reg::MeasuredValues;
    q.RegisterCount = reg::MeasuredCount;
    q.AnswerLength = kAnswerBytes;
    int exchanges = 0;
    bool counting = false;
    QObject::connect(&m, &ModbusMaster::exchangeEnded, [&] {
        if (counting) ++exchanges;
        m.SendInquiry(q);
    });
    m.SendInquiry(q);
    QEventLoop loop;
    QTimer::singleShot(500, [&] { counting = true; }); // settle
    QElapsedTimer t;
    QTimer::singleShot(500, [&] { t.start(); });
    QTimer::singleShot(500 + seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double r = exchanges / (t.elapsed() / 1000.0);
    std::printf("master alone at %5d baud: %6.2f exchanges/s, line limit %6.2f/s, ratio %.3f"
                " (time-outs %d, CRC errors %d)\n",
                baud, r, lineLimit(baud), r / lineLimit(baud), m.statistics().noAnswers, m.statistics().crcErrors);
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    for (int baud : {9600, 19200, 38400}) rate(baud, seconds);
    return 0;
}
