/*
 * Turns the program's arguments into Options or into a usage error, help text or version. kOptions
 * and kCommands describe every option and command once; the parser setup and the help text are
 * both built from them. ParseCommandLine first locates the command word, lets serve put its
 * configuration file's options in front, and registers only the options belonging to that command.
 * parseLine and parseCommandOptions then check each value. Any fault throws Usage, which
 * ParseCommandLine alone catches and turns into a usage-status result.
 */
#include "Options.h"

#include <QFileInfo>

#include "ExitStatus.h"
#include "OutputOptions.h"
#include "device/LineOptions.h"
#include "ServeOptions.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>
#include <array>

namespace {
// One name may appear in several entries for different commands (csv, json, float, dry-run), with
// different help or value. For any one command, belongsTo lets in at most one of them, so the
// parser never gets a name twice.
struct OptionDef {
    QStringList names;
    const char* valueName; // nullptr: a flag
    const char* help;
    const char* commands; // nullptr: an option of the line, for every command; else the
                          // commands it belongs to, blank-separated
};

// Every option; the help lists them in this order.
const OptionDef kOptions[] = {
    {{"p", "port"},
     "port",
     "Port: COM1..COM16 or 1..16 (mapped by the settings file's [Порты] as in the window), a "
     "device path, a serial-to-Ethernet gateway tcp://HOST:PORT (RTU over TCP; speed and "
     "parity are the gateway's), or a Modbus TCP gateway mbtcp://HOST[:PORT] (port 502 when "
     "not given). Default: the settings file's port.",
     nullptr},
    {{"b", "speed"},
     "baud",
     "Speed: 1200, 2400, 4800, 9600, 19200 or 38400. Default: the settings file's.",
     nullptr},
    {{"P", "parity"},
     "parity",
     "Parity: none, odd or even. Default: the settings file's.",
     nullptr},
    {{"a", "address"},
     "n[,n...]",
     "Device address 1..247 (default 1); for values and serve several and ranges (1-3,7), polled in turn. "
     "Given, the CSV rows of values, energy and clock carry an \"Адрес\" column.",
     nullptr},
    {{"t", "timeout"},
     "ms",
     "Answer time-out in milliseconds. Default: the settings file's, else 3000.",
     nullptr},
    {{"connect-timeout"},
     "ms",
     "Longest wait for a gateway's connection in milliseconds. Default: the settings file's, "
     "else 3000.",
     nullptr},
    {{"settings"}, "file", "Settings file instead of the user's 4416.ini.", nullptr},
    {{"verbose"},
     nullptr,
     "The master's log on standard error (logging category it4416.modbus): every frame in hex, "
     "how each exchange ended, the port's events. Off without it, unless QT_LOGGING_RULES turns "
     "it on.",
     nullptr},
    {{"h", "help"}, nullptr, "Print this help and exit.", nullptr},
    {{"version"}, nullptr, "Print the version and exit.", nullptr},
    {{"count"}, "n", "Polls of each device (default 1; 0: until interrupted).", "values"},
    {{"interval"},
     "ms",
     "Time from the start of one poll round to the next (default 1000; serve: 0 polls as fast "
     "as the line allows).",
     "values serve"},
    {{"csv"}, nullptr, "CSV instead of the aligned text: the value log's format.", "values"},
    {{"set-now"}, nullptr, "Set the device clock to the PC's clock.", "clock"},
    {{"set"}, "time", "Set the device clock to \"YYYY-MM-DD hh:mm:ss\".", "clock"},
    {{"csv"},
     nullptr,
     "CSV instead of the aligned text: the PC's time, the device's and the difference in whole "
     "seconds, positive when the device is ahead.",
     "clock"},
    {{"csv"}, nullptr, "CSV instead of the aligned text.", "energy scan"},
    {{"csv"}, "file", "Write the profile as CSV to <file> (\"-\": standard output).", "profile"},
    {{"no-header"},
     nullptr,
     "CSV without its header row, to append to a file of earlier runs.",
     "values clock energy profile scan"},
    {{"addresses"}, "a-b", "Addresses to search (default 1-247).", "scan"},
    {{"speeds"}, "list", "Speeds to search, comma-separated (default: all six).", "scan"},
    {{"parities"}, "list", "Parities to search: none,odd,even (default: all three).", "scan"},
    {{"quick"}, nullptr, "Addresses 1..10 at the line's speed and parity only.", "scan"},
    {{"identity"},
     nullptr,
     "diff and write: the device number, the year of manufacture and the logical address count "
     "too (by default they are shown and never written).",
     "config"},
    {{"dry-run"}, nullptr, "write: print the changes and send nothing.", "config"},
    {{"yes"},
     nullptr,
     "write to several devices: write without asking. Without it the changes of every device "
     "are listed and the question asked once on a terminal; elsewhere the write is refused.",
     "config"},
    {{"json"},
     nullptr,
     "One JSON object per device and round, each on a line of its own: the values as numbers "
     "with their units beside them, \"нет информ.\" as null, the time in ISO 8601 with its "
     "offset from UTC.",
     "values"},
    {{"json"},
     nullptr,
     "A JSON object on one line: numbers as numbers with their units beside them, times in ISO "
     "8601 with their offset from UTC.",
     "info clock energy"},
    {{"json"}, nullptr, "One JSON object per device found, each on a line of its own.", "scan"},
    {{"csv-dialect"},
     "dialect",
     "plain (default): the plain CSV. excel: what spreadsheet programs open with a double "
     "click: ';' between the fields, the user's decimal character, a UTF-8 byte-order mark "
     "before the header row.",
     "values clock energy profile scan"},
    {{"u16"}, nullptr, "Each value one register, unsigned (the default).", "read"},
    {{"s16"}, nullptr, "Each value one register, signed.", "read"},
    {{"u32"}, nullptr, "Each value two registers, unsigned, the high word first.", "read"},
    {{"float"}, nullptr, "Each value two registers, a float, the high word first.", "read"},
    {{"float"},
     nullptr,
     "VALUE is a number written as a float to REGISTER and REGISTER+2 (function 16).",
     "write"},
    {{"force"},
     nullptr,
     "Write a register of the device's identity or of its RS-485 channels too.",
     "write"},
    {{"dry-run"}, nullptr, "Print the request frame in hex and send nothing.", "read write"},
    {{"metrics"},
     "host:port",
     "Serve the Prometheus exposition at http://HOST:PORT/metrics (default 127.0.0.1:9416; "
     "port 0: a free one, named on standard error; off: none).",
     "serve"},
    {{"mqtt"},
     "url",
     "Publish to the MQTT broker mqtt://HOST[:PORT][/PREFIX] (port 1883, prefix it4416 by "
     "default). The user, password and CA file (TLS) come from the configuration file only.",
     "serve"},
    {{"qos"}, "n", "MQTT quality of service 0, 1 or 2 (default 0).", "serve"},
    {{"queue"},
     "n",
     "MQTT messages held while the broker is away (default 1000); the oldest go first.",
     "serve"},
    {{"energy-every"},
     "n",
     "Read the energy counters every N rounds (default 10; 0: never).",
     "serve"},
    {{"stale-rounds"},
     "n",
     "Leave out a reading older than N rounds (default 3).",
     "serve"},
    {{"skip-rounds"}, "n", "Rounds a silent device is left out (default 2).", "serve"},
    {{"config-file"},
     "file",
     "Read the options from FILE first, one 'option = value' (or a flag's name) a line, "
     "'#' for comments; the command line's own win. Only the file gives mqtt-user, "
     "mqtt-password and mqtt-ca-file.",
     "serve"},
};

// Whether `d` is an option of `command`: of the line, or one of the command's own.
bool belongsTo(const OptionDef& d, const QString& command) {
    // The command list is split on blanks and matched whole, so "values serve" belongs to both
    // values and serve.
    return !d.commands ||
           QString::fromLatin1(d.commands).split(u' ').contains(command);
}

struct CommandDef {
    const char* name;
    const char* arguments;
    const char* help;
};
// Only these names are accepted as commands; the help lists them in this order, each followed by
// its own options.
const CommandDef kCommands[] = {
    {"values", "", "The 29 measured values, once or repeatedly."},
    {"info", "",
     "Identity and main parameters: type, program version, address, channels, scheme, ratios."},
    {"clock", "",
     "The device clock and its difference from the PC's, signed and with whole days; --set-now "
     "or --set sets it."},
    {"energy", "", "The four energy counters and the date they were cleared."},
    {"profile", "3min|30min",
     "A power profile: the 3-minute profile's 20 latest records, or the 30-minute one back to "
     "the clearing date; progress on standard error."},
    {"scan", "", "Search the line for devices: one row per device found."},
    {"config", "read [FILE] | diff FILE | write FILE",
     "The device's configuration as a JSON file. read: to FILE or standard output. diff: every "
     "setting of the device and the file, differences marked with '*'; exit 0 when writing the "
     "file would send nothing, 1 when it would. write: prints the settings that differ in the "
     "order it sends them (the line's parity, speed and the address last, the line following "
     "the device), sends them, reads the configuration back and reports a setting that did "
     "not take. FILE \"-\": standard output for read, standard input for diff and write. "
     "With several addresses (-a 1-10): read DIR/ saves one file per device there "
     "(it4416-a003-n1234.json), diff and write print one line per device; write never writes "
     "the identity, lists what changes on each device first and asks once (--yes without a "
     "terminal); Ctrl+C ends it after the device being written."},
    {"read", "REGISTER [COUNT]",
     "COUNT values (default 1) from REGISTER on, as the device holds them (function 3), "
     "decoded as asked. The registers of a block are numbered in steps of 2; a 32-bit value "
     "takes two of them. One row per value: its register, its words in hex, the value."},
    {"write", "REGISTER VALUE",
     "Writes VALUE to one register (function 6): 0 to 65535, -32768 to -1 (after \"--\") or "
     "0x0000 to 0xFFFF; with --float a number to two registers (function 16). The registers of "
     "the device's identity (device number, year, logical address) and of its RS-485 channels "
     "(speed, parity, the second channel's mode) are refused without --force."},
    {"serve", "",
     "Poll the devices of -a round after round and serve their latest readings to Prometheus "
     "(/metrics) and an MQTT broker, until SIGTERM or SIGINT; a port or gateway that fails "
     "is opened again by itself."},
};

// True when any entry with that name takes a value, whatever its command; commandPosition uses it
// to skip option values.
bool takesValue(const QString& name) {
    for (const OptionDef& o : kOptions)
        if (o.valueName && o.names.contains(name)) return true;
    return false;
}

QCommandLineOption toOption(const OptionDef& d) {
    return d.valueName ? QCommandLineOption(d.names, QString::fromUtf8(d.help),
                                            QString::fromUtf8(d.valueName))
                       : QCommandLineOption(d.names, QString::fromUtf8(d.help));
}

// The position of the command word among the arguments (after the program's name), or -1.
int commandPosition(const QStringList& args) {
    // Example: "it4416-cli -p COM3 values". "-p" takes a value and is the last character of its
    // cluster, so "COM3" is skipped and the result is 3. For "-pCOM3" or "--port=COM3" the value
    // sits inside the argument, so nothing is skipped. A lone "-" counts as the command word.
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // After "--" the next argument is the command; "--" at the end means none.
        if (a == QLatin1String("--")) return i + 1 < args.size() ? i + 1 : -1;
        if (a.startsWith(QLatin1String("--"))) {
            if (!a.contains(u'=') && takesValue(a.mid(2))) ++i;
        } else if (a.startsWith(u'-') && a.size() > 1) {
            // A cluster of short options: the first that takes a value takes the rest of the
            // cluster, or the next argument.
            for (int c = 1; c < a.size(); ++c)
                if (takesValue(a.mid(c, 1))) {
                    if (c == a.size() - 1) ++i;
                    break;
                }
        } else {
            return i;
        }
    }
    return -1;
}

