#include "Simulator.h"

#include "port/Crc16.h"
#include "port/LineTiming.h"
#include "port/IndicatorFrame.h"

#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {
int baudOf(speed_t s) {
    switch (s) {
    case B300: return 300;
    case B600: return 600;
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
    }
}
} // namespace

std::optional<Fault> Fault::parse(const QString& text) {
    const QStringList p = text.split(u':');
    Fault f;
    const QString k = p.value(0);
    if (k == u"drop") f.kind = Drop;
    else if (k == u"crc") f.kind = BadCrc;
    else if (k == u"other") f.kind = OtherAddress;
    else if (k == u"repeat") f.kind = Repeat;
    else if (k == u"exc" && p.size() == 2) f = {Exception, p[1].toInt(), {}, 0, 0};
    else if (k == u"delay" && p.size() == 2) f = {Delay, 0, {}, p[1].toInt(), 0};
    else if (k == u"noise" && p.size() == 2) f = {Noise, 0, {}, 0, p[1].toInt()};
    else if (k == u"refuse" && p.size() == 3) {
        bool regOk = false, codeOk = false;
        f.kind = RefuseWrite;
        f.reg = p[1].toInt(&regOk);
        f.code = p[2].toInt(&codeOk);
        if (!regOk || !codeOk || f.reg < 0 || f.reg > 0xFFFF || f.code < 1 || f.code > 255) return std::nullopt;
    }
    else if (k == u"split" && p.size() >= 2) {
        f.kind = Split;
        for (const QString& n : p[1].split(u',')) f.parts << n.toInt();
        f.delayMs = p.size() > 2 ? p[2].toInt() : 50;
    } else return std::nullopt;
    return f;
}

// Whether a function-6 or function-16 request writes register `reg`.
static bool WritesRegister(const QByteArray& request, int reg) {
    if (request.size() < 6) return false;
    const int function = uint8_t(request[1]);
    const int first = (uint8_t(request[2]) << 8) | uint8_t(request[3]);
    if (function == 0x06) return first == reg;
    if (function != 0x10) return false;
    const int count = (uint8_t(request[4]) << 8) | uint8_t(request[5]);
    return reg >= first && reg < first + count;
}

int RequestLength(const QByteArray& head) {
    if (head.size() < 2) return 0;
    switch (uint8_t(head[1])) {
    case 0x03:
    case 0x06: return 8;
    case 0x10: return head.size() < 7 ? 0 : 9 + uint8_t(head[6]);
    case 0x14: return 11;
    case 0x00: // the indicator's frames: 03 00 F0 + CRC, 03 00 E0 + setup + CRC
        if (head.size() < 3) return 0;
        if (uint8_t(head[2]) == kIndicatorReadCommand) return kIndicatorReadLength;
        if (uint8_t(head[2]) == kIndicatorWriteCommand) return kIndicatorFrameLength;
        return 8;
    default: return 8; // unknown functions: taken as an 8-byte request, answered with code 1
    }
}

Simulator::Simulator(QObject* parent) : QObject(parent) {
    stream = new InfoStream(
        model, [this](const QByteArray& b) { writeNow(b); }, [this] { return lineSpeed(); },
        [this] { return inputWaiting(); }, this);
    connect(stream, &InfoStream::frameSent, this, &Simulator::infoFrameSent);
    silence = new QTimer(this);
    silence->setSingleShot(true);
    // A frame that stays incomplete or corrupt through a pause on the line is discarded,
    // as the device does after 3.5 characters of silence.
    // RTU framing proper: after the silence, bytes with a correct CRC are one frame, whatever
    // their header announced (the ratio writes announce 16 data bytes and send 4).
    connect(silence, &QTimer::timeout, this, [this] {
        const QByteArray frame = pending;
        pending.clear();
        if (frame.size() >= 4 && Crc16(reinterpret_cast<const uint8_t*>(frame.constData()), int(frame.size())) == 0)
            takeFrame(frame);
    });
    reopenPoll = new QTimer(this);
    reopenPoll->setInterval(20);
    connect(reopenPoll, &QTimer::timeout, this, [this] {
        reopenPoll->stop();
        if (notifier) notifier->setEnabled(true);
    });
}

