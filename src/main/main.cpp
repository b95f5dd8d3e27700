// Program entry: the application, then the main window and the value-entry dialog, and the
// message loop until the main window closes. With --report the window is not shown: the
// commissioning protocol of the device, or of the line's devices, is written and the program
// ends.
#include "device/LineDevices.h"
#include "device/LineOptions.h"
#include "main/QtTranslations.h"
#include "main/MainWindow.h"
#include "pages/settings/calibration/MetrologyTab.h"
#include "pages/settings/calibration/ValueEntryDialog.h"
#include "pages/LineTarget.h"
#include "pages/config/ConfigWindow.h"
#include "pages/config/LineProtocol.h"
#include "pages/line/LineReportRun.h"
#include "platform/FileWriting.h"
#include "widgets/MessageBoxes.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QLocale>
#include <cstdio>
#include <exception>
#include <optional>

namespace {
// The protocol's options besides its file, each refused without --report: the device's
// address, the line and the names in its head, in place of the settings file's.
struct ReportOptionDef {
    const char* name;
    const char* valueName;
    const char* russian;
    const char* english;
};
const ReportOptionDef kReportOptions[] = {
    {"address", "n", "Логический номер прибора для --report (по умолчанию 1) или адреса приборов линии, "
     "например 1-10 или 1,3,5-7: протокол линии одним документом, а с <file>, оканчивающимся на /, "
     "протокол каждого прибора отдельным PDF в эту папку.",
     "The device's address for --report (default 1), or the addresses of a line's devices such as 1-10 "
     "or 1,3,5-7: the line's protocol as one document, or, with a <file> ending in /, each device's "
     "protocol as a PDF of its own in that folder."},
    {"port", "port",
     "Порт для --report: COM1..COM16 или 1..16 (по разделу [Порты] файла настроек, как в окне), путь к "
     "устройству, шлюз tcp://HOST:PORT или шлюз Modbus TCP mbtcp://HOST[:PORT]. По умолчанию порт файла настроек.",
     "The port for --report: COM1..COM16 or 1..16 (mapped by the settings file's [Порты], as in the "
     "window), a device path, a gateway tcp://HOST:PORT, or a Modbus TCP gateway mbtcp://HOST[:PORT]. "
     "Default: the settings file's port."},
    {"speed", "baud", "Скорость для --report: 1200, 2400, 4800, 9600, 19200 или 38400. По умолчанию из файла настроек.",
     "The speed for --report: 1200, 2400, 4800, 9600, 19200 or 38400. Default: the settings file's."},
    {"parity", "parity", "Паритет для --report: none, odd или even. По умолчанию из файла настроек.",
     "The parity for --report: none, odd or even. Default: the settings file's."},
    {"object", "text", "Объект в протоколе --report вместо записанного в файле настроек (файл не меняется).",
     "The object the --report protocol names instead of the settings file's (the file is not changed)."},
    {"engineer", "name", "Инженер в протоколе --report вместо записанного в файле настроек (файл не меняется).",
     "The engineer the --report protocol names instead of the settings file's (the file is not changed)."},
};

struct ReportOptions {
    QString address;
    LinePort port;
    std::optional<int> baud;
    std::optional<int> parity;
    std::optional<QString> object;
    std::optional<QString> engineer;
};

// The options given, or the reason one is refused.
QString takeReportOptions(const QCommandLineParser& cli, ReportOptions& o) {
    const auto given = [&cli](const char* name) { return cli.isSet(QString::fromLatin1(name)); };
    const auto value = [&cli](const char* name) { return cli.value(QString::fromLatin1(name)); };
    o.address = value("address");
    if (given("port"))
        if (QString refused = ParsePortOption(value("port"), o.port); !refused.isEmpty()) return refused;
    int number = 0;
    if (given("speed")) {
        if (QString refused = ParseSpeedOption(value("speed"), number); !refused.isEmpty()) return refused;
        o.baud = number;
    }
    if (given("parity")) {
        if (QString refused = ParseParityOption(value("parity"), number); !refused.isEmpty()) return refused;
        o.parity = number;
    }
    if (given("object")) o.object = value("object");
    if (given("engineer")) o.engineer = value("engineer");
    return {};
}

// Every message goes to standard error instead of a box.
void messagesToStandardError() {
    SetMessageRecorder([](MessageKind, const QString& text) {
        QString lines = text;
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        std::fprintf(stderr, "%s\n", lines.trimmed().toLocal8Bit().constData());
    });
}

// Writes the protocol of the device; the exit status.
int writeReport(MainWindow& form, const QString& path, const ReportOptions& options) {
    messagesToStandardError();
    const QString& address = options.address;
    bool ok = false;
    const int n = address.toInt(&ok);
    if (!address.isEmpty() && (!ok || n < 1 || n > 247)) {
        std::fprintf(stderr, "it4416: no address '%s': 1..247\n", address.toLocal8Bit().constData());
        return 2;
    }
    if (!address.isEmpty()) form.Target().SetDeviceAddressText(QString::number(n));
    // This run's line and names; the settings file keeps its own.
    form.UseLine(options.port, options.baud, options.parity);
    int status = -1;
    auto* config = form.findChild<ConfigWindow*>();
    config->UseReportParties(options.object, options.engineer);
    const bool started = config->WriteReport(path, [&status](const QString& failure) {
        status = failure.isEmpty() ? 0 : 1;
        // Reported here once; the window's box is not shown.
        if (status != 0) std::fprintf(stderr, "%s\n", QString(failure).replace(u'\r', u'\n').toLocal8Bit().constData());
        QCoreApplication::exit(status);
    });
    if (!started) return 1;
    return status >= 0 ? status : QApplication::exec();
}


// Writes the protocol of the line's devices at `addresses`: one document at `path`, or each
// device's protocol in the folder `path` when `perDevice`; the exit status: 0 when every
// device was read and the protocol written, 1 otherwise (the devices without data named on
// standard error; the protocol is written with their rows all the same).
int writeLineReport(MainWindow& form, const QString& path, bool perDevice, const QList<int>& addresses,
                    const ReportOptions& options) {
    messagesToStandardError();
    form.UseLine(options.port, options.baud, options.parity);
    LineReportRun run(form, nullptr);
    run.UseParties(options.object, options.engineer);
    int status = -1;
    QObject::connect(&run, &LineReportRun::finished, &form, [&](const QString& portFailure) {
        const auto say = [](const QString& text) { std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData()); };
        status = 1;
        if (!portFailure.isEmpty()) {
            say(QStringLiteral("Протокол линии не записан: %1").arg(portFailure));
        } else {
            const LineReport& report = run.report();
            for (const LineReportDevice& d : report.devices)
                if (!d.complete()) say(QStringLiteral("Прибор %1: %2").arg(QString::number(d.address), d.failure));
            const QString reason = WriteLineProtocol(report, path, perDevice, nullptr);
            if (!reason.isEmpty()) say(SaveFailedText(path, reason));
            else if (report.failedAddresses().isEmpty()) status = 0;
            else say(QStringLiteral("Протокол записан; без данных приборы: %1")
                         .arg(AddressListText(report.failedAddresses())));
        }
        QCoreApplication::exit(status);
    });
    run.start(addresses);
    return status >= 0 ? status : QApplication::exec();
}

