#pragma once
// The real window connected to an in-process simulated transducer on a pseudo-terminal:
// COM1 of the window's own settings file is the simulator's device.
#include "Simulator.h"
#include "TestSupport.h"
#include "main/TForm1.h"
#include "platform/Cp1251.h"

#include <QLabel>
#include <QtTest>
#include <memory>

struct SimFixture {
    sim::Simulator sim;
    TempConfig cfg;
    MessageLog log;
    std::unique_ptr<TForm1> w;

    explicit SimFixture(const QString& connection = QString()) {
        QString error;
        if (!sim.start(&error)) qFatal("no pseudo-terminal: %s", qPrintable(error));
        sim.device().setDrift(false);
        cfg.write(EncodeCp1251(QStringLiteral("[Порты]\r\nCOM1=%1\r\n[Соединение]\r\n%2")
                                   .arg(sim.devicePath(), connection)));
        w = std::make_unique<TForm1>(cfg.ini());
    }
    QString status() const { return w->StatusPanels[1]->text(); }
};
