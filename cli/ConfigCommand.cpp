// config: the device's configuration as a JSON file. read saves it, diff compares the
// device with a file, write sends a file's changed settings in the safe order, following
// the device to its new line settings and address, and reads them back.
#include "Commands.h"
#include "Console.h"
#include "ExitStatus.h"
#include "Line.h"
#include "device/ConfigFile.h"
#include "device/ConfigRead.h"
#include "device/ConfigWrite.h"
#include "device/RequestKinds.h"
#include "platform/FileWriting.h"
#include "port/ModbusMaster.h"

#include <QFile>
#include <optional>
#include <variant>
#include <QTextStream>

namespace {
Line::Result send(Line& line, const TInquiry& q) {
    return line.exchange([&q](ModbusMaster& m, ReplyHandler h) { return (m.*SenderOf(q.Kind))(q, std::move(h)); });
}

// The device's configuration, or the exit status of the exchange that failed.
std::variant<DeviceConfig, int> readDevice(Line& line, uint16_t address) {
    ConfigRead read;
    read.start(address);
    while (read.running()) {
        const Line::Result r = send(line, read.request());
        if (!r.answered()) return r.status;
        read.take(r.reply);
    }
    if (read.step() != ConfigRead::Step::Done) {
        Err(QStringLiteral("Информация не корректна"));
        return status::Failed;
    }
    return read.config();
}

// The file's configuration; nothing, after the message, when it cannot be read or has a fault.
std::optional<DeviceConfig> loadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        Err(QStringLiteral("Не удалось открыть файл %1 \r%2").arg(path, f.errorString()));
        return std::nullopt;
    }
    const ConfigParse parsed = ParseConfigJson(f.readAll());
    if (!parsed.config) Err(QStringLiteral("Файл %1: %2. Ничего не записано.").arg(path, parsed.error));
    return parsed.config;
}

QString valueOrDash(const ConfigSetting& s, const std::optional<double>& v) {
    return v ? SettingValueText(s, *v) : QStringLiteral("—");
}

int runRead(Line& line, const Options& o) {
    const auto device = readDevice(line, uint16_t(o.addresses.first()));
    if (const int* failed = std::get_if<int>(&device)) return *failed;
    const QByteArray json = ConfigJson(std::get<DeviceConfig>(device), QDateTime::currentDateTime());
    if (o.configFile.isEmpty() || o.configFile == QLatin1String("-")) {
        Out(QString::fromUtf8(json));
        return status::Done;
    }
    const QString reason = SaveTextFile(o.configFile, [&json](QTextStream& out) { out << QString::fromUtf8(json); });
    if (reason.isEmpty()) return status::Done;
    Err(SaveFailedText(o.configFile, reason));
    return status::Failed;
}

int runDiff(const DeviceConfig& device, const DeviceConfig& file, const Options& o) {
    QList<QStringList> rows{{QString(), QStringLiteral("Параметр"), QStringLiteral("Прибор"), QStringLiteral("Файл")}};
    for (const ConfigRow& r : CompareConfigs(device, file)) {
        // An identity that differs is shown; it counts only with --identity.
        const bool counts = r.differs && (!r.setting->identity || o.identity);
        rows << QStringList{counts ? QStringLiteral("*") : r.differs ? QStringLiteral("~") : QString(),
                            QString::fromUtf8(r.setting->caption), valueOrDash(*r.setting, r.device),
                            valueOrDash(*r.setting, r.file)};
    }
    Out(AlignedRows(rows));
    return PlanChanges(device, file, o.identity).isEmpty() ? status::Done : status::Differs;
}

int runWrite(Line& line, const DeviceConfig& device, const DeviceConfig& file, const Options& o) {
    const QList<ConfigChange> plan = PlanChanges(device, file, o.identity);
    if (plan.isEmpty()) {
        Out(QStringLiteral("Прибор уже настроен по файлу: записывать нечего\n"));
        return status::Done;
    }
    for (const ConfigChange& c : plan) Out(ChangeText(c) + u'\n');
    if (o.dryRun) return status::Done;
    ConfigWrite write;
    int address = o.addresses.first();
    write.start(uint16_t(address), device, plan);
    while (write.running()) {
        if (!line.wait(write.pauseBefore())) return line.stopStatus();
        const Line::Result r = send(line, write.request());
        write.take(r.reply);
        if (!r.answered()) {
            Err(QStringLiteral("Запись прервана. Записано: %1. Не записано: %2.")
                    .arg(write.written().join(QStringLiteral(", ")), write.unwritten().join(QStringLiteral(", "))));
            return r.status;
        }
        const ConfigWrite::LineChange c = write.lineChange();
        ScanLine settings = line.settings();
        if (c.parity >= 0) settings.parity = c.parity;
        if (c.baud > 0) settings.baud = c.baud;
        if (c.parity >= 0 || c.baud > 0) line.setSettings(settings);
        if (c.address > 0) line.setDeviceAddress(address = c.address);
    }
    const auto back = readDevice(line, uint16_t(address));
    if (const int* failed = std::get_if<int>(&back)) {
        Err(QStringLiteral("Записано, но не прочитано обратно"));
        return *failed;
    }
    const QList<ConfigChange> left = NotTaken(plan, std::get<DeviceConfig>(back));
    for (const ConfigChange& c : left) Err(QStringLiteral("Не принято прибором: ") + ChangeText(c));
    if (!left.isEmpty()) return status::Failed;
    Out(QStringLiteral("Записано и проверено: %1\n").arg(plan.size()));
    return status::Done;
}
} // namespace

int RunConfig(Line& line, const Options& o) {
    // The file is checked before the port is opened: a file with a fault sends nothing.
    std::optional<DeviceConfig> file;
    if (o.configAction != QLatin1String("read")) {
        file = loadFile(o.configFile);
        if (!file) return status::Usage;
    }
    if (const int opened = line.open(); opened != status::Done) return opened;
    if (!file) return runRead(line, o);
    const auto device = readDevice(line, uint16_t(o.addresses.first()));
    if (const int* failed = std::get_if<int>(&device)) return *failed;
    if (o.configAction == QLatin1String("diff")) return runDiff(std::get<DeviceConfig>(device), *file, o);
    return runWrite(line, std::get<DeviceConfig>(device), *file, o);
}
