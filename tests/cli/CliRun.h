#pragma once
// Running the real it4416-cli as a process against an in-process simulator: the test's
// event loop keeps the simulator answering while it waits for the process. The program's
// settings folder is a fresh one, so the user's 4416.ini plays no part.
#include "Simulator.h"

#include <QMap>
#include <QProcess>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

struct CliResult {
    int status = -1; // the exit status; -1 when the program crashed or did not end
    QString out;
    QString err;
    QStringList outLines() const { return out.split(u'\n', Qt::SkipEmptyParts); }
    QStringList errLines() const { return err.split(u'\n', Qt::SkipEmptyParts); }
};

class CliRunner {
  public:
    CliRunner() { QVERIFY(config.isValid()); }

    QString configDir() const { return config.path(); }
    // The regional settings the program runs under (LC_ALL); C.UTF-8 unless a test sets it.
    QString locale = QStringLiteral("C.UTF-8");
    // Variables the program gets beyond the test's own environment.
    QMap<QString, QString> environment;

    // Starts the program; the caller waits for it. `inChild` runs in the child before the
    // program starts (to give up root's rights, say); `outputTo`, when given, is the file or
    // device its standard output goes to instead of the test.
    std::unique_ptr<QProcess> start(const QStringList& args,
                                    const std::function<void()>& inChild = {},
                                    const QString& outputTo = {}) const {
        auto p = std::make_unique<QProcess>();
        if (inChild) p->setChildProcessModifier(inChild);
        if (!outputTo.isEmpty()) p->setStandardOutputFile(outputTo);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("LC_ALL"), locale);
        env.insert(QStringLiteral("LANG"), locale);
        // The system's messages (strerror) follow LANGUAGE before LC_ALL: it goes too.
        env.remove(QStringLiteral("LANGUAGE"));
        // The program's log is the test's to turn on.
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        for (auto it = environment.cbegin(); it != environment.cend(); ++it)
            env.insert(it.key(), it.value());
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(IT4416_CLI), args);
        return p;
    }

    // Waits for a started program to end, up to `timeoutMs`.
    static CliResult finish(QProcess& p, int timeoutMs = 30000) {
        CliResult r;
        if (p.state() != QProcess::NotRunning) {
            QSignalSpy finished(&p, &QProcess::finished);
            if (!finished.wait(timeoutMs)) {
                p.kill();
                p.waitForFinished();
            }
        }
        if (p.exitStatus() == QProcess::NormalExit && p.error() != QProcess::FailedToStart)
            r.status = p.exitCode();
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    CliResult run(const QStringList& args, int timeoutMs = 30000,
                  const std::function<void()>& inChild = {}, const QString& outputTo = {}) const {
        auto p = start(args, inChild, outputTo);
        return finish(*p, timeoutMs);
    }

    // Runs the program with `input` on its standard input.
    CliResult runWithInput(const QStringList& args, const QByteArray& input, int timeoutMs = 30000) const {
        auto p = start(args);
        p->write(input);
        p->closeWriteChannel();
        return finish(*p, timeoutMs);
    }

    // The arguments that put the program on the simulator's line with a short time-out.
    static QStringList on(const sim::Simulator& s, const QStringList& args) {
        return QStringList{QStringLiteral("-p"), s.devicePath(), QStringLiteral("-t"),
                           QStringLiteral("300")} +
               args;
    }

  private:
    QTemporaryDir config;
};

// A started simulator, or a failed test.
inline std::unique_ptr<sim::Simulator> StartedSim() {
    auto s = std::make_unique<sim::Simulator>();
    QString error;
    if (!s->start(&error)) {
        qWarning("no pseudo-terminal: %s", qPrintable(error));
        return nullptr;
    }
    return s;
}
