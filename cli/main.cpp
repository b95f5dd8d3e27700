// it4416-cli: the transducer from the command line, on the tool's core (the master and the
// device layer) without a window. Results go to standard output, messages to standard
// error, and the exit status says how it went (ExitStatus.h).
#include "Commands.h"
#include "Console.h"
#include "ExitStatus.h"
#include "Line.h"
#include "Options.h"
#include "platform/StopSignals.h"

#include <QCoreApplication>
#include <QLoggingCategory>

namespace {
// The exit status once standard output is closed: Failed, after the message, when what the
// program wrote there did not all go out.
int finished(int status) {
    if (CloseOut()) return status;
    Err(OutFailedText());
    return status::Failed;
}

struct CommandRun {
    const char* name;
    int (*run)(Line&, const Options&);
    bool opensLine; // scan and serve open the port with a master of their own, config after its file,
                    // read and write unless --dry-run
};
const CommandRun kRuns[] = {
    {"values", RunValues, true}, {"info", RunInfo, true},       {"clock", RunClock, true},
    {"energy", RunEnergy, true}, {"profile", RunProfile, true}, {"scan", RunScan, false},
    {"config", RunConfig, false}, {"read", RunRead, false},       {"write", RunWrite, false},
    {"serve", RunServe, false},
};
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // The window's name: the same settings folder, so the same 4416.ini.
    QCoreApplication::setApplicationName(QStringLiteral("it4416"));
    QCoreApplication::setApplicationVersion(QStringLiteral(IT4416_VERSION));
    const ParsedCommandLine parsed = ParseCommandLine(QCoreApplication::arguments());
    if (!parsed.output.isEmpty()) Out(parsed.output);
    if (!parsed.error.isEmpty()) Err(parsed.error.trimmed());
    if (!parsed.options) return finished(parsed.status);
    const Options& options = *parsed.options;
    // The master's log (frames, the port's events) is for --verbose; without it the log is
    // off, unless the user's own logging rules decide.
    if (options.verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("it4416.*=true"));
    else if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES") &&
             qEnvironmentVariableIsEmpty("QT_LOGGING_CONF"))
        QLoggingCategory::setFilterRules(QStringLiteral("it4416.*=false"));

    StopSignals stop;
    Line line(options, stop);
    for (const CommandRun& c : kRuns) {
        if (options.command != QLatin1String(c.name)) continue;
        if (c.opensLine)
            if (const int opened = line.open(); opened != status::Done) return opened;
        const int result = c.run(line, options);
        line.close();
        return finished(result);
    }
    return status::Usage; // the parser knows no other command
}