Simulator::~Simulator() {
    if (masterFd >= 0) ::close(masterFd);
}

bool Simulator::start(QString* error) {
    masterFd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    // Not inherited by programs started meanwhile (a test's it4416-cli): a copy held there
    // would keep the terminal from hanging up when the simulator goes, as an adapter pulled
    // out does.
    if (masterFd >= 0) ::fcntl(masterFd, F_SETFD, FD_CLOEXEC);
    if (masterFd < 0 || ::grantpt(masterFd) != 0 || ::unlockpt(masterFd) != 0) {
        if (error) *error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    slavePath = QString::fromLocal8Bit(::ptsname(masterFd));
    termios t{};
    if (::tcgetattr(masterFd, &t) == 0) {
        ::cfmakeraw(&t);
        ::cfsetspeed(&t, B9600);
        ::tcsetattr(masterFd, TCSANOW, &t);
    }
    notifier = new QSocketNotifier(masterFd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] { onReadable(); });
    stream->start();
    return true;
}

void Simulator::stop() {
    delete notifier;
    notifier = nullptr;
    if (masterFd >= 0) ::close(masterFd);
    masterFd = -1;
}

DeviceModel& Simulator::addDevice(uint8_t address) {
    if (DeviceModel* there = deviceAt(address)) return *there;
    auto d = std::make_unique<DeviceModel>();
    d->setAddress(address);
    d->setWord(reg::LogicalAddress, address);
    d->setWord(reg::DeviceNumber, uint16_t(1234 + address));
    d->setNominal(220.0f + address, 5.0f + 0.25f * address);
    d->setDrift(model.drifts());
    others.push_back(std::move(d));
    return *others.back();
}

DeviceModel* Simulator::deviceAt(uint8_t address) {
    if (model.address() == address) return &model;
    for (const auto& d : others)
        if (d->address() == address) return d.get();
    return nullptr;
}

void Simulator::setAddressFault(uint8_t address, const Fault& f) {
    if (f.kind == Fault::None) addressFaults.remove(address);
    else addressFaults[address] = f;
}

void Simulator::setInfoStream(bool on) { model.setWord(reg::Channel2Mode, on ? 0 : 1); }

int Simulator::lineSpeed() const {
    termios t{};
    if (masterFd < 0 || ::tcgetattr(masterFd, &t) != 0) return 0;
    return baudOf(::cfgetospeed(&t));
}

bool Simulator::inputWaiting() const {
    int n = 0;
    return masterFd >= 0 && ::ioctl(masterFd, FIONREAD, &n) == 0 && n > 0;
}

void Simulator::setWireTiming(bool on, int turnaroundMs) {
    wireTiming = on;
    turnaround = turnaroundMs;
}

void Simulator::setFaultRate(double p, quint32 seed) {
    faultRate = p;
    rng.seed(seed);
}

bool Simulator::lineParity() const {
    termios t{};
    return masterFd >= 0 && ::tcgetattr(masterFd, &t) == 0 && (t.c_cflag & PARENB);
}

bool Simulator::lineOddParity() const {
    // A pseudo-terminal clears PARENB whatever the PC sets, but keeps PARODD.
    termios t{};
    return masterFd >= 0 && ::tcgetattr(masterFd, &t) == 0 && (t.c_cflag & PARODD);
}

double Simulator::charMs() const {
    return CharMs(lineSpeed() > 0 ? lineSpeed() : 9600, lineParity());
}