// Thrown by the parsing helpers with the message to show; ParseCommandLine catches it and adds the
// usage lines.
struct Usage {
    QString message;
};

// The text is trimmed before parsing, but the message quotes it as given: toInt("300", 1, 247, "an
// address") throws "an address must be 1 to 247, not '300'".
int toInt(const QString& text, int low, int high, const QString& what) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v < low || v > high)
        throw Usage{
            QStringLiteral("%1 must be %2 to %3, not '%4'").arg(what).arg(low).arg(high).arg(text)};
    return v;
}

int toBaud(const QString& text) {
    int baud = 0;
    // The Parse* helpers return an empty string on success and the refusal text otherwise.
    if (const QString refused = ParseSpeedOption(text, baud); !refused.isEmpty()) throw Usage{refused};
    return baud;
}

int toParity(const QString& text) {
    int parity = 0;
    if (const QString refused = ParseParityOption(text, parity); !refused.isEmpty()) throw Usage{refused};
    return parity;
}

QStringList listOf(const QString& text) {
    // Empty parts are kept, so "1,,3" yields an empty item that the number parser refuses rather
    // than skips.
    return text.split(u',', Qt::KeepEmptyParts);
}

void parsePort(const QString& text, Options& o) {
    LinePort port;
    if (const QString refused = ParsePortOption(text, port); !refused.isEmpty()) throw Usage{refused};
    o.portNumber = port.number;
    o.portDevice = port.device;
}

