#pragma once
// The CSV files of the tool, one writer for the window and the command line: UTF-8, a
// header row, times in ISO 8601 with their offset from UTC, the dot as the decimal point,
// a row per line ending in '\n'.
//   measured values: the value log, a time with milliseconds and the 29 values with the
//                    decimals the page shows (empty without information);
//   energy counters: the time of the reading and the four counters;
//   power profiles:  the interval's start, the four powers and the record's note;
//   device clock:    the PC's time, the device's and their difference in seconds.
// Rows of several devices in one file carry an "Адрес" column after the time.
#include "device/MeasuredValues.h"
#include "device/ProfileValues.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <optional>

// A date and time in ISO 8601 with its offset from UTC (the repeated hour of autumn stays
// apart), whole seconds.
QString CsvTime(const QDateTime& t);

// Several devices in one log: an "Адрес" column follows the time.
QString MeasuredCsvHeader(bool withAddress = false);
// `address` 0: no address column.
QString MeasuredCsvRow(const QDateTime& t, const std::array<float, kMeasuredValueCount>& values,
                       const std::array<bool, kMeasuredValueCount>& noInfo, int address = 0);

// The counters' names with their units, as the columns are headed.
extern const std::array<QString, 4> kCounterNames;
// With `withClearing` a last column holds the date the counters were last cleared.
QString CountersCsvHeader(bool withClearing = false, bool withAddress = false);
// `address` 0: no address column.
QString CountersCsvRow(const QDateTime& readAt, const std::array<float, 4>& counters,
                       std::optional<QDateTime> clearing = std::nullopt, int address = 0);

QString ClockCsvHeader(bool withAddress = false);
// `now` the PC's time, `device` the device's (invalid: its words form no time, the cell and
// the difference are left empty); the difference is ClockOffsetSeconds. `address` 0: no
// address column.
QString ClockCsvRow(const QDateTime& now, const QDateTime& device, int address = 0);

QString ProfileCsvHeader();
// `withId`: the note carries the season's identifier (the 3-minute profile).
QString ProfileCsvRow(const QDateTime& start, const ProfileRecord& record, bool withId);
