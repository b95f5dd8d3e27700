// Program entry: the application, then Form1 (the main window), Form2 and Form3, and the
// message loop until the main window closes. With --report the window is not shown: the
// commissioning protocol of the device is written and the program ends.
#include "main/QtTranslations.h"
#include "main/TForm1.h"
#include "main/TForm3.h"
#include "pages/calibration/MetrologyTab.h"
#include "pages/calibration/TForm2.h"
#include "pages/LineTarget.h"
#include "pages/config/ConfigWindow.h"
#include "platform/MessageBoxes.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLocale>
#include <cstdio>
#include <exception>

namespace {
// Writes the protocol of the device at `address`; the exit status. Every message goes to
// standard error instead of a box.
int writeReport(TForm1& form, const QString& path, const QString& address) {
    SetMessageRecorder([](MessageKind, const QString& text) {
        QString lines = text;
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        std::fprintf(stderr, "%s\n", lines.trimmed().toLocal8Bit().constData());
    });
    bool ok = false;
    const int n = address.toInt(&ok);
    if (!address.isEmpty() && (!ok || n < 1 || n > 247)) {
        std::fprintf(stderr, "it4416: no address '%s': 1..247\n", address.toLocal8Bit().constData());
        return 2;
    }
    if (!address.isEmpty()) form.Target().SetDeviceAddressText(QString::number(n));
    int status = -1;
    auto* config = form.findChild<ConfigWindow*>();
    const bool started = config->WriteReport(path, [&status](const QString& failure) {
        status = failure.isEmpty() ? 0 : 1;
        // Reported here once; the window's box is not shown.
        if (status != 0) std::fprintf(stderr, "%s\n", QString(failure).replace(u'\r', u'\n').toLocal8Bit().constData());
        QCoreApplication::exit(status);
    });
    if (!started) return 1;
    return status >= 0 ? status : QApplication::exec();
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
        text("Записать протокол настройки прибора (порт из файла настроек) в PDF <file> без окна.",
             "Write the commissioning protocol of the device (the settings file's port) to the PDF <file>, "
             "without the window."),
        QStringLiteral("file"));
    cli.addOption(report);
    const QCommandLineOption address(
        QStringLiteral("address"),
        text("Логический номер прибора для --report (по умолчанию 1).", "The device's address for --report (default 1)."),
        QStringLiteral("n"));
    cli.addOption(address);
    cli.process(app);
    if (cli.isSet(address) && !cli.isSet(report)) {
        std::fprintf(stderr, "it4416: --address is for --report\n");
        return 2;
    }
    try {
        TForm1 Form1(cli.value(settingsFile));
        if (cli.isSet(report)) return writeReport(Form1, cli.value(report), cli.value(address));
        TForm2 Form2;
        Form1.pages().metrology->UseEntryDialog(&Form2);
        if (cli.isSet(allPages)) Form1.ShowAllPages();
        TForm3 Form3;
        Form1.show();
        return QApplication::exec();
    } catch (const std::exception& e) {
        ShowMessage(QString::fromUtf8(e.what()));
        return 1;
    }
}