void parseScanArea(const QCommandLineParser& p, Options& o) {
    if (p.isSet(QStringLiteral("address")))
        throw Usage{
            // scan searches a range of its own, so -a with scan is a usage error.
            QStringLiteral("scan searches the addresses of --addresses; -a does not apply to it")};
    if (p.isSet(QStringLiteral("quick")) &&
        (p.isSet(QStringLiteral("addresses")) || p.isSet(QStringLiteral("speeds")) ||
         p.isSet(QStringLiteral("parities"))))
        throw Usage{
            QStringLiteral("--quick searches addresses 1 to 10 at the line's speed and parity: "
                           "no --addresses, --speeds or --parities with it")};
    o.quick = p.isSet(QStringLiteral("quick"));
    if (p.isSet(QStringLiteral("addresses"))) {
        // A single number has one part, which serves as both ends: "5" searches address 5 only.
        // "1-2-3" has three parts and is refused.
        const QStringList ends = p.value(QStringLiteral("addresses")).split(u'-');
        if (ends.size() > 2) throw Usage{QStringLiteral("--addresses takes a range a-b")};
        o.firstAddress = toInt(ends.first(), 1, 247, QStringLiteral("an address"));
        o.lastAddress = toInt(ends.last(), 1, 247, QStringLiteral("an address"));
        if (o.firstAddress > o.lastAddress)
            throw Usage{QStringLiteral("the first address %1 is above the last %2")
                            .arg(o.firstAddress)
                            .arg(o.lastAddress)};
    }
    if (p.isSet(QStringLiteral("speeds")))
        for (const QString& s : listOf(p.value(QStringLiteral("speeds"))))
            o.scanBauds << toBaud(s);
    if (p.isSet(QStringLiteral("parities")))
        for (const QString& s : listOf(p.value(QStringLiteral("parities"))))
            o.scanParities << toParity(s);
}

