// The simulated transducer's information stream, seen as raw bytes on the PC's side of the
// pseudo-terminal: the measured values in its frames, its markers, its faults, what stops it,
// and its pause while a Modbus request is answered.
#include "PortTestKit.h"
#include "Simulator.h"
#include "port/InfoFrame.h"
#include "port/ModbusMaster.h"
#include "device/RegisterData.h"
#include "device/Registers.h"

#include <QSignalSpy>
#include <QSocketNotifier>
#include <QtTest>
#include <cmath>
#include <fcntl.h>
#include <memory>
#include <termios.h>
#include <unistd.h>

namespace {
// The PC's end of the line without any master: raw bytes, as they arrive.
class Line {
public:
    explicit Line(const QString& path) {
        fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        setSpeed(B9600);
        notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] {
            char buf[512];
            ssize_t n;
            while ((n = ::read(fd, buf, sizeof buf)) > 0) {
                chunks << QByteArray(buf, int(n));
                bytes.append(buf, int(n));
            }
        });
    }
    ~Line() {
        notifier.reset();
        if (fd >= 0) ::close(fd);
    }
    bool isOpen() const { return fd >= 0; }
    void setSpeed(speed_t speed) {
        termios t{};
        ::tcgetattr(fd, &t);
        ::cfmakeraw(&t);
        ::cfsetspeed(&t, speed);
        ::tcsetattr(fd, TCSANOW, &t);
    }
    void send(const QByteArray& b) { QCOMPARE(::write(fd, b.constData(), size_t(b.size())), ssize_t(b.size())); }
    void clear() {
        bytes.clear();
        chunks.clear();
    }

    QByteArray bytes;         // everything received since the last clear
    QList<QByteArray> chunks; // the same, read by read
private:
    int fd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
};

// The first frame of the stream in `bytes` that passes its CRC (empty when none).
QByteArray firstInfoFrame(const QByteArray& bytes) {
    uint8_t frame[kInfoFrameLength];
    if (TakeInfoFrame(u8(bytes), int(bytes.size()), frame) != InfoScan::Good) return {};
    return QByteArray(reinterpret_cast<const char*>(frame), kInfoFrameLength);
}

// The physical value that the tool shows for word x of value n.
double shown(int n, double x, double u, double i, int scheme) {
    const double phase = u * i;
    const double total = scheme == 0 ? 3 * phase : 1.7321 * phase;
    const double line = scheme == 0 ? 1.7321 * u : u;
    if (n <= 2 || n == 26) return x * u * 1.25;
    if (n <= 5 || n == 27) return x * i;
    if (n <= 8 || n == 28) return x * line * 1.25;
    if (n <= 17) return x * phase;
    if (n <= 20 || n == 24) return x;
    if (n <= 23) return x * total;
    return x * 10 + 45;
}

} // namespace

class TestSimStream : public QObject, MasterOnSimTest {
    Q_OBJECT

private slots:
    void init() { startLine(); }
    void cleanup() { stopLine(); }

