// it4416, the window program, from a terminal without a display (over SSH): --help and
// --version print and end with status 0 instead of aborting for want of a display.
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// Runs the built program as a child process; `config` is handed to it as XDG_CONFIG_HOME, so any
// settings it looks for or writes go to a directory of its own that is deleted with the test
// object.
class CliWindowTest : public QObject {
    Q_OBJECT
    QTemporaryDir config;

  private slots:
    void withoutDisplay_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("out"); // a pattern standard output must match
        // The anchors make the version line, with its newline, the whole of standard output.
        const QString version = QStringLiteral("^it4416 " IT4416_VERSION "\n$");
        QTest::newRow("--version") << QStringList{"--version"} << "C.UTF-8" << version;
        QTest::newRow("-v") << QStringList{"-v"} << "C.UTF-8" << version;
        // Matched with dot-matches-everything, so the three options may sit on any lines but must
        // come in this order after a leading "Usage: ".
        const QString help = QStringLiteral("^Usage: .*--settings <file>.*--all-pages.*--report <file>");
        QTest::newRow("--help") << QStringList{"--help"} << "C.UTF-8" << help;
        QTest::newRow("-h") << QStringList{"-h"} << "C.UTF-8" << help;
        QTest::newRow("--help-all") << QStringList{"--help-all"} << "C.UTF-8"
                                    << QStringLiteral("--report <file>.*-platform");
        QTest::newRow("after another option") << QStringList{"--all-pages", "--help"} << "C.UTF-8" << help;
        QTest::newRow("--help, Russian")
            << QStringList{"--help"} << "ru_RU.UTF-8" << QStringLiteral("Параметры:.*--settings <file> +Файл настроек");
    }
    void withoutDisplay() {
        QFETCH(QStringList, args);
        QFETCH(QString, locale);
        QFETCH(QString, out);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without these the program finds no display and no forced platform, as over SSH, and only
        // LC_ALL and LANG set the language of the help.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANGUAGE"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("LC_ALL"), locale);
        env.insert(QStringLiteral("LANG"), locale);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(IT4416_PROGRAM), args);
        // Fails if the program runs longer than 30 seconds instead of ending.
        QVERIFY(p.waitForFinished(30000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // On failure the program's standard error is shown as the message.
        QVERIFY2(p.exitCode() == 0, qPrintable(err));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(QRegularExpression(out, QRegularExpression::DotMatchesEverythingOption).match(text).hasMatch(),
                 qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(CliWindowTest)
#include "tst_cli_window.moc"
