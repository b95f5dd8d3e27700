// Program entry: the application, then Form1 (the main window), Form2 and Form3, and the
// message loop until the main window closes.
#include "main/QtTranslations.h"
#include "main/TForm1.h"
#include "main/TForm3.h"
#include "pages/calibration/MetrologyTab.h"
#include "pages/calibration/TForm2.h"
#include "platform/MessageBoxes.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLocale>
#include <exception>

int main(int argc, char* argv[]) {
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
    cli.process(app);
    try {
        TForm1 Form1(cli.value(settingsFile));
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
