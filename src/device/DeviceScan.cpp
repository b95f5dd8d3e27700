#include "device/DeviceScan.h"

#include "device/DeviceErrors.h"
#include "device/LineSettings.h"
#include "device/SettingsTables.h"

#include "platform/TComPort.h"
#include "port/Inquiry.h"
#include "port/LineTiming.h"
#include "port/ModbusMaster.h"
#include "device/RegisterData.h"
#include "device/Registers.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kSpeedSlowest = 1200;
// The scan's own request kinds (its master is its own, so they meet no page).
constexpr uint8_t kProbeKind = 1;
constexpr uint8_t kIdentityKind = 2;
constexpr int kProbeRequestBytes = 8;
constexpr int kProbeAnswerBytes = 7; // one register
constexpr int kIdentityRegisters = 10;
constexpr int kIdentityAnswerBytes = 5 + 2 * kIdentityRegisters;
constexpr int kTypeOffset = 9;
} // namespace

const QStringList kFoundDeviceColumns = {"Адрес", "Скорость", "Паритет", "Версия программы", "Тип прибора"};

QStringList FoundDeviceCells(const FoundDevice& d) {
    return {QString::number(d.address), QString::number(d.line.baud), kParityItems.value(d.line.parity),
            d.version >= 0 ? QString::number(d.version) : QStringLiteral("—"), FoundDeviceTypeText(d)};
}

QString FoundDeviceTypeText(const FoundDevice& d) {
    const auto refusal = [](int code) {
        return DeviceErrorText(uint8_t(code)).value_or(QStringLiteral("код %1").arg(code)).trimmed();
    };
    if (d.exception) return QStringLiteral("ответ с исключением: ") + refusal(d.exception);
    if (d.identityException) return QStringLiteral("тип не прочитан: ") + refusal(d.identityException);
    if (d.type < 0) return QStringLiteral("тип не прочитан: нет ответа");
    return DeviceTypeText(uint16_t(d.type));
}

QString ScanEndText(bool cancelled, int found) {
    QString text = cancelled ? QStringLiteral("Поиск остановлен. ") : QStringLiteral("Поиск закончен. ");
    return text + (found ? QStringLiteral("Найдено приборов: %1").arg(found) : QStringLiteral("Приборы не найдены"));
}

QString ScanPortFailedText(const QString& device, const QString& reason) {
    return QStringLiteral("Ошибка порта %1 во время поиска \r%2").arg(device, reason);
}

qint64 ScanPlan::silentLineMs() const {
    qint64 ms = 0;
    const int addresses = std::max(0, lastAddress - firstAddress + 1);
    for (int i = 0; i < lines.size(); ++i) {
        // Each line change waits one more time-out of the line left.
        const int waits = addresses + (i + 1 < lines.size() ? 1 : 0);
        ms += qint64(waits) * DeviceScan::ProbeTimeoutMs(lines[i], marginMs);
    }
    return ms;
}

ScanPlan ScanPlan::Quick(ScanLine current) {
    ScanPlan p;
    p.lines = {current};
    p.firstAddress = 1;
    p.lastAddress = 10;
    return p;
}

ScanPlan ScanPlan::Full(ScanLine current, const QList<int>& bauds, const QList<int>& parities) {
    QList<int> speeds = bauds;
    std::sort(speeds.begin(), speeds.end(), std::greater<int>());
    QList<int> order;
    if (parities.contains(current.parity)) order << current.parity;
    for (int p : parities)
        if (!order.contains(p)) order << p;
    ScanPlan plan;
    if (bauds.contains(current.baud) && parities.contains(current.parity)) plan.lines << current;
    for (int p : order)
        for (int b : speeds)
            if (!plan.lines.contains(ScanLine{b, p})) plan.lines << ScanLine{b, p};
    return plan;
}

int DeviceScan::ProbeTimeoutMs(ScanLine line, int marginMs) {
    const bool parity = line.parity != 0;
    const double wire = (kProbeRequestBytes + kProbeAnswerBytes) * CharMs(line.baud, parity) +
                        SilenceMs(line.baud, parity);
    return int(std::ceil(wire)) + std::max(0, marginMs);
}

DeviceScan::DeviceScan(QString device, QObject* parent)
    : QObject(parent), deviceName(std::move(device)),
      master(std::make_unique<ModbusMaster>([this](int) { return deviceName; })) {
    pause.setSingleShot(true);
    connect(&pause, &QTimer::timeout, this, &DeviceScan::sendNext);
    ModbusMaster* m = master.get();
    connect(m, &ModbusMaster::exchangeEnded, this, [this] {
        if (active) probeEnded();
    });
    connect(m, &ModbusMaster::portFailed, this, [this] {
        if (!active) return;
        const QString reason = master->Port().lastErrorText();
        stop();
        emit failed(reason);
    });
}

DeviceScan::~DeviceScan() = default;

