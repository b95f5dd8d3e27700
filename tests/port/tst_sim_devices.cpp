// The simulated transducer's clock, pulse output, external indicator and information
// stream, seen from the PC's side of the pseudo-terminal: through the Modbus master with a
// short time-out, or as raw bytes on the line.
#include "MasterOnSim.h"
#include "Simulator.h"
#include "platform/TComPort.h"
#include "port/Crc16.h"
#include "port/IndicatorFrame.h"
#include "port/InfoFrame.h"
#include "port/ModbusMaster.h"
#include "device/RegisterData.h"
#include "device/Registers.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QtTest>
#include <array>
#include <cmath>
#include <fcntl.h>
#include <memory>
#include <termios.h>
#include <unistd.h>

namespace {
constexpr int kTimeoutMs = 300;

const uint8_t* u8(const QByteArray& b, int at = 0) { return reinterpret_cast<const uint8_t*>(b.constData()) + at; }
bool crcOk(const QByteArray& b) { return Crc16(u8(b), int(b.size())) == 0; }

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

class TestSimDevices : public QObject {
    Q_OBJECT
    std::unique_ptr<sim::Simulator> sim;
    std::unique_ptr<ModbusMaster> m;

    Outcome write06(uint16_t number, uint16_t value) {
        TInquiry q;
        q.Address = 1;
        q.StartRegister = number;
        q.WordValue = value;
        return Exchange(*m, [&](ReplyHandler h) { return m->SendInquiryWrite06(q, std::move(h)); });
    }
    Outcome writeClock(const std::array<uint16_t, 6>& words) {
        TInquiry q;
        q.StartRegister = reg::Clock;
        q.RegisterCount = 6;
        q.Values = words.data();
        q.Kind = 17;
        return Exchange(*m, [&](ReplyHandler h) { return m->SendInquiryWrite16(q, std::move(h)); });
    }
    // The seven clock words, or an empty list when the read failed.
    QList<uint16_t> readClock() {
        const Outcome o = ReadRegisters(*m, reg::Clock, 7);
        QList<uint16_t> w;
        if (o.answer.size() != 19) return w;
        for (int i = 0; i < 7; ++i) w << uint16_t(uint8_t(o.answer[3 + 2 * i]) << 8 | uint8_t(o.answer[4 + 2 * i]));
        return w;
    }
    static QDateTime clockTime(const QList<uint16_t>& w) {
        return QDateTime(QDate(w[5], w[4], w[3]), QTime(w[2], w[1], w[0]));
    }
    Outcome indicator(uint8_t kind, const uint8_t* frame, int length, int answerLength) {
        return Exchange(*m, [&](ReplyHandler h) { return m->SendIndicatorFrame(kind, frame, length, answerLength, std::move(h)); });
    }

private slots:
    void init() {
        sim = std::make_unique<sim::Simulator>();
        QString error;
        QVERIFY2(sim->start(&error), qPrintable(error));
        sim->device().setDrift(false);
        m = MasterOn(*sim, kTimeoutMs);
    }
    void cleanup() {
        m.reset();
        sim.reset();
    }

    void clockRunsWithThePcClock() {
        const QList<uint16_t> w = readClock();
        QCOMPARE(w.size(), 7);
        const QDateTime now = QDateTime::currentDateTime();
        QVERIFY2(std::abs(clockTime(w).secsTo(now)) <= 2, qPrintable(clockTime(w).toString()));
        QCOMPARE(int(w[5]), now.date().year()); // with the century
        QCOMPARE(int(w[6]), now.date().dayOfWeek() % 7);
    }

