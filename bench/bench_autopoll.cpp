// Auto-poll throughput against the simulator with wire timing, next to the physical limit
// of the line, and the time to decode and show one measured-values answer.
#include "Simulator.h"
#include "TestSupport.h"
#include "main/TForm1.h"
#include "pages/measure/MeasurePage.h"
#include "pages/measure/PollGroup.h"
#include "platform/Cp1251.h"
#include "port/Crc16.h"
#include "port/ModbusMaster.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdio>

namespace {
constexpr int kRequestBytes = 8, kAnswerBytes = 121;

double physicalLimit(int baud) {
    const double charSeconds = 10.0 / baud; // start, 8 data, stop
    return 1.0 / ((kRequestBytes + kAnswerBytes + 2 * 3.5) * charSeconds);
}

void pollRate(int baud, int seconds) {
    sim::Simulator s;
    QString error;
    if (!s.start(&error)) qFatal("%s", qPrintable(error));
    s.setWireTiming(true);
    TempConfig cfg;
    cfg.write(EncodeCp1251(QStringLiteral("[Порты]\r\nCOM1=%1\r\n[Соединение]\r\nСкорость=%2\r\n")
                               .arg(s.devicePath())
                               .arg(baud)));
    MessageLog log;
    TForm1 w(cfg.ini());
    int exchanges = 0;
    ModbusMaster& m = w.Master();
    PollGroup& poll = *w.pages().poll;
    QObject::connect(&m, &ModbusMaster::exchangeEnded, [&] { ++exchanges; });
    poll.EditAuto->setText("1");
    poll.CheckBoxAuto->setChecked(true);
    poll.BitBtnStart->click();
    QTest::qWait(500); // settle
    const int start = exchanges;
    QElapsedTimer t;
    t.start();
    QTest::qWait(seconds * 1000);
    const double rate = (exchanges - start) / (t.elapsed() / 1000.0);
    poll.BitBtnStart->click();
    std::printf("auto poll at %5d baud: %6.2f exchanges/s, line limit %6.2f/s, ratio %.3f"
                " (time-outs %s, CRC errors %s)\n",
                baud, rate, physicalLimit(baud), rate / physicalLimit(baud),
                qPrintable(QString::number(m.NoAnswerCount)), qPrintable(QString::number(m.CrcErrorCount)));
}

void decodeTime() {
    TempConfig cfg;
    MessageLog log;
    TForm1 w(cfg.ini());
    w.show();
    uint8_t frame[kAnswerBytes] = {1, 3, 116};
    for (int i = 3; i < kAnswerBytes - 2; ++i) frame[i] = uint8_t(0x40 + i % 7);
    AppendCrc(frame, kAnswerBytes - 2);
    MeasurePage& page = *w.pages().measure;
    const int rounds = 2000;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < rounds; ++i) {
        if (Crc16(frame, kAnswerBytes) != 0) qFatal("bad frame");
        page.DecodeMeasuredValues(frame + 3);
        page.ClearMeasuredValues();
    }
    QCoreApplication::processEvents();
    std::printf("decode and show one answer (CRC, 29 values formatted into their fields): %.1f us\n",
                double(t.nsecsElapsed()) / rounds / 1000.0);
}
} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    pollRate(9600, seconds);
    pollRate(38400, seconds);
    decodeTime();
    return 0;
}