void parseConfig(const QCommandLineParser& p, Options& o) {
    // The first positional argument is the action and the second the file. read takes zero or one
    // file; diff and write take exactly one; configFile is empty when none is given.
    const QStringList args = p.positionalArguments();
    const QString action = args.value(0);
    if (action == QLatin1String("read")) {
        if (args.size() > 2) throw Usage{QStringLiteral("config read takes at most one file")};
    } else if (action == QLatin1String("diff") || action == QLatin1String("write")) {
        if (args.size() != 2) throw Usage{QStringLiteral("config %1 takes one file").arg(action)};
    } else {
        throw Usage{action.isEmpty() ? QStringLiteral("config takes read, diff or write")
                                     : QStringLiteral("config takes read, diff or write, not '%1'").arg(action)};
    }
    o.configAction = action;
    o.configFile = args.value(1);
    o.identity = p.isSet(QStringLiteral("identity"));
    o.dryRun = p.isSet(QStringLiteral("dry-run"));
    if (o.identity && action == QLatin1String("read"))
        throw Usage{QStringLiteral("--identity is for config diff and config write")};
    if (o.dryRun && action != QLatin1String("write")) throw Usage{QStringLiteral("--dry-run is for config write")};
    o.yes = p.isSet(QStringLiteral("yes"));
    if (o.yes && action != QLatin1String("write")) throw Usage{QStringLiteral("--yes is for config write")};
    if (o.addresses.size() > 1) {
        // Several devices: one file each in a folder; the identity is every device's own.
        if (o.identity) throw Usage{QStringLiteral("--identity is for one device: give -a one address")};
        // An empty file name and "-" both mean standard output for read.
        const bool toStandardOutput = o.configFile.isEmpty() || o.configFile == QLatin1String("-");
        if (action == QLatin1String("read") && toStandardOutput)
            throw Usage{QStringLiteral("config read of several devices takes a folder: config read DIR/")};
        // For several devices, read needs an existing folder to put one file per device in.
        if (action == QLatin1String("read") && !QFileInfo(o.configFile).isDir())
            throw Usage{QStringLiteral("config read of several devices takes a folder: '%1' is not one")
                            .arg(o.configFile)};
        // Without --yes or --dry-run, write would ask on standard input, which here carries the
        // file itself.
        if (action == QLatin1String("write") && o.configFile == QLatin1String("-") && !o.yes && !o.dryRun)
            throw Usage{QStringLiteral("config write of standard input to several devices cannot ask on "
                                       "standard input: give --yes or --dry-run")};
    }
}