// What --report and --address ask for: the one device's protocol (`line` empty), or the
// line's, as one document or one per device. The reason when they do not fit together.
struct ReportForm {
    QList<int> line;
    bool perDevice = false;
};
QString takeReportForm(const QString& path, const QString& address, ReportForm& form) {
    form.perDevice = path.endsWith(u'/') || path.endsWith(QDir::separator());
    if (!form.perDevice && QFileInfo(path).isDir())
        return QStringLiteral("'%1' is a folder: name a file, or end the folder with / for one PDF per device")
            .arg(path);
    // One number keeps the one device's protocol, and its own check of the number.
    static const QRegularExpression list(QStringLiteral("[,-]"));
    if (!address.contains(list)) {
        if (form.perDevice) {
            bool ok = false;
            const int n = address.isEmpty() ? 1 : address.toInt(&ok);
            if (!address.isEmpty() && (!ok || n < 1 || n > 247))
                return QStringLiteral("no address '%1': 1..247").arg(address);
            form.line = {n};
        }
        return {};
    }
    const AddressList parsed = ParseAddressList(address);
    if (!parsed.error.isEmpty()) return QStringLiteral("no address list '%1': %2").arg(address, parsed.error);
    form.line = parsed.addresses;
    return {};
}

// Whether the command line asks for what needs no window: the help, the version or the
// protocol for scripts (typed over SSH, where there is no display to open).
bool showsNoWindow(int argc, char* argv[]) {
    static const QByteArrayList texts = {"-h", "-?", "--help", "--help-all", "-v", "--version"};
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--") break;
        if (texts.contains(arg) || arg.startsWith("--report")) return true;
    }
    return false;
}
} // namespace

