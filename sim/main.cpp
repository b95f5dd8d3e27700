// it4416-sim: the simulated transducer on a pseudo-terminal, for the demo and for manual
// tests with any Modbus master; with --tcp behind a serial-to-Ethernet gateway of its own,
// with --mbtcp behind a Modbus TCP gateway.
#include "MbtcpGateway.h"
#include "Simulator.h"
#include "TcpGateway.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTextStream>
#include <csignal>
#include <cstdio>

// Exits with 1 when the system refuses something (pseudo-terminal, link, TCP port) and with 2 when
// an option value is wrong. Otherwise it prints where a master should connect and runs until
// SIGINT or SIGTERM.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("it4416-sim"));
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Simulated ИТ4416 transducer on a pseudo-terminal."));
    cli.addHelpOption();
    cli.addOptions({
        {"link", "Keep a symbolic link to the device at <path>.", "path"},
        {"address", "Modbus address (default 1).", "n", "1"},
        {"addresses", "Several transducers on the line, each with values of its own, at these "
                      "addresses (comma-separated; the first replaces --address).", "list"},
        {"fault-at", "Disturb every answer of the device at one address, as --fault does: "
                     "2:drop (silent), 5:exc:4 (refuses), 3:refuse:518:3 (refuses writes to register 518 "
                     "with code 3, answers the rest). May be repeated.", "address:fault"},
        {"speed", "Answer only while the PC's side runs at this baud rate (default: any).", "baud"},
        {"parity", "Answer only while the PC's side has this parity: none, odd or even (default: any; on the pseudo-terminal none and even look alike).", "parity"},
        {"version", "Program version register (199: one RS-485 channel, 200: two).", "n", "200"},
        {"wire-timing", "Pace answers like a real line at the PC's speed."},
        {"turnaround", "Device turnaround in ms with --wire-timing.", "ms", "0"},
        {"fault", "Disturb every answer: drop, crc, exc:N, split:3,2[:ms], delay:ms, noise:N, other, repeat.", "fault"},
        {"fault-rate", "Probability 0..1 of a random fault on an answer.", "p", "0"},
        {"seed", "Seed of the random faults.", "n", "1"},
        {"info-stream", "Start with channel 2 in mode \"Информ.\": the information stream runs."},
        {"tcp", "Serve the line through a serial-to-Ethernet gateway listening on TCP <port> of "
                "127.0.0.1 (0: a free port); prints tcp://127.0.0.1:PORT instead of the device.", "port"},
        {"tcp-speed", "The gateway's serial speed with --tcp (default 9600).", "baud", "9600"},
        {"tcp-parity", "The gateway's serial parity with --tcp: none, odd or even (default none).", "parity", "none"},
        {"mbtcp", "Serve the line through a Modbus TCP gateway listening on TCP <port> of "
                  "127.0.0.1 (0: a free port); prints mbtcp://127.0.0.1:PORT instead of the device.", "port"},
        {"mbtcp-speed", "The Modbus TCP gateway's serial speed with --mbtcp (default 9600).", "baud", "9600"},
        {"mbtcp-wait", "How long the Modbus TCP gateway waits for the device's answer before it "
                       "answers exception 0x0B (default 1000).", "ms", "1000"},
        {"mbtcp-no-path", "Unit ids the Modbus TCP gateway has no path to: it answers exception "
                          "0x0A (comma-separated).", "list"},
        {"cleared", "Date the energy information was last cleared, local time "
                    "\"yyyy-MM-dd hh:mm:ss\" (default: 2 days and 3 hours before the start).", "date"},
    });
    // process() itself handles --help and unknown options, before the simulator is started.
    cli.process(app);

    sim::Simulator s;
    QString error;
    // The simulator starts before the options are applied to it; the link and the gateways below
    // use its devicePath().
    if (!s.start(&error)) {
        std::fprintf(stderr, "it4416-sim: cannot open a pseudo-terminal: %s\n", qPrintable(error));
        return 1;
    }
    // --address has the default "1", so an address is always set here; --addresses may overwrite
    // it below.
    s.device().setAddress(uint8_t(cli.value("address").toInt()));
    s.device().setVersion(uint16_t(cli.value("version").toInt()));
    // The first listed address reconfigures the primary device and each further one adds a device:
    // "3, 5" sets the primary to 3 and adds 5. Entries are trimmed, and a non-number or a value
    // outside 1 to 247 ends the program with 2.
    if (cli.isSet("addresses")) {
        const QStringList list = cli.value("addresses").split(u',');
        for (int i = 0; i < list.size(); ++i) {
            bool ok = false;
            const int a = list[i].trimmed().toInt(&ok);
            if (!ok || a < 1 || a > 247) {
                std::fprintf(stderr, "it4416-sim: no address '%s' (1 to 247)\n", qPrintable(list[i]));
                return 2;
            }
            sim::DeviceModel& d = i == 0 ? s.device() : s.addDevice(uint8_t(a));
            d.setAddress(uint8_t(a));
            d.setVersion(uint16_t(cli.value("version").toInt()));
        }
    }
    for (const QString& item : cli.values("fault-at")) {
        // "3:refuse:518:3" splits at its first colon into address 3 and fault text "refuse:518:3".
        // Without a colon, indexOf gives -1, left(-1) keeps the whole item and no fault is parsed.
        // A leading colon gives position 0 and no fault either, so both are refused.
        const qsizetype colon = item.indexOf(u':');
        bool ok = false;
        const int a = item.left(colon).toInt(&ok);
        const auto f = colon > 0 ? sim::Fault::parse(item.mid(colon + 1)) : std::nullopt;
        if (!ok || a < 1 || a > 247 || !f) {
            std::fprintf(stderr, "it4416-sim: no address and fault '%s'\n", qPrintable(item));
            return 2;
        }
        s.setAddressFault(uint8_t(a), *f);
    }
    if (cli.isSet("speed")) {
        // A non-numeric value converts to 0 and is refused like a negative one.
        const int baud = cli.value("speed").toInt();
        if (baud <= 0) {
            std::fprintf(stderr, "it4416-sim: no baud rate '%s'\n", qPrintable(cli.value("speed")));
            return 2;
        }
        s.setRequiredSpeed(baud);
    }
    if (cli.isSet("parity")) {
        // The position in the list is the parity code: none 0, odd 1, even 2, the coding
        // TcpGateway::setLine uses too.
        const int code = QStringList{"none", "odd", "even"}.indexOf(cli.value("parity"));
        if (code < 0) {
            std::fprintf(stderr, "it4416-sim: no parity '%s'\n", qPrintable(cli.value("parity")));
            return 2;
        }
        s.setRequiredParity(code);
    }
    // --turnaround defaults to "0" and is passed even when --wire-timing is off.
    s.setWireTiming(cli.isSet("wire-timing"), cli.value("turnaround").toInt());
    if (cli.isSet("fault")) {
        const auto f = sim::Fault::parse(cli.value("fault"));
        if (!f) {
            std::fprintf(stderr, "it4416-sim: unknown fault '%s'\n", qPrintable(cli.value("fault")));
            return 2;
        }
        s.setPersistentFault(*f);
    }
    // Always applied: the defaults "0" and "1" give a fault rate of 0 with seed 1.
    s.setFaultRate(cli.value("fault-rate").toDouble(), cli.value("seed").toUInt());
    if (cli.isSet("info-stream")) s.setInfoStream(true);
    if (cli.isSet("cleared")) {
        // A text that does not match the format gives an invalid QDateTime, which is refused.
        const QDateTime cleared =
            QDateTime::fromString(cli.value("cleared"), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        if (!cleared.isValid()) {
            std::fprintf(stderr, "it4416-sim: no date '%s'\n", qPrintable(cli.value("cleared")));
            return 2;
        }
        s.device().setClearingDate(cleared);
    }

    const QString link = cli.value("link");
    if (!link.isEmpty()) {
        // Whatever is at the link path is removed first so the link can be created; it is removed
        // again after the event loop ends.
        QFile::remove(link);
        if (!QFile::link(s.devicePath(), link)) {
            std::fprintf(stderr, "it4416-sim: cannot create the link %s\n", qPrintable(link));
            return 1;
        }
    }
    // Both gateway objects exist for the whole run but open the device only when their option is
    // given.
    sim::TcpGateway gateway;
    if (cli.isSet("tcp")) {
        bool ok = false;
        const uint port = cli.value("tcp").toUInt(&ok);
        const int parity = QStringList{"none", "odd", "even"}.indexOf(cli.value("tcp-parity"));
        // A port above 65535 is refused before the cast to quint16 could wrap it: 70000 would
        // otherwise become 4464.
        if (!ok || port > 65535 || parity < 0 || cli.value("tcp-speed").toInt() <= 0) {
            std::fprintf(stderr, "it4416-sim: wrong --tcp, --tcp-speed or --tcp-parity\n");
            return 2;
        }
        // Speed and parity are stored before start, which applies them when it opens the device.
        gateway.setLine(cli.value("tcp-speed").toInt(), parity);
        if (!gateway.start(s.devicePath(), quint16(port), QHostAddress::LocalHost, &error)) {
            std::fprintf(stderr, "it4416-sim: cannot listen on TCP port %u: %s\n", port, qPrintable(error));
            return 1;
        }
    }
    sim::MbtcpGateway mbtcp;
    if (cli.isSet("mbtcp")) {
        bool ok = false;
        const uint port = cli.value("mbtcp").toUInt(&ok);
        bool waitOk = false;
        const int wait = cli.value("mbtcp-wait").toInt(&waitOk);
        QSet<int> noPath;
        // Each unit id must be a number. Its result is folded into the port's ok, so a bad id gets
        // the same message. An empty list gives an empty set.
        for (const QString& unit : cli.value("mbtcp-no-path").split(u',', Qt::SkipEmptyParts)) {
            bool unitOk = false;
            noPath << unit.trimmed().toInt(&unitOk);
            ok = ok && unitOk;
        }
        // --mbtcp together with --tcp is refused, and the wait must be a positive number of ms.
        if (!ok || port > 65535 || !waitOk || wait <= 0 || cli.isSet("tcp") || cli.value("mbtcp-speed").toInt() <= 0) {
            std::fprintf(stderr, "it4416-sim: wrong --mbtcp, --mbtcp-speed, --mbtcp-wait or --mbtcp-no-path "
                                 "(and not with --tcp)\n");
            return 2;
        }
        mbtcp.setBaud(cli.value("mbtcp-speed").toInt());
        mbtcp.setAnswerWait(wait);
        mbtcp.setNoPath(noPath);
        if (!mbtcp.start(s.devicePath(), quint16(port), QHostAddress::LocalHost, &error)) {
            std::fprintf(stderr, "it4416-sim: cannot listen on TCP port %u: %s\n", port, qPrintable(error));
            return 1;
        }
    }
    // One address is printed, tried in the order --tcp, --mbtcp, device path; the flush makes it
    // visible at once to a process reading stdout through a pipe.
    std::printf("%s\n", qPrintable(cli.isSet("tcp") ? gateway.url() : cli.isSet("mbtcp") ? mbtcp.url() : s.devicePath()));
    std::fflush(stdout);
    // The lambda captures nothing, so it converts to the plain function pointer std::signal needs;
    // quit() makes exec() return.
    auto quit = [](int) { QCoreApplication::quit(); };
    std::signal(SIGINT, quit);
    std::signal(SIGTERM, quit);
    const int rc = QCoreApplication::exec();
    if (!link.isEmpty()) QFile::remove(link);
    return rc;
}