    void streamCarriesTheMeasuredValues_data() {
        QTest::addColumn<float>("voltageLimit");
        QTest::addColumn<float>("currentLimit");
        QTest::addColumn<int>("scheme");
        QTest::addColumn<QByteArray>("ua"); // wire bytes of value 0
        QTest::newRow("defaults, four-wire") << 220.0f << 5.0f << 0 << QByteArray::fromHex("CCCD3F4C"); // 0.8
        QTest::newRow("100 V, 1 A, three-wire") << 100.0f << 1.0f << 1 << QByteArray::fromHex("47AE3FE1"); // 1.76
    }
    void streamCarriesTheMeasuredValues() {
        QFETCH(float, voltageLimit);
        QFETCH(float, currentLimit);
        QFETCH(int, scheme);
        QFETCH(QByteArray, ua);
        Line line(sim->devicePath());
        QVERIFY(line.isOpen());
        if (voltageLimit != 220.0f) sim->setInfoLimits(voltageLimit, currentLimit);
        sim->device().setWord(reg::Scheme, uint16_t(scheme));
        sim->device().setVersion(0x1C9); // only the low byte goes into the frame
        sim->setInfoStatus(0xC8);
        sim->setInfoStream(true);
        QTRY_VERIFY(!firstInfoFrame(line.bytes).isEmpty());
        const QByteArray f = firstInfoFrame(line.bytes);
        QCOMPARE(f.left(5), QByteArray::fromHex("55AA018086"));
        QCOMPARE(uint8_t(f[info::Status]), uint8_t(0xC8));
        QCOMPARE(InfoFloat(u8(f, info::VoltageLimit)), voltageLimit);
        QCOMPARE(InfoFloat(u8(f, info::CurrentLimit)), currentLimit);
        QCOMPARE(int(uint8_t(f[info::Scheme])), scheme);
        QCOMPARE(uint8_t(f[info::Version]), uint8_t(0xC9));
        QCOMPARE(f.mid(info::Values, 4), ua);
        QCOMPARE(f.mid(info::Values + 4 * 25, 4), QByteArray::fromHex("00003F00")); // 50 Hz: 0.5
        // Every value, scaled as the tool shows it, is the device's measured value.
        const double nominal[29] = {220, 220, 220, 5, 5, 5, 381.0512, 381.0512, 381.0512, 990, 990, 990,
                                    479.4789, 479.4789, 479.4789, 1100, 1100, 1100, 0.9, 0.9, 0.9,
                                    2970, 1438.4367, 3300, 0.9, 50, 220, 5, 381.0512};
        for (int n = 0; n < 29; ++n) {
            const double v = shown(n, InfoFloat(u8(f, info::Values + 4 * n)), voltageLimit, currentLimit, scheme);
            QVERIFY2(std::abs(v - nominal[n]) <= 1e-4 * nominal[n], qPrintable(QStringLiteral("value %1: %2").arg(n).arg(v)));
        }
        // The frames on the line are the ones the simulator reports, one every 150 ms or so.
        QSignalSpy sent(sim.get(), &sim::Simulator::infoFrameSent);
        QTRY_VERIFY(sent.count() >= 3);
        QVERIFY(line.bytes.contains(sent[0][0].toByteArray()));
        QVERIFY(sent[0][1].toBool());
    }

    void streamMarkersAreTheStreamsOnly() {
        Line line(sim->devicePath());
        sim->device().setNoInfo(6, true);
        sim->setInfoMarker(3, kInfoAboveRange);
        sim->setInfoMarker(25, kInfoBelowRange);
        sim->setInfoMarker(27, kInfoNoInformation);
        sim->setInfoMarker(4, kInfoAboveRange);
        sim->setInfoMarker(4, 0); // cleared: the value again
        sim->setInfoStream(true);
        QTRY_VERIFY(!firstInfoFrame(line.bytes).isEmpty());
        const QByteArray f = firstInfoFrame(line.bytes);
        auto word = [&](int n) { return f.mid(info::Values + 4 * n, 4); };
        QCOMPARE(word(3), QByteArray::fromHex("FFFFEFFF"));
        QCOMPARE(word(25), QByteArray::fromHex("FFFFDFFF"));
        QCOMPARE(word(27), QByteArray::fromHex("FFFFFFFF"));
        QCOMPARE(word(6), QByteArray::fromHex("FFFFFFFF")); // the device's own no-information flag
        QCOMPARE(InfoFloat(u8(f, info::Values + 4 * 4)), 1.0f);
        // The measured block itself still has Ia and Uab without information.
        line.clear();
        line.send(sim::WithCrc(QByteArray::fromHex("01030000003A")));
        QTRY_COMPARE(line.bytes.size(), 121);
        QVERIFY(crcOk(line.bytes));
        bool noInfo = true;
        QCOMPARE(RegisterFloat(answerData(line.bytes), 3, noInfo), 5.0f);
        QVERIFY(!noInfo);
        RegisterFloat(answerData(line.bytes), 6, noInfo);
        QVERIFY(noInfo);
    }

