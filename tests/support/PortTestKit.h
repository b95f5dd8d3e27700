#pragma once
// What the protocol tests without a window share: each test's simulator and master on its
// terminal with a short time-out, the request for the measured values, and the bytes of a
// frame as the core's functions take them.
#include "MasterOnSim.h"
#include "Simulator.h"
#include "device/Registers.h"
#include "port/Crc16.h"
#include "port/Inquiry.h"
#include "port/ModbusMaster.h"

#include <QByteArray>
#include <QTest>
#include <memory>

inline constexpr int kTimeoutMs = 300;

// Function 3 at address 1 for the whole measured-values block, under the name `kind`.
inline TInquiry measuredValues(uint8_t kind = 0) {
    TInquiry q;
    q.Address = 1;
    q.StartRegister = reg::MeasuredValues;
    q.RegisterCount = reg::MeasuredCount;
    q.AnswerLength = 121;
    q.Kind = kind;
    return q;
}

inline const uint8_t* u8(const QByteArray& b, int at = 0) {
    return reinterpret_cast<const uint8_t*>(b.constData()) + at;
}
inline bool crcOk(const QByteArray& b) {
    return Crc16(u8(b), int(b.size())) == 0;
}

// Each test's line, for a test class to derive from: a fresh simulator with steady values
// and a master on its terminal, started in init() and stopped in cleanup().
class MasterOnSimTest {
  protected:
    std::unique_ptr<sim::Simulator> sim;
    std::unique_ptr<ModbusMaster> m;

    void startLine() {
        sim = std::make_unique<sim::Simulator>();
        QString error;
        QVERIFY2(sim->start(&error), qPrintable(error));
        sim->device().setDrift(false);
        m = MasterOn(*sim, kTimeoutMs);
    }
    // The master first: it was made on the simulator's terminal.
    void stopLine() {
        m.reset();
        sim.reset();
    }
};
