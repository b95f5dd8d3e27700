#pragma once
// Writing configuration changes to the device, as a sequence with states. The order is
// safe for the line: first the settings that do not touch it (one function-6 write each,
// the three display rows in one block, the scheme and the ratios as one save that ends
// with the store), then the line's parity, its speed and last the logical address. After
// each of those the user follows the device (lineChange()) before the next request. Its
// user sends each step's request with SenderOf(kind) after pauseBefore() and hands each
// reply back; a step refused or not answered ends the write where it stands.
#include "device/ConfigCompare.h"
#include "device/RatioSave.h"
#include "port/Inquiry.h"
#include "port/ModbusReply.h"

#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

// The changes in the order a write sends them, so that what is listed before a write (or
// instead of one) reads in the order it happens.
QList<ConfigChange> InSendOrder(const QList<ConfigChange>& changes);
// The setting that a single-register write (function 6) of register `number` changes, or
// nullptr; `line` tells whether it is one of the line's own (channel-1 parity and speed,
// the logical address), which a write sends last.
const ConfigSetting* SettingWrittenAt(int number, bool* line = nullptr);

class ConfigWrite {
public:
    enum class Step { Idle, Writing, Done, Failed };
    // What changed on the line with the step last acknowledged: the device's new address,
    // channel-1 speed or parity (0, 0, -1: nothing).
    struct LineChange {
        int address = 0;
        int baud = 0;
        int parity = -1;
    };

    // `device` is the configuration the changes were planned against: a save of the scheme
    // and ratios writes all four ratios, the unchanged ones with the device's values.
    void start(uint16_t address, const DeviceConfig& device, const QList<ConfigChange>& changes);
    Step step() const { return current; }
    bool running() const { return current == Step::Writing; }
    // The present request. A display-row write points into this object.
    TInquiry request() const;
    // The device's pause before the present request, in ms.
    int pauseBefore() const;
    Step take(const ModbusReply& reply);
    LineChange lineChange() const { return changed; }

    // The captions of the settings written so far, and of those not (yet) written. Within a
    // save of the scheme and ratios that broke off, those sent are written "без сохранения"
    // and the store is among the unwritten.
    QStringList written() const;
    QStringList unwritten() const;
    // "Записано: …. Не записано: …." for a write that ended early.
    QString progressText() const;
    // The step that failed wrote the line's parity, speed or the address: its answer may be
    // lost while the device took the new setting.
    bool failedOnLineStep() const;
    int stepCount() const { return int(steps.size()); }
    int stepIndex() const { return int(at); }
    const ModbusReply& failure() const { return failed; }

private:
    struct WriteStep {
        enum class Kind { Single, Rows, Ratios } kind = Kind::Single;
        uint16_t reg = 0;
        uint16_t value = 0;
        std::array<uint16_t, 3> rows{};
        QStringList keys;
        LineChange follow;
    };
    void advance();
    QStringList captions(size_t from, size_t to) const;
    // The keys of the present ratio step sent so far (the scheme, the ratios answered).
    QStringList sentInSave() const;

    Step current = Step::Idle;
    uint16_t address = 0;
    std::vector<WriteStep> steps;
    size_t at = 0;
    RatioSave save;
    std::array<float, RatioSave::kRatios> ratios{};
    bool schemeSent = false; // of the present ratio step
    int ratiosSent = 0;
    LineChange changed;
    ModbusReply failed;
};
