#pragma once
// What `serve` knows of each device of its line: the latest reading and when it came, the
// identity, the energy counters and the outcomes of the requests so far. The line poll
// fills it as it goes; the Prometheus exposition and the MQTT messages are written from
// it, never from a request of their own.
#include "device/LineDevices.h"
#include "port/ModbusReply.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <array>
#include <optional>

struct DeviceRecord {
    LineDevice device;      // as the poll left it after its last exchange
    bool up = false;        // answered its last request (a refusal is an answer)
    bool statusKnown = false; // up has been decided once
    qint64 readingRound = -1; // the round the reading is from
    std::optional<MeasuredReading> reading;
    enum Outcome { Answered, NoAnswer, Exception, CrcError, OutcomeCount };
    std::array<quint64, OutcomeCount> requests{};
};

struct ServeTotals {
    qint64 rounds = 0;      // rounds completed since the service started
    bool portOpen = false;
    bool mqttEnabled = false;
    bool mqttConnected = false;
    quint64 mqttDropped = 0; // messages given up while the broker was away
    quint64 portFailures = 0;
};

// A float as the shortest decimal that reads back as the same float ("230.1"), whatever
// the locale; "NaN", "+Inf", "-Inf" as Prometheus writes them.
QByteArray WireNumber(float value);
QByteArray WireNumber(double value);
// The same as a double for JSON: the shortest decimal, not the float's binary expansion.
double DecimalOf(float value);

// The Prometheus text exposition (format 0.0.4) of the devices and the service; a reading
// older than `staleRounds` rounds is left out, and so is every value a device marks as
// having no information.
QByteArray MetricsExposition(const QList<DeviceRecord>& devices, const ServeTotals& totals,
                             int staleRounds);

// The MQTT messages of a device: its values (time, each value with its unit, the values
// without information by name), its energy counters.
QByteArray ValuesMessage(const DeviceRecord& d, const QDateTime& at);
QByteArray EnergyMessage(const DeviceRecord& d);