bool DeviceScan::start(const ScanPlan& p) {
    if (active) return false;
    plan = p;
    // A port that cannot set the line's speed and parity (a gateway keeps its own) reaches
    // the devices at one speed and parity only: the plan's first, the likeliest.
    gateway = !master->Port().setsLine();
    if (gateway && plan.lines.size() > 1) plan.lines = {plan.lines.first()};
    devices.clear();
    probesDone = 0;
    lineIndex = 0;
    address = plan.firstAddress;
    step = Step::Probe;
    TComPort& port = master->Port();
    if (plan.probes() == 0) {
        emit finished(false);
        return true;
    }
    port.setBaud(plan.lines[0].baud);
    port.setParity(plan.lines[0].parity);
    if (!port.open()) {
        emit failed(port.lastErrorText());
        return false;
    }
    active = true;
    sendNext();
    if (active) emit progress(0, total());
    return true;
}

void DeviceScan::cancel() {
    if (active) finish(true);
}

qint64 DeviceScan::remainingMs() const {
    if (!active) return 0;
    const int perLine = plan.lastAddress - plan.firstAddress + 1;
    const int last = int(plan.lines.size()) - 1;
    qint64 ms = qint64(plan.lastAddress - address + 1 + (lineIndex < last ? 1 : 0)) *
                ProbeTimeoutMs(plan.lines[lineIndex], plan.marginMs);
    for (int i = lineIndex + 1; i <= last; ++i)
        ms += qint64(perLine + (i < last ? 1 : 0)) * ProbeTimeoutMs(plan.lines[i], plan.marginMs);
    return ms;
}

ScanLine DeviceScan::waitLine() const {
    // A gateway runs its line at a speed of its own, which may be the slowest.
    return gateway ? ScanLine{kSpeedSlowest, 1} : plan.lines[lineIndex];
}

void DeviceScan::sendNext() {
    if (!active) return;
    const ScanLine line = plan.lines[lineIndex];
    const ScanLine wait = waitLine();
    TInquiry q;
    q.Address = uint16_t(address);
    q.StartRegister = reg::MainParams;
    if (step == Step::Probe) {
        candidate = FoundDevice{address, line};
        q.RegisterCount = 1;
        q.AnswerLength = kProbeAnswerBytes;
        q.Kind = kProbeKind;
        emit probing(address, line);
    } else {
        q.RegisterCount = kIdentityRegisters;
        q.AnswerLength = kIdentityAnswerBytes;
        q.Kind = kIdentityKind;
    }
    // The identity block is longer than the probe's answer: its own time on the line.
    const int answerBytes = step == Step::Probe ? kProbeAnswerBytes : kIdentityAnswerBytes;
    const int extra = int(std::ceil((answerBytes - kProbeAnswerBytes) * CharMs(wait.baud, wait.parity != 0)));
    master->setAnswerTimeout(ProbeTimeoutMs(wait, plan.marginMs) + extra);
    // A port failure ends the scan through portFailed.
    master->SendInquiry(q, [this](const ModbusReply& r) {
        if (!active) return;
        if (r.status == ReplyStatus::Exception)
            (r.kind == kProbeKind ? candidate.exception : candidate.identityException) = r.exceptionCode;
        if (!r.answered()) return;
        if (r.kind == kProbeKind) candidate.version = RegisterWord(r.data(), 0);
        if (r.kind == kIdentityKind) candidate.type = RegisterWord(r.data(), kTypeOffset);
    });
}

void DeviceScan::probeEnded() {
    const bool answered = candidate.version >= 0 || candidate.exception != 0;
    if (step == Step::Probe && answered && candidate.exception == 0) {
        // A transducer answers: its identity block next, after the line's silence.
        step = Step::Identity;
        const ScanLine line = plan.lines[lineIndex];
        pause.start(gateway ? 0 : int(std::ceil(SilenceMs(line.baud, line.parity != 0))));
        return;
    }
    if (answered) {
        devices << candidate;
        emit deviceFound(candidate);
        if (!active) return; // whoever was told ended the search
    }
    step = Step::Probe;
    ++probesDone;
    emit progress(probesDone, total());
    const ScanLine previous = plan.lines[lineIndex];
    if (++address > plan.lastAddress) {
        address = plan.firstAddress;
        if (++lineIndex >= plan.lines.size()) {
            finish(false);
            return;
        }
        // A late answer to the last probe could come in the new line's wait and, at the
        // same address, be taken for its answer: the line's own time-out passes first, and
        // the next send drops what came in it.
        TComPort& port = master->Port();
        port.setBaud(plan.lines[lineIndex].baud);
        port.setParity(plan.lines[lineIndex].parity);
        pause.start(ProbeTimeoutMs(previous, plan.marginMs));
        return;
    }
    // After an answer the line keeps its silence; after a time-out it has been silent.
    pause.start(answered && !gateway ? int(std::ceil(SilenceMs(previous.baud, previous.parity != 0))) : 0);
}

void DeviceScan::stop() {
    active = false;
    pause.stop();
    master->AbandonExchange();
    master->Port().close();
}

void DeviceScan::finish(bool cancelled) {
    stop();
    emit finished(cancelled);
}
