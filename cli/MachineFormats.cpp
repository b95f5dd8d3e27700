/*
 * Builds what the commands print for other programs. Each *Json function gathers one reading into
 * a flat object with the device's address and an ISO time, plus its values and units keyed alike,
 * where missing information becomes null. OutJson writes an object compactly as one line of
 * standard output. CsvInDialect passes CSV rows through unchanged unless the spreadsheet dialect
 * is asked for.
 */
#include "MachineFormats.h"

#include "Console.h"
#include "device/ClockValues.h"
#include "device/ConfigFile.h"
#include "device/CsvDialect.h"
#include "device/CsvFormats.h"
#include "device/LineOptions.h"
#include "device/MeasuredUnits.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
// A time with its offset from UTC; with milliseconds for the reading of a poll, which may
// come several times a second.
QString isoTime(const QDateTime& t, bool withMs = false) {
    // Converting to a fixed offset equal to the time's own keeps the same instant but makes the
    // ISO text end with that offset, e.g. +03:00.
    return t.toOffsetFromUtc(t.offsetFromUtc()).toString(withMs ? Qt::ISODateWithMs : Qt::ISODate);
}

// The value rounded to the decimals the text shows: the float's own noise is left out.
QJsonValue rounded(double v, int decimals) {
    // Rounding goes through the text: 49.99999237 with 2 decimals becomes "50.00" and then 50, so
    // JSON carries 50 rather than the float's long tail.
    return QString::number(v, 'f', decimals).toDouble();
}

// The counters' keys: active (A) and reactive (R) energy, delivered (+) and received (-).
const char* const kCounterKeys[4] = {"A+", "A-", "R+", "R-"};
// Index for index with kCounterKeys: each counter's key and unit share a position.
const char* const kCounterUnits[4] = {"Втч", "Втч", "варч", "варч"};
} // namespace

bool OutJson(const QJsonObject& object) {
    // Compact output has no line breaks, so the object plus the newline is exactly one line; the
    // result is Out's.
    return Out(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + u'\n');
}

QString CsvInDialect(const Options& o, const QString& rows, bool startsFile) {
    // The plain dialect returns the rows unchanged. Only the spreadsheet conversion uses
    // `startsFile`, to know whether these rows open the output.
    return o.excelCsv ? SpreadsheetCsv(rows, startsFile) : rows;
}

QJsonObject ValuesJson(int address, qint64 round, const QDateTime& at, const MeasuredReading& r) {
    QJsonObject values, units;
    for (int n = 0; n < kMeasuredValueCount; ++n) {
        const size_t i = size_t(n);
        // The key is the index's field name without its first four characters; the unit is stored
        // under the same key.
        const QString key = QString::fromLatin1(MeasuredValueIndex[i].field).mid(4);
        values.insert(key, r.noInfo[i] ? QJsonValue(QJsonValue::Null)
                                       : rounded(r.values[i], MeasuredValueIndex[i].style));
        units.insert(key, MeasuredValueUnit(n));
    }
    return {{QStringLiteral("address"), address},
            {QStringLiteral("round"), round},
            {QStringLiteral("time"), isoTime(at, true)},
            {QStringLiteral("values"), values},
            {QStringLiteral("units"), units}};
}

QJsonObject EnergyJson(int address, const QDateTime& at, const std::array<float, 4>& counters,
                       const std::array<bool, 4>& noInfo, const QDateTime& cleared) {
    QJsonObject values, units;
    for (size_t i = 0; i < counters.size(); ++i) {
        const QString key = QString::fromLatin1(kCounterKeys[i]);
        // Counters are rounded to four decimals.
        values.insert(key, noInfo[i] ? QJsonValue(QJsonValue::Null) : rounded(counters[i], 4));
        units.insert(key, QString::fromUtf8(kCounterUnits[i]));
    }
    return {{QStringLiteral("address"), address},
            {QStringLiteral("time"), isoTime(at)},
            {QStringLiteral("counters"), values},
            {QStringLiteral("units"), units},
            {QStringLiteral("cleared"), cleared.isValid() ? QJsonValue(isoTime(cleared)) : QJsonValue()}};
}

QJsonObject ClockJson(int address, const QDateTime& now, const QDateTime& device) {
    return {{QStringLiteral("address"), address},
            {QStringLiteral("time"), isoTime(now)},
            {QStringLiteral("device"), device.isValid() ? QJsonValue(isoTime(device)) : QJsonValue()},
            {QStringLiteral("differenceSeconds"),
             device.isValid() ? QJsonValue(ClockOffsetSeconds(now, device)) : QJsonValue()}};
}

QJsonObject ScanJson(const FoundDevice& d) {
    // The type counts as known only when neither request raised an exception and the type is
    // non-negative. Otherwise deviceType is null and the same text goes to "typeNote" instead.
    const bool typeKnown = !d.exception && !d.identityException && d.type >= 0;
    QJsonObject o{{QStringLiteral("address"), d.address},
                  {QStringLiteral("speed"), d.line.baud},
                  {QStringLiteral("parity"), ParityOptionName(d.line.parity)},
                  {QStringLiteral("programVersion"), d.version >= 0 ? QJsonValue(d.version) : QJsonValue()},
                  {QStringLiteral("deviceType"), typeKnown ? QJsonValue(FoundDeviceTypeText(d)) : QJsonValue()}};
    if (!typeKnown) o.insert(QStringLiteral("typeNote"), FoundDeviceTypeText(d));
    return o;
}

QJsonObject InfoJson(int address, const QDateTime& at, const DeviceConfig& config, int measuredCount) {
    QJsonObject settings;
    // Only settings the configuration holds are written: a missing one is left out rather than set
    // to null.
    for (const ConfigSetting& s : ConfigSettings()) {
        const QString key = QString::fromLatin1(s.key);
        if (config.values.contains(key)) settings.insert(key, ConfigSettingJson(s, config.values.value(key)));
    }
    return {{QStringLiteral("address"), address},
            {QStringLiteral("time"), isoTime(at)},
            {QStringLiteral("deviceType"), config.deviceType},
            {QStringLiteral("programVersion"), config.programVersion},
            {QStringLiteral("measuredCount"), measuredCount},
            {QStringLiteral("settings"), settings}};
}
