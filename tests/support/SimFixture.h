#pragma once
// The real window connected to an in-process simulated transducer on a pseudo-terminal:
// COM1 of the window's own settings file is the simulator's device. The fixture names the
// master and the pages the tests talk to.
#include "Simulator.h"
#include "TestSupport.h"
#include "main/ConnectionGroups.h"
#include "main/MainWindow.h"
#include "device/CalibrationSequence.h"
#include "pages/settings/calibration/CurrentOutputsTab.h"
#include "pages/settings/calibration/MetrologyTab.h"
#include "pages/settings/calibration/SchemeGroup.h"
#include "pages/energy/EnergyPage.h"
#include "pages/extdev/ExtDevPage.h"
#include "pages/measure/InfoChannelPage.h"
#include "pages/measure/MeasurePage.h"
#include "pages/measure/PollGroup.h"
#include "pages/settings/ClockTab.h"
#include "pages/settings/DisplayRowsGroup.h"
#include "pages/settings/MainParamsTab.h"
#include "pages/settings/SettingsPage.h"
#include "platform/Cp1251.h"
#include "platform/TIniFile.h"
#include "port/ModbusMaster.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>
#include <memory>

struct SimFixture {
    sim::Simulator sim;
    TempConfig cfg;
    MessageLog log;
    std::unique_ptr<MainWindow> w;
    ModbusMaster* m = nullptr;
    ConnectionGroups* conn = nullptr;
    MeasurePage* measure = nullptr;
    PollGroup* poll = nullptr;
    SettingsPage* settings = nullptr;
    MainParamsTab* mainParams = nullptr;
    DisplayRowsGroup* rows = nullptr;
    MetrologyTab* metrology = nullptr;
    CurrentOutputsTab* current = nullptr;
    CalibrationSequence* seq = nullptr;
    ClockTab* clock = nullptr;
    ExtDevPage* extDev = nullptr;
    InfoChannelPage* info = nullptr;
    EnergyPage* energy = nullptr;

    explicit SimFixture(const QString& connection = QString()) {
        QString error;
        if (!sim.start(&error)) qFatal("no pseudo-terminal: %s", qPrintable(error));
        sim.device().setDrift(false);
        cfg.write(EncodeCp1251(QStringLiteral("[Порты]\r\nCOM1=%1\r\n[Соединение]\r\n%2")
                                   .arg(sim.devicePath(), connection)));
        w = std::make_unique<MainWindow>(cfg.ini());
        const Pages& p = w->pages();
        m = &w->Master();
        conn = &w->Connection();
        measure = p.measure;
        poll = p.poll;
        settings = p.settings;
        mainParams = p.mainParams;
        rows = p.displayRows;
        metrology = p.metrology;
        current = p.currentOutputs;
        seq = p.sequence;
        clock = p.clock;
        extDev = p.extDev;
        info = p.infoChannel;
        energy = p.energy;
    }
    // COM1 mapped to a symbolic link to the simulator's device, as a USB adapter's stable
    // path: removing the link and pointing it at another simulator plays unplugging and
    // plugging back. Returns the link's path.
    QString portBehindLink() {
        const QString link = cfg.dir.filePath(QStringLiteral("ttyUSB0"));
        if (!QFile::link(sim.devicePath(), link) || !w->Ini().WriteString("Порты", "COM1", link))
            qFatal("cannot map COM1 to a link");
        return link;
    }
    // A shorter answer time-out, for tests that wait for time-outs but not for their length.
    void shortTimeOut(int ms = 500) { m->setAnswerTimeout(ms); }
    QString status() const { return w->StatusPanels[1]->text(); }
    QString field(int n) const {
        return Find<QLineEdit>(*measure, MeasuredValueIndex[size_t(n)].field)->text();
    }
};