void ParseServe(const QCommandLineParser& p, Options& o) {
    ServeOptions& s = o.serve;
    if (p.isSet(QStringLiteral("interval")))
        o.intervalMs =
            toInt(p.value(QStringLiteral("interval")), 0, 86400000, QStringLiteral("--interval"));
    if (p.isSet(QStringLiteral("metrics")))
        if (const QString e = ParseMetricsAddress(p.value(QStringLiteral("metrics")), s); !e.isEmpty())
            throw Usage{e};
    if (p.isSet(QStringLiteral("mqtt")))
        if (const QString e = ParseMqttUrl(p.value(QStringLiteral("mqtt")), s); !e.isEmpty())
            throw Usage{e};
    // A value is changed only when its option is given; otherwise it keeps the default already in
    // ServeOptions. Example: --qos 3 throws "--qos must be 0 to 2, not '3'".
    const auto number = [&p](const char* name, int low, int high, int& value) {
        const QString option = QString::fromLatin1(name);
        if (p.isSet(option))
            value = toInt(p.value(option), low, high, QStringLiteral("--") + option);
    };
    number("qos", 0, 2, s.qos);
    number("queue", 1, 1000000, s.queueLimit);
    number("energy-every", 0, 1000000, s.energyEvery);
    number("stale-rounds", 1, 1000000, s.staleRounds);
    number("skip-rounds", 0, 1000, s.skipRounds);
    s.configFile = p.value(QStringLiteral("config-file"));
    // With metrics off and no broker, serve would have no output at all.
    if (s.metricsOff && !s.mqtt)
        throw Usage{QStringLiteral("serve with --metrics off needs --mqtt: there is nothing to serve")};
    // The MQTT user and CA file come only from the configuration file, copied into Options before
    // parsing, so this check sees them.
    if ((!s.mqttUser.isEmpty() || !s.mqttCaFile.isEmpty()) && !s.mqtt)
        throw Usage{QStringLiteral("the configuration file names the broker's user or CA file, but no --mqtt broker")};
}

bool serveOption(const QString& name) {
    // Passed to ReadServeConfig to decide which names the configuration file may set. Line options
    // count too, since belongsTo accepts every command for them.
    for (const OptionDef& d : kOptions)
        if (belongsTo(d, QStringLiteral("serve")) && d.names.contains(name)) return true;
    return false;
}

