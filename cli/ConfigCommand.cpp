// config: the device's configuration as a JSON file. read saves it, diff compares the
// device with a file, write sends a file's changed settings in the safe order, following
// the device to its new line settings and address, and reads them back.
#include "Commands.h"
#include "Console.h"
#include "ExitStatus.h"
#include "Line.h"
#include "LineConfig.h"
#include "device/ConfigFile.h"
#include "device/ConfigRead.h"
#include "device/ConfigWrite.h"
#include "device/LineSettings.h"
#include "device/RequestKinds.h"
#include "platform/FileWriting.h"
#include "platform/TComPort.h"
#include "port/ModbusMaster.h"

#include <QFile>
#include <cstdio>
#include <optional>
#include <variant>
#include <QTextStream>

namespace {
// The device's configuration, or the exit status of the exchange that failed.
std::variant<DeviceConfig, int> readDevice(Line& line, uint16_t address) {
    ConfigRead read;
    read.start(address);
    while (read.running()) {
        const Line::Result r = line.send(read.request());
        if (!r.answered()) return r.status;
        read.take(r.reply);
    }
    if (read.step() != ConfigRead::Step::Done) {
        Err(QStringLiteral("Информация не корректна"));
        return status::Failed;
    }
    return read.config();
}

// The file's configuration ("-": standard input's); nothing, after the message, when it
// cannot be read or has a fault.
std::optional<DeviceConfig> loadFile(const QString& path) {
    const bool standardInput = path == QLatin1String("-");
    const QString name = standardInput ? QStringLiteral("Стандартный ввод") : QStringLiteral("Файл %1").arg(path);
    QFile f(path);
    if (!(standardInput ? f.open(stdin, QIODevice::ReadOnly) : f.open(QIODevice::ReadOnly))) {
        Err(QStringLiteral("Не удалось открыть файл %1 \r%2").arg(path, f.errorString()));
        return std::nullopt;
    }
    const QByteArray text = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        Err(QStringLiteral("%1: не удалось прочитать \r%2").arg(name, f.errorString()));
        return std::nullopt;
    }
    const ConfigParse parsed = ParseConfigJson(text);
    if (!parsed.config) Err(QStringLiteral("%1: %2. Ничего не записано.").arg(name, parsed.error));
    return parsed.config;
}

QString valueOrDash(const ConfigSetting& s, const std::optional<double>& v) {
    return v ? SettingValueText(s, *v) : QStringLiteral("—");
}

int runRead(Line& line, const Options& o) {
    const auto device = readDevice(line, uint16_t(o.addresses.first()));
    if (const int* failed = std::get_if<int>(&device)) return *failed;
    for (const QString& fault : UnsavedSettings(std::get<DeviceConfig>(device)))
        Err(QStringLiteral("Не сохранено в файл: %1").arg(fault));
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

// What a write sends on this line; through a gateway the line's speed and parity stay.
QList<ConfigChange> planFor(Line& line, const DeviceConfig& device, const DeviceConfig& file, const Options& o,
                            QStringList* keptByGateway = nullptr) {
    QList<ConfigChange> plan = PlanChanges(device, file, o.identity);
    if (!line.Master().Port().setsLine()) {
        const QStringList kept = TakeLineSettings(plan);
        if (keptByGateway) *keptByGateway = kept;
    }
    return plan;
}

// The settings of the file the device lacks, said once.
void sayMissing(const DeviceConfig& device, const DeviceConfig& file) {
    if (const QStringList missing = MissingOnDevice(device, file); !missing.isEmpty())
        Out(QStringLiteral("Нет у прибора (не записываются): %1\n").arg(missing.join(QStringLiteral(", "))));
}

int runDiff(Line& line, const DeviceConfig& device, const DeviceConfig& file, const Options& o) {
    QList<QStringList> rows{{QString(), QStringLiteral("Параметр"), QStringLiteral("Прибор"), QStringLiteral("Файл")}};
    const QList<ConfigChange> plan = planFor(line, device, file, o);
    for (const ConfigRow& r : CompareConfigs(device, file)) {
        // A difference a write would not send (an identity without --identity) is shown apart.
        const bool counts = InPlan(plan, r.setting);
        rows << QStringList{counts ? QStringLiteral("*") : r.differs ? QStringLiteral("~") : QString(),
                            QString::fromUtf8(r.setting->caption), valueOrDash(*r.setting, r.device),
                            valueOrDash(*r.setting, r.file)};
    }
    Out(AlignedRows(rows));
    sayMissing(device, file);
    return plan.isEmpty() ? status::Done : status::Differs;
}

// After a write broke off: what was written and what not, and whether the device may have
// moved to the new line settings already.
void sayBrokenOff(const ConfigWrite& write) {
    Err(QStringLiteral("Запись прервана. ") + write.progressText());
    if (write.failedOnLineStep())
        Err(QStringLiteral("Ответ на запись настроек линии не получен: прибор мог уже перейти на новые настройки."));
}

int runWrite(Line& line, const DeviceConfig& device, const DeviceConfig& file, const Options& o) {
    QStringList keptByGateway;
    // Listed (and checked after) in the order they are sent.
    const QList<ConfigChange> plan = InSendOrder(planFor(line, device, file, o, &keptByGateway));
    sayMissing(device, file);
    if (!keptByGateway.isEmpty()) Out(GatewayKeepsLineText(keptByGateway) + u'\n');
    if (plan.isEmpty()) {
        Out(QStringLiteral("Прибор уже настроен по файлу: записывать нечего\n"));
        return status::Done;
    }
    for (const ConfigChange& c : plan) Out(ChangeText(c) + u'\n');
    if (o.dryRun) return status::Done;
    ConfigWrite write;
    int address = o.addresses.first();
    write.start(uint16_t(address), device, plan);
    const ScanLine before = line.settings();
    while (write.running()) {
        if (!line.wait(write.pauseBefore())) {
            sayBrokenOff(write);
            return line.stopStatus();
        }
        const Line::Result r = line.send(write.request());
        write.take(r.reply);
        if (!r.answered()) {
            sayBrokenOff(write);
            // Stopped while the answer was awaited: the device may have taken the request.
            if (line.stopped()) Err(QStringLiteral("Ответа на последний запрос не дождались: прибор мог его принять."));
            return r.status;
        }
        const ConfigWrite::LineChange c = write.lineChange();
        ScanLine settings = line.settings();
        if (c.parity >= 0) settings.parity = c.parity;
        if (c.baud > 0) settings.baud = c.baud;
        if (c.parity >= 0 || c.baud > 0) line.setSettings(settings);
        if (c.address > 0) address = c.address;
    }
    // The command line never writes the settings file: the next run needs to be told.
    const ScanLine now = line.settings();
    if (now.baud != before.baud || now.parity != before.parity || address != o.addresses.first())
        Err(QStringLiteral("Прибор теперь на линии: адрес %1, %2 бит/с, паритет %3 (-a %1 -b %2 -P %4)")
                .arg(address)
                .arg(now.baud)
                .arg(kParityItems.value(now.parity), QStringList{"none", "odd", "even"}.value(now.parity)));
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
    if (o.addresses.size() > 1) return RunLineConfig(line, o, file);
    if (!file) return runRead(line, o);
    const auto device = readDevice(line, uint16_t(o.addresses.first()));
    if (const int* failed = std::get_if<int>(&device)) return *failed;
    if (o.configAction == QLatin1String("diff")) return runDiff(line, std::get<DeviceConfig>(device), *file, o);
    return runWrite(line, std::get<DeviceConfig>(device), *file, o);
}
