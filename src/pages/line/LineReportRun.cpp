/*
 * Reads, device by device, everything a line protocol needs, through one background RequestOwner
 * on the host's master. start() fills the protocol's header from the port and the settings, starts
 * the LineReportRead, and sends its first request. Each reply goes to read.take, and a timer waits
 * out the line's silence before sendStep sends the next one. end() copies the devices, attaches
 * each one's last recorded write, and emits finished. The waiting flag marks the pause, so that
 * stop() or end() can make a pending timer do nothing.
 */
#include "pages/line/LineReportRun.h"

#include "device/ConfigCompare.h"
#include "device/RequestKinds.h"
#include "pages/PageHost.h"
#include "platform/Settings.h"
#include "platform/TComPort.h"
#include "platform/TIniFile.h"
#include "port/LineTiming.h"
#include "port/ModbusMaster.h"
#include "port/RequestOwner.h"
#include "widgets/Handlers.h"

#include <QTimer>
#include <cmath>

LineReportRun::LineReportRun(PageHost& host, QObject* parent)
    : QObject(parent), host(host), owner(std::make_unique<RequestOwner>(host.Master(), RequestOwner::Background{})) {}

LineReportRun::~LineReportRun() {
    // Only a running read has a request to take back; a pending pause timer was made with this
    // object as its context, so it is not called after destruction.
    if (read.running()) owner->drop();
}

void LineReportRun::UseParties(const std::optional<QString>& o, const std::optional<QString>& e) {
    object = o;
    engineer = e;
}

void LineReportRun::RecordWrite(const QString& identity, const QString& outcome) {
    writes.insert(identity, outcome);
}

bool LineReportRun::start(const QList<int>& addresses) {
    // Refused during the pause too, since running() includes waiting.
    if (running()) return false;
    const TComPort& port = host.Master().Port();
    // Reset so that nothing from an earlier protocol remains.
    data = LineReport{};
    data.toolVersion = QStringLiteral(IT4416_VERSION);
    // A party given through UseParties replaces the settings file's entry, even when the given
    // text is empty; std::nullopt falls back to the file.
    data.object = object.value_or(host.Ini().ReadString(settings::kReport, settings::kReportObject, {}));
    data.engineer =
        engineer.value_or(host.Ini().ReadString(settings::kReport, settings::kReportEngineer, {}));
    data.port = port.deviceName();
    data.baud = port.baud();
    data.parity = port.parity();
    // Set to -1 so that the first sendStep always announces device 0.
    shownIndex = -1;
    read.start(addresses);
    // A read that does not run after start has nothing to ask: it ends at once with no failure,
    // and start still returns true.
    if (!read.running()) {
        end({});
        return true;
    }
    sendStep();
    return true;
}

void LineReportRun::stop() {
    // Stop emits no finished; clearing waiting makes a timer already set return without sending.
    read.cancel();
    waiting = false;
    owner->drop();
}

void LineReportRun::sendStep() {
    // Announced once per device, not once per request.
    if (read.deviceIndex() != shownIndex) {
        shownIndex = read.deviceIndex();
        emit deviceStarted(shownIndex, int(read.devices().size()), read.devices()[shownIndex].address);
    }
    const TInquiry q = read.request();
    const bool sent = owner->send(SenderOf(q.Kind), q, [this](const ModbusReply& r) {
        // Given up with the read itself: nothing follows it.
        if (r.abandoned()) return;
        // Only a port failure ends the run early; any other reply, a silent or refused one
        // included, goes to read.take and the read goes on.
        if (r.status == ReplyStatus::PortFailed) return end(QStringLiteral("ошибка порта"));
        read.take(r);
        stepTaken();
    });
    // A port that cannot be used has said so in its own message.
    if (!sent) end(QStringLiteral("ошибка порта"));
}

void LineReportRun::stepTaken() {
    // The read finished with this reply, so the run ends without a failure.
    if (!read.running()) return end({});
    // The line's silence after the answer before the next request.
    const TComPort& port = host.Master().Port();
    waiting = true;
    // The silence is rounded up to whole milliseconds, so 1.2 ms waits 2 ms; the second argument
    // tells whether parity is in use.
    QTimer::singleShot(int(std::ceil(SilenceMs(port.baud(), port.parity() != 0))), this, [this] {
        // stop() or end() cleared the flag in the meantime, so the late timer sends nothing.
        if (!waiting) return;
        waiting = false;
        RunGuarded([this] { sendStep(); });
    });
}

void LineReportRun::end(const QString& portFailure) {
    // Both the read and the flag are cleared before finished, so listeners see running() false.
    read.cancel();
    waiting = false;
    data.devices = read.devices();
    for (LineReportDevice& d : data.devices)
        if (d.config) d.lastWrite = writes.value(DeviceIdentity(*d.config));
    data.at = QDateTime::currentDateTime();
    emit finished(portFailure);
}
