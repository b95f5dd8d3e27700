#include "LineConfig.h"

#include "Console.h"
#include "ExitStatus.h"
#include "Line.h"
#include "device/ConfigFile.h"
#include "device/LineConfigFiles.h"
#include "device/LineConfigRun.h"
#include "device/LineSettings.h"
#include "platform/FileWriting.h"
#include "platform/StopSignals.h"
#include "platform/TComPort.h"
#include "port/ModbusMaster.h"

#include <QDir>
#include <QTextStream>
#include <cstdio>
#include <unistd.h>

namespace {
using Outcome = LineConfigRun::Outcome;

QString deviceLine(int address, const QString& text) {
    return QStringLiteral("Адрес %1: %2\n").arg(address).arg(text);
}

// Runs the job to its end on the line: the port follows the device a write moves, and a
// stop (Ctrl+C) ends the run after the device being written.
void drive(Line& line, LineConfigRun& run) {
    line.setRepeating(true);
    while (run.running()) {
        if (run.line() != line.settings()) line.setSettings(run.line());
        // A device's write, once begun, is not cut short by a stop.
        line.setStopWaits(run.writing());
        if (!line.wait(run.pauseBefore())) {
            run.stop();
            if (!run.running()) break;
        }
        const int address = run.devices().at(run.currentIndex()).address;
        Line::Result r = line.send(run.request(), QStringLiteral("Адрес %1: ").arg(address));
        if (line.stopped()) run.stop();
        // A request the port did not take comes to nothing, as one that failed on it.
        if (r.status == status::Port && !r.reply.answered()) r.reply.status = ReplyStatus::PortFailed;
        if (run.running()) run.take(r.reply);
    }
    line.setStopWaits(false);
    if (run.line() != line.settings()) line.setSettings(run.line());
}

// Where a device that moved is now, as the next command is to be told.
QString movedText(const LineConfigRun::Device& d) {
    if (!d.moved) return {};
    return QStringLiteral(" Прибор теперь на линии: %1 бит/с, паритет %2 (-b %1 -P %3)")
        .arg(d.movedTo.baud)
        .arg(kParityItems.value(d.movedTo.parity), QStringList{"none", "odd", "even"}.value(d.movedTo.parity));
}

// The end of a stopped run: which devices were done and which not.
int stopped(Line& line, const LineConfigRun& run) {
    Err(QStringLiteral("Остановлено. ") + run.stopText());
    return line.stopStatus();
}

int runRead(Line& line, const Options& o) {
    LineConfigRun run;
    run.start(LineConfigRun::Job::Read, o.addresses, line.settings());
    drive(line, run);
    const QDir folder(o.configFile);
    bool saved = true;
    for (const LineConfigRun::Device& d : run.devices()) {
        if (d.outcome == Outcome::NotReached) continue;
        if (d.outcome != Outcome::Read) {
            Out(deviceLine(d.address, LineConfigRun::OutcomeText(d)));
            continue;
        }
        for (const QString& fault : UnsavedSettings(d.config))
            Err(QStringLiteral("Адрес %1: не сохранено в файл: %2").arg(d.address).arg(fault));
        const QString path = folder.filePath(LineConfigFileName(d.address, d.config));
        const QByteArray json = ConfigJson(d.config, QDateTime::currentDateTime());
        const QString reason = SaveTextFile(path, [&json](QTextStream& out) { out << QString::fromUtf8(json); });
        if (!reason.isEmpty()) {
            Err(SaveFailedText(path, reason));
            saved = false;
            Out(deviceLine(d.address, LineConfigRun::OutcomeText(d) + QStringLiteral(", файл не сохранен")));
            continue;
        }
        Out(deviceLine(d.address, LineConfigRun::OutcomeText(d) + QStringLiteral(" → ") + path));
    }
    if (run.stopAsked()) return stopped(line, run);
    if (!saved) return status::Failed;
    return run.allSucceeded() ? status::Done : status::NotEveryDevice;
}

int runDiff(Line& line, const Options& o, const DeviceConfig& file) {
    LineConfigRun run;
    run.setKeepLineSettings(!line.Master().Port().setsLine());
    run.start(LineConfigRun::Job::Compare, o.addresses, line.settings(), file);
    drive(line, run);
    bool differs = false;
    for (const LineConfigRun::Device& d : run.devices()) {
        if (d.outcome == Outcome::NotReached) continue;
        differs = differs || d.outcome == Outcome::Differs;
        QString text = LineConfigRun::OutcomeText(d);
        if (!d.missing.isEmpty())
            text += QStringLiteral(". Нет у прибора (не записываются): %1").arg(d.missing.join(QStringLiteral(", ")));
        Out(deviceLine(d.address, text));
    }
    if (run.stopAsked()) return stopped(line, run);
    if (!run.allSucceeded()) return status::NotEveryDevice;
    return differs ? status::Differs : status::Done;
}

// The question, asked once on the terminal; yes only for an answer that says so.
bool confirmed(int devices) {
    std::fputs(qPrintable(QStringLiteral("Записать в приборы (%1)? [y/N] ").arg(devices)), stderr);
    std::fflush(stderr);
    char answer[64] = {};
    if (!std::fgets(answer, sizeof answer, stdin)) return false;
    const QString a = QString::fromLocal8Bit(answer).trimmed().toLower();
    return a == QLatin1String("y") || a == QLatin1String("yes") || a == QStringLiteral("д") ||
           a == QStringLiteral("да");
}

int runWrite(Line& line, const Options& o, const DeviceConfig& file) {
    const bool gateway = !line.Master().Port().setsLine();
    // First what would change on each device, read from it now.
    LineConfigRun plan;
    plan.setKeepLineSettings(gateway);
    plan.start(LineConfigRun::Job::Plan, o.addresses, line.settings(), file);
    drive(line, plan);
    QList<int> toWrite;
    for (const LineConfigRun::Device& d : plan.devices()) {
        if (d.outcome == Outcome::NotReached) continue;
        QString text = LineConfigRun::OutcomeText(d);
        if (!d.keptByGateway.isEmpty()) text += QStringLiteral(". ") + GatewayKeepsLineText(d.keptByGateway);
        if (!d.missing.isEmpty())
            text += QStringLiteral(". Нет у прибора (не записываются): %1").arg(d.missing.join(QStringLiteral(", ")));
        Out(deviceLine(d.address, text));
        if (d.outcome == Outcome::Planned && !d.changes.isEmpty()) toWrite << d.address;
    }
    if (plan.stopAsked()) return stopped(line, plan);
    const int planStatus = plan.allSucceeded() ? status::Done : status::NotEveryDevice;
    if (toWrite.isEmpty()) {
        Out(QStringLiteral("Приборы уже настроены по файлу: записывать нечего\n"));
        return planStatus;
    }
    if (o.dryRun) return planStatus;
    if (!o.yes) {
        if (!::isatty(STDIN_FILENO)) {
            Err(QStringLiteral("Запись в несколько приборов не подтверждена: ничего не записано. "
                               "Без терминала подтвердите ее ключом --yes."));
            return status::Usage;
        }
        if (!confirmed(int(toWrite.size()))) {
            Err(QStringLiteral("Запись отменена: ничего не записано."));
            return status::Failed;
        }
    }
    // Without the question no time passed since the plan's reading: it stands for the read
    // before the write. After the question each device is read again, and one changed since
    // the list is not written.
    LineConfigRun write;
    write.setKeepLineSettings(gateway);
    write.startAgreed(plan.devices(), line.settings(), file, o.yes);
    drive(line, write);
    Out(QStringLiteral("Результат записи:\n"));
    bool every = true;
    for (const LineConfigRun::Device& d : LineConfigRun::AfterAgreed(plan.devices(), write.devices())) {
        every = every && d.succeeded();
        Out(deviceLine(d.address, LineConfigRun::OutcomeText(d) + movedText(d)));
    }
    if (write.stopAsked()) return stopped(line, write);
    return every ? status::Done : status::NotEveryDevice;
}
} // namespace

int RunLineConfig(Line& line, const Options& o, const std::optional<DeviceConfig>& file) {
    if (o.configAction == QLatin1String("read")) return runRead(line, o);
    if (!file) return status::Usage;
    if (o.configAction == QLatin1String("diff")) return runDiff(line, o, *file);
    return runWrite(line, o, *file);
}