    void streamFaults() {
        Line line(sim->devicePath());
        QSignalSpy sent(sim.get(), &sim::Simulator::infoFrameSent);
        // One-shot faults come first, in order; then the persistent one.
        sim->setInfoFault(sim::InfoFault::BadCrc);
        sim->queueInfoFault(sim::InfoFault::Garbage);
        sim->queueInfoFault(sim::InfoFault::Split);
        sim->setInfoStream(true);
        QTRY_VERIFY(sent.count() >= 3);
        QCOMPARE(sim->infoFramesSent(), sent.count());
        QCOMPARE(sent[0][1].toBool(), true);
        QCOMPARE(sent[1][1].toBool(), true);
        QCOMPARE(sent[2][1].toBool(), false);
        const QByteArray garbled = sent[0][0].toByteArray(), split = sent[1][0].toByteArray();
        const QByteArray badCrc = sent[2][0].toByteArray();
        // Garbage: 20 bytes without a header, then the whole frame; the others follow.
        const int g = sim::InfoStream::kGarbageBytes;
        QVERIFY(!line.bytes.left(g).contains(char(0x55)));
        QCOMPARE(line.bytes.mid(g, kInfoFrameLength), garbled);
        QVERIFY(crcOk(garbled));
        // Split: the frame whole on the line, its first read shorter than a frame.
        const int splitAt = g + kInfoFrameLength;
        QCOMPARE(line.bytes.mid(splitAt, kInfoFrameLength), split);
        qsizetype at = 0;
        int firstRead = 0;
        for (const QByteArray& c : line.chunks) {
            if (at + c.size() > splitAt) {
                firstRead = int(at + c.size() - splitAt);
                break;
            }
            at += c.size();
        }
        QVERIFY2(firstRead > 0 && firstRead < kInfoFrameLength, qPrintable(QString::number(firstRead)));
        // Bad CRC: the header and content of a frame, with a CRC that does not check.
        QCOMPARE(line.bytes.mid(splitAt + kInfoFrameLength, kInfoFrameLength), badCrc);
        QVERIFY(!crcOk(badCrc));
        uint8_t frame[kInfoFrameLength];
        QCOMPARE(TakeInfoFrame(u8(badCrc), kInfoFrameLength, frame), InfoScan::BadCrc);
    }

    void streamStops_data() {
        QTest::addColumn<QString>("condition");
        QTest::newRow("silence") << "silence";
        QTest::newRow("line at 19200 baud") << "19200";
        QTest::newRow("channel 2 in Modbus mode") << "modbus";
    }
    void streamStops() {
        QFETCH(QString, condition);
        Line line(sim->devicePath());
        QSignalSpy sent(sim.get(), &sim::Simulator::infoFrameSent);
        sim->setInfoStream(true);
        QTRY_VERIFY(sent.count() >= 1);
        auto stop = [&](bool on) {
            if (condition == "silence") sim->setInfoFault(on ? sim::InfoFault::Silence : sim::InfoFault::None);
            else if (condition == "19200") line.setSpeed(on ? B19200 : B9600);
            else sim->setInfoStream(!on);
        };
        stop(true);
        QTest::qWait(50);
        line.clear();
        const int before = sim->infoFramesSent();
        QTest::qWait(5 * sim::InfoStream::kPeriodMs);
        QCOMPARE(sim->infoFramesSent(), before);
        QCOMPARE(line.bytes.size(), 0);
        stop(false);
        QTRY_VERIFY(!firstInfoFrame(line.bytes).isEmpty());
    }

    void streamPausesForRequests() {
        // Channel 2 set to "Информ." through Modbus starts the stream; a request then
        // gets its answer alone on the line, and the frames follow after the pause.
        Line line(sim->devicePath());
        QSignalSpy sent(sim.get(), &sim::Simulator::infoFrameSent);
        QTest::qWait(3 * sim::InfoStream::kPeriodMs);
        QCOMPARE(sent.count(), 0); // the device starts in mode Modbus
        const QByteArray modeInfo = sim::WithCrc(QByteArray::fromHex("0106021C0000"));
        line.send(modeInfo);
        QTRY_COMPARE(line.bytes, modeInfo);
        QVERIFY(sim->infoStreamOn());
        QTRY_VERIFY_WITH_TIMEOUT(sent.count() >= 1, 3000);
        QTest::qWait(20);
        line.clear();
        const int before = sim->infoFramesSent();
        line.send(sim::WithCrc(QByteArray::fromHex("01030000003A")));
        QTest::qWait(sim::InfoStream::kPauseMs - 300);
        QCOMPARE(sim->infoFramesSent(), before);
        QCOMPARE(line.bytes.size(), 121);
        QCOMPARE(line.bytes.left(3), QByteArray::fromHex("010374"));
        QVERIFY(crcOk(line.bytes));
        QTRY_VERIFY_WITH_TIMEOUT(sim->infoFramesSent() > before, 2000);
    }
};

QTEST_GUILESS_MAIN(TestSimStream)
#include "tst_sim_stream.moc"