int main(int argc, char* argv[]) {
    // Without a display Qt's own platform would abort before the options are read.
    if (showsNoWindow(argc, argv) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("it4416"));
    QApplication::setApplicationVersion(QStringLiteral(IT4416_VERSION));
    // The desktop entry it4416.desktop: Wayland compositors find the icon through it.
    QGuiApplication::setDesktopFileName(QStringLiteral("it4416"));
    LoadQtTranslations(app);
    // The option texts in the language of Qt's headings around them: Russian for a Russian
    // user, English otherwise.
    const bool russian = QLocale().language() == QLocale::Russian;
    const auto text = [russian](const char* ru, const char* en) {
        return russian ? QString::fromUtf8(ru) : QString::fromUtf8(en);
    };
    QCommandLineParser cli;
    cli.setApplicationDescription(text("Настройка, опрос и калибровка преобразователя ИТ4416.",
                                       "Setup, poll and calibration of the ИТ4416 transducer."));
    cli.addHelpOption();
    cli.addVersionOption();
    const QCommandLineOption settingsFile(
        QStringLiteral("settings"),
        text("Файл настроек <file> вместо 4416.ini в папке настроек пользователя.",
             "Use <file> as the settings file instead of 4416.ini in the user's configuration folder."),
        QStringLiteral("file"));
    cli.addOption(settingsFile);
    const QCommandLineOption allPages(
        QStringLiteral("all-pages"),
        text("Показать и вкладки, скрытые по умолчанию: часы прибора и страницу «Энергия».",
             "Also show the tabs hidden by default: the device clock and the energy page."));
    cli.addOption(allPages);
    const QCommandLineOption report(
        QStringLiteral("report"),
        text("Записать протокол настройки прибора в PDF <file> без окна (порт, скорость и паритет из файла "
             "настроек или из параметров ниже); с несколькими адресами --address протокол линии.",
             "Write the commissioning protocol of the device to the PDF <file>, without the window (the port, "
             "speed and parity of the settings file or of the options below); with several addresses in "
             "--address, the line's protocol."),
        QStringLiteral("file"));
    cli.addOption(report);
    for (const ReportOptionDef& d : kReportOptions)
        cli.addOption(QCommandLineOption(QString::fromLatin1(d.name), text(d.russian, d.english),
                                         QString::fromLatin1(d.valueName)));
    cli.process(app);
    ReportOptions reportOptions;
    for (const ReportOptionDef& d : kReportOptions)
        if (cli.isSet(QString::fromLatin1(d.name)) && !cli.isSet(report)) {
            std::fprintf(stderr, "it4416: --%s is for --report\n", d.name);
            return 2;
        }
    if (const QString refused = takeReportOptions(cli, reportOptions); !refused.isEmpty()) {
        std::fprintf(stderr, "it4416: %s\n", refused.toLocal8Bit().constData());
        return 2;
    }
    ReportForm reportForm;
    if (cli.isSet(report))
        if (const QString refused = takeReportForm(cli.value(report), reportOptions.address, reportForm);
            !refused.isEmpty()) {
            std::fprintf(stderr, "it4416: %s\n", refused.toLocal8Bit().constData());
            return 2;
        }
    try {
        MainWindow window(cli.value(settingsFile));
        if (cli.isSet(report)) {
            if (!reportForm.line.isEmpty())
                return writeLineReport(window, cli.value(report), reportForm.perDevice, reportForm.line, reportOptions);
            return writeReport(window, cli.value(report), reportOptions);
        }
        ValueEntryDialog entryDialog;
        window.pages().metrology->UseEntryDialog(&entryDialog);
        if (cli.isSet(allPages)) window.ShowAllPages();
        window.show();
        return QApplication::exec();
    } catch (const std::exception& e) {
        ShowMessage(QString::fromUtf8(e.what()));
        return 1;
    }
}