    void clockWriteRoundTripsAndTicks() {
        // The last second of 2025: read back at once it is the written time, a little later
        // the clock has gone on into 2026.
        const Outcome written = writeClock({59, 59, 23, 31, 12, 2025});
        QVERIFY(written.ended);
        QCOMPARE(written.exception, -1);
        QCOMPARE(written.answer.left(6), QByteArray::fromHex("011009000006"));
        QCOMPARE(readClock(), (QList<uint16_t>{59, 59, 23, 31, 12, 2025, 3})); // a Wednesday
        QTest::qWait(1100);
        const QList<uint16_t> later = readClock();
        QCOMPARE(later.size(), 7);
        const qint64 gone = QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)).secsTo(clockTime(later));
        QVERIFY2(gone >= 1 && gone <= 3, qPrintable(clockTime(later).toString()));
        QCOMPARE(later[5], uint16_t(2026));
    }

    void clockWriteChecked_data() {
        QTest::addColumn<QList<uint16_t>>("words"); // seconds, minutes, hours, day, month, year
        QTest::addColumn<bool>("accepted");
        QTest::newRow("29 February of a leap year") << QList<uint16_t>{0, 30, 12, 29, 2, 2028} << true;
        QTest::newRow("29 February of another year") << QList<uint16_t>{0, 30, 12, 29, 2, 2027} << false;
        QTest::newRow("month 13") << QList<uint16_t>{0, 30, 12, 1, 13, 2026} << false;
        QTest::newRow("month 0") << QList<uint16_t>{0, 30, 12, 1, 0, 2026} << false;
        QTest::newRow("31 April") << QList<uint16_t>{0, 30, 12, 31, 4, 2026} << false;
        QTest::newRow("hour 24") << QList<uint16_t>{0, 0, 24, 1, 1, 2026} << false;
        QTest::newRow("minute 60") << QList<uint16_t>{0, 60, 12, 1, 1, 2026} << false;
        QTest::newRow("second 60") << QList<uint16_t>{60, 0, 12, 1, 1, 2026} << false;
        QTest::newRow("year without century") << QList<uint16_t>{0, 30, 12, 1, 1, 26} << false;
    }
    void clockWriteChecked() {
        QFETCH(QList<uint16_t>, words);
        QFETCH(bool, accepted);
        std::array<uint16_t, 6> w{};
        std::copy(words.begin(), words.end(), w.begin());
        const Outcome o = writeClock(w);
        QVERIFY(o.ended);
        QCOMPARE(o.exception, accepted ? -1 : 3);
        const QList<uint16_t> now = readClock();
        QCOMPARE(now.size(), 7);
        const QDateTime expected = accepted ? QDateTime(QDate(w[5], w[4], w[3]), QTime(w[2], w[1], w[0]))
                                            : QDateTime::currentDateTime();
        QVERIFY2(std::abs(clockTime(now).secsTo(expected)) <= 2, qPrintable(clockTime(now).toString()));
    }

    void frozenClockReadsAsSet() {
        sim->device().freezeClock({0, 0, 12, 1, 13, 2026, 4});
        QCOMPARE(readClock(), (QList<uint16_t>{0, 0, 12, 1, 13, 2026, 4}));
        QTest::qWait(1100);
        QCOMPARE(readClock(), (QList<uint16_t>{0, 0, 12, 1, 13, 2026, 4}));
        sim->device().unfreezeClock();
        const QList<uint16_t> w = readClock();
        QCOMPARE(w.size(), 7);
        QVERIFY(std::abs(clockTime(w).secsTo(QDateTime::currentDateTime())) <= 2);
    }

    void pulseOutput_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("off") << 0 << true;
        QTest::newRow("reactive energy -") << 4 << true;
        QTest::newRow("5") << 5 << false;
        QTest::newRow("0xFFFF") << 0xFFFF << false;
    }
    void pulseOutput() {
        QFETCH(int, value);
        QFETCH(bool, accepted);
        sim->device().setWord(reg::PulseOutput, 2);
        const Outcome w = write06(reg::PulseOutput, uint16_t(value));
        QVERIFY(w.ended);
        QCOMPARE(w.exception, accepted ? -1 : 3);
        const Outcome r = ReadRegisters(*m, reg::PulseOutput, 1);
        QCOMPARE(r.answer.mid(3, 2), QByteArray::fromHex(accepted ? QByteArray::number(value, 16).rightJustified(4, '0') : "0002"));
        // A value set on the device itself is read as it is.
        sim->device().setWord(reg::PulseOutput, 7);
        QCOMPARE(ReadRegisters(*m, reg::PulseOutput, 1).answer.mid(3, 2), QByteArray::fromHex("0007"));
    }

    void indicatorRoundTrip() {
        // The indicator answers whatever the device's own address is.
        sim->device().setAddress(7);
        uint8_t rq[kIndicatorReadLength];
        QCOMPARE(BuildIndicatorRead(rq), kIndicatorReadLength);
        const Outcome first = indicator(12, rq, kIndicatorReadLength, kIndicatorFrameLength);
        QCOMPARE(first.answer.size(), kIndicatorFrameLength);
        QVERIFY(crcOk(first.answer));
        QCOMPARE(first.answer.left(3), QByteArray::fromHex("0300F0"));
        const IndicatorSetup initial = ParseIndicatorFrame(u8(first.answer));
        const int codes[3] = {0, 3, 9};
        const float upper[3] = {1.3f, 1.2f, 1.2f}, lower[3] = {0.0f, 0.0f, -1.2f};
        for (size_t r = 0; r < 3; ++r) {
            QCOMPARE(int(initial.rows[r].code), codes[r]);
            QCOMPARE(initial.rows[r].upper, upper[r]);
            QCOMPARE(initial.rows[r].lower, lower[r]);
        }
        QCOMPARE(int(initial.scheme), 1);

        IndicatorSetup s;
        s.rows = {IndicatorRow{25, 1.0f, 0.0f}, IndicatorRow{3, 2.0f, 0.0f}, IndicatorRow{21, 1.3f, -1.3f}};
        s.scheme = 0;
        uint8_t frame[kIndicatorFrameLength];
        QCOMPARE(BuildIndicatorWrite(frame, s), kIndicatorFrameLength);
        const QByteArray sentFrame(reinterpret_cast<const char*>(frame), kIndicatorFrameLength);
        const Outcome written = indicator(11, frame, kIndicatorFrameLength, kIndicatorWriteAnswerLength);
        QCOMPARE(written.answer, sim::WithCrc(QByteArray::fromHex("0300E000")));
        QCOMPARE(sim->indicator().writes(), 1);
        QCOMPARE(sim->indicator().setup(), sentFrame);

        const Outcome back = indicator(12, rq, kIndicatorReadLength, kIndicatorFrameLength);
        QByteArray expected = sentFrame.left(kIndicatorFrameLength - 2);
        expected[2] = char(kIndicatorReadCommand);
        QCOMPARE(back.answer, sim::WithCrc(expected));
        QCOMPARE(sim->device().storedCalibrations(), 0);
        QCOMPARE(sim->requestCount(), 3);
    }

    void indicatorWithoutAnswer_data() {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<int>("exception");
        QTest::addColumn<int>("crcErrors");
        QTest::newRow("refusing") << "refusing" << 1 << 0;
        QTest::newRow("absent") << "absent" << -1 << 0;
        QTest::newRow("line at 19200 baud") << "19200" << -1 << 0;
        QTest::newRow("answer with a bad CRC") << "crc" << -1 << 1;
        QTest::newRow("injected exception") << "exc:4" << 4 << 0;
    }
    void indicatorWithoutAnswer() {
        QFETCH(QString, condition);
        QFETCH(int, exception);
        QFETCH(int, crcErrors);
        if (condition == "refusing") sim->indicator().setRefusing(true);
        else if (condition == "absent") sim->indicator().setPresent(false);
        else if (condition == "19200") QVERIFY(m->Port().setBaud(19200));
        else sim->queueFault(*sim::Fault::parse(condition));
        uint8_t frame[kIndicatorFrameLength];
        BuildIndicatorWrite(frame, IndicatorSetup{});
        const QByteArray before = sim->indicator().setup();
        const Outcome o = indicator(11, frame, kIndicatorFrameLength, kIndicatorWriteAnswerLength);
        QVERIFY(o.ended);
        QCOMPARE(o.exception, exception);
        QCOMPARE(o.crcErrors, crcErrors);
        QCOMPARE(o.timedOut, exception < 0);
        QCOMPARE(sim->requestCount(), 1);
        // A refusing, absent or unheard indicator keeps its setup.
        const bool stored = condition == "crc" || condition.startsWith("exc");
        QCOMPARE(sim->indicator().writes(), stored ? 1 : 0);
        QCOMPARE(sim->indicator().setup() == before, !stored);
    }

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
        QCOMPARE(RegisterFloat(u8(line.bytes, 3), 3, noInfo), 5.0f);
        QVERIFY(!noInfo);
        RegisterFloat(u8(line.bytes, 3), 6, noInfo);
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

QTEST_GUILESS_MAIN(TestSimDevices)
#include "tst_sim_devices.moc"
