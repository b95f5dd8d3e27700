/*
 * Holds the command's port: the constructor settles the port number, speed and parity from the
 * options, falling back to the settings file, and builds the master. `open` applies those values
 * to the port. `exchange` is the one path for every request: it keeps the line's silence since the
 * previous reply, sends, runs a local event loop until the reply or a stop, then maps the reply's
 * status to an exit status, printing any failure. `portFailure` is set by the master's signal
 * during an exchange and read when the reply comes. `sinceReply` carries the timing from one
 * exchange to the next.
 */
#include "Line.h"

#include "Console.h"
#include "ExitStatus.h"
#include "device/DeviceErrors.h"
#include "device/GatewayErrors.h"
#include "device/LineSettings.h"
#include "device/RequestKinds.h"
#include "platform/SerialDevices.h"
#include "platform/Settings.h"
#include "platform/StopSignals.h"
#include "platform/TComPort.h"
#include "platform/TIniFile.h"
#include "platform/TcpLink.h"
#include "port/LineTiming.h"
#include "port/ModbusMaster.h"
#include "port/StatusTexts.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <cmath>

namespace {
// A shorter silence after an answer is waited for without the event loop.
constexpr qint64 kTimedSilenceUs = 5000;
} // namespace

Line::Line(const Options& o, StopSignals& stop)
    : stop(stop), ini(std::make_unique<TIniFile>(o.settingsFile.isEmpty() ? settings::DefaultPath()
                                                                          : o.settingsFile)),
      path(o.portDevice) {
    // The burst object is kept for the whole constructor, so it spans every settings read below.
    const TIniFile::Burst burst(*ini);
    // What the settings file holds, with the replacements the window makes for values it
    // cannot use: port 1, 9600 baud (for a speed the selectors have no item for), no parity.
    number = path.isEmpty() ? o.portNumber : 0;
    if (path.isEmpty() && number == 0) {
        number = ini->ReadInteger(settings::kConnection, settings::kPort, 1);
        // A stored port outside 1..16 falls back to 1: for example, 20 becomes 1.
        if (number < 1 || number > 16) number = 1;
    }
    // An option always wins; otherwise the stored speed passes through `ListedSpeedOr9600`.
    baud = o.baud.value_or(
        ListedSpeedOr9600(ini->ReadInteger(settings::kConnection, settings::kSpeed, kDefaultSpeed)));
    parity = o.parity.value_or(ini->ReadInteger(settings::kConnection, settings::kParity, 0));
    // The range check also covers a parity given by option: 5 becomes 0.
    if (parity < 0 || parity > 2) parity = 0;

    // The callback keeps a raw pointer to `ini`; `ini` is declared before `master`, so it is
    // destroyed after the master.
    const TIniFile* settingsFile = ini.get();
    const QString device = path;
    // Maps a port number to its device: the named path when there is one, otherwise the settings
    // file's entry for that number.
    master = std::make_unique<ModbusMaster>([settingsFile, device](int n) {
        return device.isEmpty()
                   ? settingsFile->ReadString(settings::kPorts, settings::PortKey(n), {})
                   : device;
    });
    master->setAnswerTimeout(o.timeoutMs.value_or(
        settings::TimeoutSetting(*ini, settings::kAnswerTimeout, ModbusMaster::kAnswerTimeoutMs)));
    master->Port().setConnectLimit(o.connectTimeoutMs.value_or(
        settings::TimeoutSetting(*ini, settings::kConnectTimeout, TcpLink::kConnectLimitMs)));
    connect(master.get(), &ModbusMaster::portFailed, this,
            [this](PortFailure where) { portFailure = int(where); });
}

Line::~Line() {
    close();
}

QString Line::device() const {
    // Number 0 (a port named by path) is asked for as 1, the same value `open` gives the port.
    return master->Port().deviceOf(number > 0 ? number : 1);
}

int Line::open() {
    TComPort& port = master->Port();
    port.setPortNumber(number > 0 ? number : 1);
    port.setBaud(baud);
    port.setParity(parity);
    // On failure the message is printed here, so callers only pass the status on.
    if (port.open()) return status::Done;
    Err(PortOpenFailedText(number, port, NextRequest::None));
    return status::Port;
}

// Only the stored values and the open port change; nothing is sent to the device.
void Line::setSettings(ScanLine line) {
    baud = line.baud;
    parity = line.parity;
    master->Port().setBaud(baud);
    master->Port().setParity(parity);
}

void Line::close() {
    if (!master) return;
    // The pending exchange is abandoned before the port closes.
    master->AbandonExchange();
    master->Port().close();
}

bool Line::stopped() const {
    return stop.caught() != 0;
}

int Line::stopStatus() const {
    // For example, SIGINT (2) gives 130.
    return stopped() ? status::Interrupted(stop.caught()) : status::Done;
}