void parseCommandOptions(const QCommandLineParser& p, Options& o) {
    const QStringList args = p.positionalArguments();
    // profile needs exactly "3min" or "30min". Its --csv takes a file name, unlike the other
    // commands' flag.
    if (o.command == QLatin1String("profile")) {
        if (args.size() != 1 ||
            (args[0] != QLatin1String("3min") && args[0] != QLatin1String("30min")))
            throw Usage{QStringLiteral("profile takes 3min or 30min")};
        o.profile30min = args[0] == QLatin1String("30min");
        o.csvFile = p.value(QStringLiteral("csv"));
        // "--csv=" is set but empty, and is refused.
        if (p.isSet(QStringLiteral("csv")) && o.csvFile.isEmpty())
            throw Usage{QStringLiteral("--csv takes a file name")};
    } else if (o.command == QLatin1String("config")) {
        parseConfig(p, o);
    } else if (o.command == QLatin1String("read") || o.command == QLatin1String("write")) {
        if (const QString refused = ParseRegisterArguments(p, o); !refused.isEmpty()) throw Usage{refused};
    } else if (!args.isEmpty()) {
        throw Usage{QStringLiteral("%1 takes no argument '%2'").arg(o.command, args[0])};
    }
    // For these four commands --csv is a flag; profile's --csv was read as a file above.
    if (o.command == QLatin1String("values") || o.command == QLatin1String("energy") ||
        o.command == QLatin1String("scan") || o.command == QLatin1String("clock"))
        o.csv = p.isSet(QStringLiteral("csv"));
    if (const QString refused = ParseOutputFormat(p, o); !refused.isEmpty()) throw Usage{refused};
    // A header row is left out only where there is one. (Only the commands with CSV output
    // know the option: optionNames() asks without a warning about the others.)
    o.noHeader = p.optionNames().contains(QStringLiteral("no-header"));
    // Asking isSet for "csv" works for every command that knows no-header, since each of them
    // registers a csv option.
    if (o.noHeader && !p.isSet(QStringLiteral("csv")))
        throw Usage{QStringLiteral("--no-header is for CSV output: give --csv too")};
    // serve and values may take several addresses, and config checks its own rules. Every other
    // command needs exactly one.
    if (o.command == QLatin1String("serve")) {
        ParseServe(p, o);
    } else if (o.command == QLatin1String("values")) {
        if (p.isSet(QStringLiteral("count")))
            o.count =
                toInt(p.value(QStringLiteral("count")), 0, 1000000000, QStringLiteral("--count"));
        if (p.isSet(QStringLiteral("interval")))
            o.intervalMs = toInt(p.value(QStringLiteral("interval")), 0, 86400000,
                                 QStringLiteral("--interval"));
    } else if (o.addresses.size() != 1 && o.command != QLatin1String("config")) {
        throw Usage{QStringLiteral("%1 takes one address").arg(o.command)};
    }
    if (o.command == QLatin1String("clock")) {
        o.setNow = p.isSet(QStringLiteral("set-now"));
        if (p.isSet(QStringLiteral("set"))) {
            if (o.setNow) throw Usage{QStringLiteral("--set-now and --set exclude each other")};
            // The time must match the format exactly; unparsable text and years below 1000 are
            // both refused.
            const QDateTime t = QDateTime::fromString(p.value(QStringLiteral("set")).trimmed(),
                                                      QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            if (!t.isValid() || t.date().year() < 1000)
                throw Usage{QStringLiteral("no time '%1': \"YYYY-MM-DD hh:mm:ss\"")
                                .arg(p.value(QStringLiteral("set")))};
            o.setTime = t;
        }
    }
    if (o.command == QLatin1String("scan")) parseScanArea(p, o);
}

void parseLine(const QCommandLineParser& p, Options& o) {
    if (p.isSet(QStringLiteral("port"))) parsePort(p.value(QStringLiteral("port")), o);
    if (p.isSet(QStringLiteral("speed"))) o.baud = toBaud(p.value(QStringLiteral("speed")));
    if (p.isSet(QStringLiteral("parity"))) o.parity = toParity(p.value(QStringLiteral("parity")));
    o.verbose = p.isSet(QStringLiteral("verbose"));
    o.addressGiven = p.isSet(QStringLiteral("address"));
    // Example: "-a 3,1-3,7" gives 3, then 1 and 2 (3 is already there), then 7, i.e. 3,1,2,7.
    if (o.addressGiven) {
        // Addresses and ranges a-b, as the line window takes them; each address once, in
        // the order given.
        o.addresses.clear();
        for (const QString& item : listOf(p.value(QStringLiteral("address")))) {
            const QStringList ends = item.split(u'-');
            if (ends.size() > 2) throw Usage{QStringLiteral("no address range '%1': a-b").arg(item)};
            const int first = toInt(ends.first(), 1, 247, QStringLiteral("an address"));
            const int last = toInt(ends.last(), 1, 247, QStringLiteral("an address"));
            if (first > last)
                throw Usage{QStringLiteral("the first address %1 is above the last %2").arg(first).arg(last)};
            for (int a = first; a <= last; ++a)
                if (!o.addresses.contains(a)) o.addresses << a;
        }
    }
    // Both time-outs must be 1 to 600000 ms; the defaults stay when not given.
    if (p.isSet(QStringLiteral("timeout")))
        o.timeoutMs =
            toInt(p.value(QStringLiteral("timeout")), 1, 600000, QStringLiteral("the time-out"));
    if (p.isSet(QStringLiteral("connect-timeout")))
        o.connectTimeoutMs = toInt(p.value(QStringLiteral("connect-timeout")), 1, 600000,
                                   QStringLiteral("the connect time-out"));
    o.settingsFile = p.value(QStringLiteral("settings"));
    // "--settings=" is refused rather than read as no file.
    if (p.isSet(QStringLiteral("settings")) && o.settingsFile.isEmpty())
        throw Usage{QStringLiteral("--settings takes a file name")};
}

// The result carries status::Usage and no Options. The error text is the message, the usage line
// and a pointer to --help.
ParsedCommandLine usage(const QString& message) {
    ParsedCommandLine r;
    r.status = status::Usage;
    r.error = QStringLiteral("it4416-cli: %1\nUsage: it4416-cli [options] COMMAND [arguments]\n"
                             "Try 'it4416-cli --help' for more information.\n")
                  .arg(message);
    return r;
}

// `text` in lines of at most 80 columns, the first after `head` and the others indented
// as far as the first.
QString wrapped(const QString& head, const QString& text) {
    constexpr int kWidth = 80;
    const qsizetype indent = head.size();
    QString out = head, line;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && indent + line.size() + 1 + word.size() > kWidth) {
            out += line + u'\n' + QString(indent, u' ');
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    return out + line + u'\n';
}

// Short names get "-", long ones "--". An entry with no short name is indented by four so its long
// name lines up with those written after "-x, ".
QString optionLine(const OptionDef& d) {
    QString names;
    for (const QString& n : d.names) {
        if (!names.isEmpty()) names += QStringLiteral(", ");
        names += (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
    }
    if (d.names.first().size() > 1) names = QStringLiteral("    ") + names;
    if (d.valueName) names += QStringLiteral(" <%1>").arg(QString::fromUtf8(d.valueName));
    // The names are left-aligned and padded to 24 columns, so the help starts at column 28. Longer
    // names push it further right, and wrapped indents the following lines to match.
    return wrapped(QStringLiteral("  %1  ").arg(names, -24), QString::fromUtf8(d.help));
}
} // namespace

// The options of the line come first. Then each command in kCommands order, with the options that
// belong only to it listed under it.
QString HelpText() {
    QString t = QStringLiteral(
        "Usage: it4416-cli [options] COMMAND [arguments]\n"
        "Reads the ИТ4416 transducer over Modbus RTU: measured values, identity, clock,\n"
        "energy counters, power profiles; searches the line for devices; reads, compares\n"
        "and writes the device's configuration; reads and writes single registers.\n\nOptions:\n");
    for (const OptionDef& d : kOptions)
        if (!d.commands) t += optionLine(d);
    t += QStringLiteral("\nCommands:\n");
    for (const CommandDef& c : kCommands) {
        t += QStringLiteral("  ") +
             QStringLiteral("%1 %2")
                 .arg(QString::fromUtf8(c.name), QString::fromUtf8(c.arguments))
                 .trimmed();
        t += u'\n' + wrapped(QStringLiteral("      "), QString::fromUtf8(c.help));
        for (const OptionDef& d : kOptions)
            if (d.commands && belongsTo(d, QString::fromUtf8(c.name))) t += optionLine(d);
    }
    t += QStringLiteral(
        "\nExit status:\n"
        "  0         done\n"
        "  1         an output file or standard output could not be written; config diff:\n"
        "            writing the file would send changes; config write: a setting did not take\n"
        "  2         usage error or a configuration file with a fault: nothing was sent\n"
        "  3         the port could not be opened or failed\n"
        "  4         no answer (scan: no device found)\n"
        "  5         the device refused the request (exception)\n"
        "  6         several addresses: not every device was read, compared or written as asked\n"
        "  130, 143  ended by SIGINT (Ctrl+C) or SIGTERM before the work was done\n");
    return t;
}

// Steps: find the command word, let serve insert its configuration file's options, remove the
// command, parse only the options that belong to that command, then answer help and version before
// validating the command and its values.
ParsedCommandLine ParseCommandLine(const QStringList& arguments) {
    int at = commandPosition(arguments);
    // serve reads its configuration file's options in front of the command line's.
    ServeConfigFile serveConfig;
    if (at >= 0 && arguments[at] == QLatin1String("serve")) {
        serveConfig = ReadServeConfig(arguments, serveOption, takesValue);
        if (!serveConfig.error.isEmpty()) return usage(serveConfig.error);
        // The inserted options go in front of the command word, so its position shifts by the
        // growth of the list: four arguments grown to seven move it by three.
        at += int(serveConfig.arguments.size() - arguments.size());
    } else {
        serveConfig.arguments = arguments;
    }
    QStringList rest = serveConfig.arguments;
    QString command;
    // The command word is taken out so the parser sees only options and the command's own
    // arguments as positionals.
    if (at >= 0) command = rest.takeAt(at);
    QCommandLineParser p;
    // "-abc" is read as -a -b -c, the same way commandPosition reads clusters.
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    // With no command, only the line options are registered. An option of another command is an
    // unknown option here.
    for (const OptionDef& d : kOptions)
        if (belongsTo(d, command)) p.addOption(toOption(d));
    // Everything after "--" is an argument of the command.
    if (!p.parse(rest)) return usage(p.errorText());
    // Help and version are answered before the command is checked, so "--help" works on its own.
    if (p.isSet(QStringLiteral("help"))) return {std::nullopt, status::Done, HelpText(), {}};
    if (p.isSet(QStringLiteral("version")))
        return {std::nullopt,
                status::Done,
                QStringLiteral("it4416-cli %1\n").arg(QStringLiteral(IT4416_VERSION)),
                {}};
    if (command.isEmpty())
        return usage(QStringLiteral("no command: values, info, clock, energy, profile, scan, config, read, write or serve"));
    bool known = false;
    for (const CommandDef& c : kCommands)
        known = known || command == QLatin1String(c.name);
    if (!known) return usage(QStringLiteral("unknown command '%1'").arg(command));
    Options o;
    o.command = command;
    // The broker credentials can come only from the configuration file and are copied before
    // parsing, so ParseServe can check them against --mqtt.
    o.serve.mqttUser = serveConfig.mqttUser;
    o.serve.mqttPassword = serveConfig.mqttPassword;
    o.serve.mqttCaFile = serveConfig.mqttCaFile;
    try {
        parseLine(p, o);
        parseCommandOptions(p, o);
    } catch (const Usage& u) {
        return usage(u.message);
    }
    return {o, status::Done, {}, {}};
}
