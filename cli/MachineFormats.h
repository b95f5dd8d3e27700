#pragma once
// What the commands write for programs: with --json one JSON object per reading, each on a
// line of its own (a script reads them one by one, or pipes them to jq), and the CSV in
// the dialect --csv-dialect asks for.
//   numbers are JSON numbers, rounded as the text for people shows them; the units stand
//   beside them ("units"), keyed as the values are;
//   a value the device marks "нет информ." is null;
//   times are ISO 8601 with their offset from UTC;
//   every object has the device's "address".
#include "Options.h"
#include "device/ConfigSettings.h"
#include "device/DeviceScan.h"
#include "device/MeasuredValues.h"

#include <QDateTime>
#include <QJsonObject>
#include <array>

// Writes the object as one line of standard output; false when it did not go out.
bool OutJson(const QJsonObject& object);
// The CSV rows as --csv-dialect asks; `startsFile`: they begin the output (its header).
QString CsvInDialect(const Options& options, const QString& rows, bool startsFile);

// One reading of the measured values, keyed by the value log's column names.
QJsonObject ValuesJson(int address, qint64 round, const QDateTime& at, const MeasuredReading& r);
// The four counters (null without information) and the date they were cleared (null when
// the device's words form none).
QJsonObject EnergyJson(int address, const QDateTime& at, const std::array<float, 4>& counters,
                       const std::array<bool, 4>& noInfo, const QDateTime& cleared);
// The PC's time, the device's (null when its words form none) and the difference in whole
// seconds, positive when the device is ahead (null without a device time).
QJsonObject ClockJson(int address, const QDateTime& now, const QDateTime& device);
// A device found: its line as the options name it, its program version and type (null
// when not known, with the reason in "typeNote").
QJsonObject ScanJson(const FoundDevice& device);
// The identity and main parameters: the device's type and program version, the count of
// measured parameters and each setting as the configuration file holds it.
QJsonObject InfoJson(int address, const QDateTime& at, const DeviceConfig& config, int measuredCount);