int Simulator::wireDelayMs(int requestBytes, int answerBytes) {
    // The request on the wire, the line's silence before the device answers, the answer on
    // the wire and the device's own turnaround. Whole milliseconds for the timer, with the
    // remainder carried to the next answer, so the pace is right on average.
    const double ms = (requestBytes + answerBytes) * charMs() +
                      SilenceMs(lineSpeed() > 0 ? lineSpeed() : 9600, lineParity()) + turnaround + paceCarry;
    const int whole = int(std::lround(ms));
    paceCarry = ms - whole;
    return whole;
}

void Simulator::onReadable() {
    char buf[512];
    for (;;) {
        const ssize_t n = ::read(masterFd, buf, sizeof buf);
        if (n > 0) {
            pending.append(buf, int(n));
            stream->pause(); // the device listens: no information frame for a while
            continue;
        }
        if (n < 0 && errno == EIO) {
            // No one has the terminal open: wait for the PC side to open it again.
            notifier->setEnabled(false);
            reopenPoll->start();
            pending.clear();
        }
        break;
    }
    takeFrames();
}

void Simulator::takeFrames() {
    for (;;) {
        const int length = RequestLength(pending);
        if (length == 0 || pending.size() < length) break;
        const QByteArray frame = pending.left(length);
        if (Crc16(reinterpret_cast<const uint8_t*>(frame.constData()), length) != 0) break;
        pending.remove(0, length);
        takeFrame(frame);
    }
    if (!pending.isEmpty()) silence->start(std::max(5, int(std::ceil(3.5 * charMs()))));
}

void Simulator::takeFrame(const QByteArray& frame) {
    ++requests;
    last = frame;
    emit requestReceived(frame);
    answer(frame);
}

std::optional<QByteArray> Simulator::replyTo(const QByteArray& request) {
    // The indicator's frames reach it whatever the device's address; it works at 9600 baud.
    if (IndicatorModel::isIndicatorFrame(request)) {
        if (lineSpeed() != 9600) return std::nullopt;
        return indicatorModel.handle(request);
    }
    // At another speed than the device's the request would be garbage to it. Each device
    // of the line keeps the speed and parity written to it.
    const DeviceModel* addressed = request.isEmpty() ? nullptr : deviceAt(uint8_t(request[0]));
    const DeviceModel& speaker = addressed ? *addressed : model;
    const int deviceSpeed = requiredSpeed ? requiredSpeed : speaker.writtenSpeed();
    if (deviceSpeed && lineSpeed() != deviceSpeed) return std::nullopt;
    // So is a request with another parity: the device sees parity errors.
    const int deviceParity = requiredParity >= 0 ? requiredParity : speaker.writtenParity();
    if (deviceParity >= 0 && lineOddParity() != (deviceParity == 1)) return std::nullopt;
    if (auto reply = model.handle(request)) return reply;
    for (const auto& d : others)
        if (auto reply = d->handle(request)) return reply;
    return std::nullopt;
}

void Simulator::answer(const QByteArray& request) {
    std::optional<Fault> plan; // taken even when the request goes unanswered
    if (planned.contains(requests)) plan = planned.take(requests);
    if (!answering) return;
    Fault fault = addressFaults.value(uint8_t(request[0]), persistent);
    if (fault.kind == Fault::RefuseWrite) {
        // The device refuses the one setting before taking it; everything else is answered.
        if (WritesRegister(request, fault.reg) && deviceAt(uint8_t(request[0]))) {
            ++injected[faultName(fault)];
            QByteArray e;
            e.append(request[0]);
            e.append(char(uint8_t(request[1]) | 0x80));
            e.append(char(fault.code));
            transmit(WithCrc(e), Fault{}, wireTiming ? wireDelayMs(int(request.size()), 5) : 0);
            return;
        }
        fault = Fault{};
    }
    const std::optional<QByteArray> reply = replyTo(request);
    if (!reply) return;
    if (plan) fault = *plan;
    else if (!oneShot.isEmpty()) fault = oneShot.dequeue();
    else if (fault.kind == Fault::None && faultRate > 0 && rng.generateDouble() < faultRate) {
        // Every kind of fault, a delay once short and once past the master's time-out.
        const Fault::Kind kinds[] = {Fault::Drop,  Fault::BadCrc,    Fault::Split,
                                     Fault::Delay, Fault::Delay,     Fault::Noise,
                                     Fault::OtherAddress, Fault::Repeat, Fault::Exception};
        const int pick = int(rng.bounded(int(std::size(kinds))));
        fault.kind = kinds[pick];
        fault.parts = {3};
        fault.delayMs = fault.kind == Fault::Delay ? (pick == 4 ? lateMs : 20) : 20;
        fault.noiseBytes = 3;
        fault.code = 2;
    }
    if (fault.kind != Fault::None) ++injected[faultName(fault)];
    int delay = 0;
    if (wireTiming)
        delay = wireDelayMs(int(request.size()), int(reply->size()));
    transmit(*reply, fault, delay);
}