Line::Result Line::exchange(const std::function<bool(ModbusMaster&, ReplyHandler)>& send,
                            const QString& context) {
    Result result;
    // A stop that came before sending means nothing goes out.
    if (interrupted()) {
        result.status = stopStatus();
        return result;
    }
    const auto say = [&context](const QString& text) {
        // The window's texts keep their leading blanks; behind a context they go.
        Err(context.isEmpty() ? text : context + text.trimmed());
    };
    // A receive failure has its own text; otherwise the port's failure text is used, and when that
    // is empty, the port's name and last error text.
    const auto sayPort = [this, &say] {
        const TComPort& port = master->Port();
        if (portFailure == int(PortFailure::Receive)) return say(kStatusReceiveError);
        const QString reason = PortFailureText(port, repeats ? NextRequest::Follows : NextRequest::None);
        say(reason.isEmpty()
                ? QStringLiteral("Порт (%1): %2").arg(port.deviceName(), port.lastErrorText())
                : reason);
    };
    // The frames on the line keep their silence between them; the master sends at once. A
    // silence of a few milliseconds (at 9600 baud and above) is kept to the microsecond
    // rather than rounded up to the timer's whole milliseconds. A gateway keeps it itself.
    if (sinceReply.isValid() && master->Port().setsLine()) {
        // Example: a silence of 4.01 ms gives 4010 µs; after 1000 µs since the reply, 3010 µs
        // remain, which is under 5000, so `usleep` is used. A 7200 µs gap would instead wait
        // (7200+999)/1000 = 8 ms on the event loop.
        const qint64 gapUs = qint64(std::ceil(1000 * SilenceMs(baud, parity != 0))) -
                             sinceReply.nsecsElapsed() / 1000;
        if (gapUs >= kTimedSilenceUs) {
            if (!wait(int((gapUs + 999) / 1000))) {
                result.status = stopStatus();
                return result;
            }
        } else if (gapUs > 0) {
            QThread::usleep(static_cast<unsigned long>(gapUs));
        }
    }
    QEventLoop loop;
    bool replied = false;
    // Reset before sending, so only a failure reported during this exchange counts.
    portFailure = -1;
    // The handler may run inside `send` itself, so `replied` is checked before entering the loop.
    const bool sent = send(*master, [&](const ModbusReply& r) {
        result.reply = r;
        replied = true;
        loop.quit();
    });
    if (!sent) {
        sayPort();
        result.status = status::Port;
        return result;
    }
    if (!replied) {
        // While `stopWaits` is set, a stop does not end the wait, and the loop runs until the
        // reply.
        if (!stopWaits) connect(&stop, &StopSignals::stopRequested, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Restarted even when stopped, so the next exchange still keeps its silence.
    sinceReply.start();
    if (!replied) {
        // Stopped: the answer is not waited for.
        master->AbandonExchange();
        result.status = stopStatus();
        return result;
    }
    switch (result.reply.status) {
    case ReplyStatus::Answered:
        result.status = status::Done;
        break;
    case ReplyStatus::Exception: {
        const uint8_t code = result.reply.exceptionCode;
        say(ExceptionText(master->Port(), code).value_or(
            QStringLiteral("ответ с исключением: код %1").arg(code)));
        result.status = status::Refused;
        break;
    }
    case ReplyStatus::NoAnswer:
        // The port's device went away or a gateway's connection failed: that is the cause.
        if (portFailure == int(PortFailure::Lost)) {
            sayPort();
            result.status = status::Port;
            break;
        }
        // CRC errors are reported before the no-answer text, since a damaged answer still counts
        // as none.
        if (result.reply.crcErrors > 0) say(kStatusBadCrc);
        say(kStatusNoAnswer);
        result.status = status::NoAnswer;
        break;
    case ReplyStatus::PortFailed:
        sayPort();
        result.status = status::Port;
        break;
    case ReplyStatus::Abandoned: // given up on a stop: nothing more to say
        result.status = stopStatus();
        break;
    }
    return result;
}

Line::Result Line::send(const TInquiry& q, const QString& context) {
    // `SenderOf` gives the member function of the master for the inquiry's kind, called on `m`.
    return exchange([&q](ModbusMaster& m, ReplyHandler h) { return (m.*SenderOf(q.Kind))(q, std::move(h)); },
                    context);
}

bool Line::wait(int ms) {
    if (interrupted()) return false;
    // Zero or negative waits return at once, unless a stop has already come.
    if (ms <= 0) return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (!stopWaits) connect(&stop, &StopSignals::stopRequested, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec();
    // The loop ends either on the timer or on a stop; the result tells which by checking for a
    // stop.
    return !interrupted();
}
