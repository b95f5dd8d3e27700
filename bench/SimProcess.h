#pragma once
// The simulator as a process of its own, so the CPU figures of a benchmark are the tool's
// alone; by default it paces its answers like the line.
#include <QProcess>
#include <QStringList>

struct SimProcess {
    QProcess p;
    QString tty;
    explicit SimProcess(const QStringList& args = {QStringLiteral("--wire-timing")}) {
        p.start(QStringLiteral(SIM_PATH), args);
        if (!p.waitForReadyRead(5000)) qFatal("the simulator did not start");
        tty = QString::fromUtf8(p.readLine()).trimmed();
    }
    ~SimProcess() {
        p.terminate();
        p.waitForFinished(2000);
    }
};