void Simulator::transmit(QByteArray bytes, const Fault& fault, int delayMs) {
    switch (fault.kind) {
    case Fault::Drop: return;
    case Fault::BadCrc: bytes[bytes.size() - 1] = char(bytes.back() ^ 0x5A); break;
    case Fault::Exception: {
        QByteArray e;
        e.append(bytes[0]);
        e.append(char(uint8_t(bytes[1]) | 0x80));
        e.append(char(fault.code));
        bytes = WithCrc(e);
        break;
    }
    case Fault::OtherAddress:
        bytes[0] = char(uint8_t(bytes[0]) + 1);
        bytes = WithCrc(bytes.left(bytes.size() - 2));
        break;
    case Fault::Repeat: bytes += bytes; break;
    case Fault::Delay: delayMs += fault.delayMs; break;
    case Fault::Noise:
        for (int i = 0; i < fault.noiseBytes; ++i) bytes.prepend(char(rng.bounded(256)));
        break;
    default: break;
    }
    if (fault.kind == Fault::Split) {
        int at = 0, when = delayMs;
        for (int size : fault.parts) {
            const QByteArray part = bytes.mid(at, size);
            at += size;
            ++scheduled;
            QTimer::singleShot(when, Qt::PreciseTimer, this, [this, part] {
                --scheduled;
                writeNow(part);
            });
            when += fault.delayMs;
        }
        const QByteArray rest = bytes.mid(at);
        ++scheduled;
        QTimer::singleShot(when, Qt::PreciseTimer, this, [this, rest, bytes] {
            --scheduled;
            writeNow(rest);
            emit answerSent(bytes);
        });
        return;
    }
    if (delayMs <= 0) {
        writeNow(bytes);
        emit answerSent(bytes);
        return;
    }
    ++scheduled;
    QTimer::singleShot(delayMs, Qt::PreciseTimer, this, [this, bytes] {
        --scheduled;
        writeNow(bytes);
        emit answerSent(bytes);
    });
}

void Simulator::sendRaw(const QByteArray& bytes) { writeNow(bytes); }

QString Simulator::faultName(const Fault& f) const {
    switch (f.kind) {
    case Fault::None: return QStringLiteral("none");
    case Fault::Drop: return QStringLiteral("drop");
    case Fault::BadCrc: return QStringLiteral("crc");
    case Fault::Exception: return QStringLiteral("exc");
    case Fault::RefuseWrite: return QStringLiteral("refuse");
    case Fault::Split: return QStringLiteral("split");
    case Fault::Delay: return f.delayMs >= lateMs ? QStringLiteral("late") : QStringLiteral("delay");
    case Fault::Noise: return QStringLiteral("noise");
    case Fault::OtherAddress: return QStringLiteral("other");
    case Fault::Repeat: return QStringLiteral("repeat");
    }
    return {};
}

void Simulator::writeNow(const QByteArray& bytes) {
    if (masterFd < 0 || bytes.isEmpty()) return;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(masterFd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0) break;
        done += n;
    }
}

} // namespace sim
