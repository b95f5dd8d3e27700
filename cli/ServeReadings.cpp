/*
 * Renders serve's records as Prometheus text exposition and as MQTT JSON messages.
 * MetricsExposition writes the families in a fixed order: up, last answer time, requests by
 * outcome, identity, one gauge per quantity and the energy counters, then the line totals, then
 * the MQTT families when enabled. Readings and energy appear only for records that shown()
 * accepts. Every number goes through shortest(), and DecimalOf parses that same text, so JSON
 * carries the same decimal as the metrics. ValuesMessage and EnergyMessage build compact JSON
 * stamped with an ISO time that includes its UTC offset.
 */
#include "ServeReadings.h"

#include "device/CsvFormats.h"
#include "device/MeasuredUnits.h"
#include "device/MeasuredValues.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <charconv>
#include <cmath>

namespace {
// The name and base unit of each quantity's metric, in the order of Quantity.
struct QuantityMetric {
    // Joined with the prefix and the unit into the metric name, for example "..._voltage_volts".
    const char* name;
    const char* unit;
};
// Indexed by the Quantity value, so the entries must follow that enum's order.
const std::array<QuantityMetric, kQuantityCount> kQuantityMetrics = {{
    {"voltage", "volts"},
    {"current", "amperes"},
    {"active_power", "watts"},
    {"reactive_power", "vars"},
    {"apparent_power", "volt_amperes"},
    {"power_factor", "ratio"},
    {"frequency", "hertz"},
}};

// The phase label of each measured value, in the order of MeasuredValueIndex; none for the
// frequency.
const std::array<const char*, kMeasuredValueCount> kPhases = {{
    "a", "b", "c",             // Ua Ub Uc
    "a", "b", "c",             // Ia Ib Ic
    "ab", "bc", "ca",          // Uab Ubc Uca
    "a", "b", "c",             // Pa Pb Pc
    "a", "b", "c",             // Qa Qb Qc
    "a", "b", "c",             // Sa Sb Sc
    "a", "b", "c",             // Kpa Kpb Kpc
    "total", "total", "total", // P Q S
    "total",                   // Kp
    nullptr,                   // F
    "mean", "mean",            // Uфср Iср
    "line_mean",               // Uлср
}};

// The energy counters in the order the device keeps them (A+, A-, R+, R-): the metric, the
// direction and the factor from the device's watt-hours (var-hours) to the base unit.
struct CounterMetric {
    // Two entries share a name; the direction label tells them apart.
    const char* name;
    const char* direction;
};
// Read in pairs (0-1, 2-3) with the same name, one family per pair; the loop below steps by 2.
const std::array<CounterMetric, 4> kCounterMetrics = {{
    {"it4416_active_energy_joules_total", "import"},
    {"it4416_active_energy_joules_total", "export"},
    {"it4416_reactive_energy_var_seconds_total", "import"},
    {"it4416_reactive_energy_var_seconds_total", "export"},
}};
// Watt-hours times 3600 gives joules, so 1.5 Wh is exposed as 5400. The same factor turns
// var-hours into var-seconds.
constexpr double kSecondsPerHour = 3600;

// Indexed by DeviceRecord::Outcome, so the order must match that enum.
const char* const kOutcomes[DeviceRecord::OutcomeCount] = {"answered", "no_answer", "exception",
                                                           "crc_error"};

// NaN and the infinities are spelled the way the exposition format writes them. to_chars without a
// format gives the shortest text that reads back to the same value, for example 0.1f as "0.1", not
// "0.100000001". 64 bytes hold any double.
template <class T> QByteArray shortest(T value) {
    if (std::isnan(value)) return QByteArrayLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QByteArrayLiteral("+Inf") : QByteArrayLiteral("-Inf");
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return QByteArray(buffer, int(end - buffer));
}

// A reading taken in round r is shown through round r + staleRounds; with r = 10 and staleRounds =
// 3, it is shown while rounds ≤ 13. readingRound -1, set after a port failure, hides it.
bool shown(const DeviceRecord& d, const ServeTotals& t, int staleRounds) {
    return d.reading && d.readingRound >= 0 && t.rounds - d.readingRound <= staleRounds;
}

// Backslashes are escaped before newlines, so the backslash added for "\n" is not doubled.
QByteArray family(const QByteArray& name, const char* type, const QString& help) {
    QString text = help;
    text.replace(u'\\', QStringLiteral("\\\\")).replace(u'\n', QStringLiteral("\\n"));
    return "# HELP " + name + ' ' + text.toUtf8() + "\n# TYPE " + name + ' ' + type + '\n';
}

QByteArray addressLabel(const DeviceRecord& d) {
    return "address=\"" + QByteArray::number(d.device.address) + '"';
}

// device_number is added only once the device has given a number (≥ 0).
QByteArray deviceLabels(const DeviceRecord& d) {
    QByteArray labels = addressLabel(d);
    if (d.device.deviceNumber >= 0)
        labels += ",device_number=\"" + QByteArray::number(d.device.deviceNumber) + '"';
    return labels;
}

// For a name of the form "X (Y)", the symbol is "X" and the unit is "Y": the text after the first
// '(' with its last character dropped.
QString counterSymbol(size_t i) { return kCounterNames[i].section(u' ', 0, 0); }
QString counterUnit(size_t i) {
    return kCounterNames[i].section(u'(', 1).chopped(1);
}
} // namespace

QByteArray WireNumber(float value) { return shortest(value); }
QByteArray WireNumber(double value) { return shortest(value); }

// The float is read back through its shortest text, so 0.1f becomes the double 0.1, not
// 0.10000000149011612.
double DecimalOf(float value) {
    const QByteArray text = shortest(value);
    double d = 0;
    std::from_chars(text.constData(), text.constData() + text.size(), d);
    return d;
}

// Each family's HELP and TYPE lines are written even when the family has no samples. it4416_up has
// a sample for every record, 0 until the first answer.
QByteArray MetricsExposition(const QList<DeviceRecord>& devices, const ServeTotals& t,
                             int staleRounds) {
    QByteArray out;
    out += family("it4416_up", "gauge",
                  QStringLiteral("Whether the device answered its last request: 1, or 0 when it "
                                 "was silent or the line failed."));
    for (const DeviceRecord& d : devices)
        out += "it4416_up{" + addressLabel(d) + "} " + (d.up ? "1\n" : "0\n");
    out += family("it4416_last_answer_timestamp_seconds", "gauge",
                  QStringLiteral("When the device last answered, in seconds since the epoch."));
    // Milliseconds become seconds with a fraction; a device that never answered has no sample.
    for (const DeviceRecord& d : devices)
        if (d.device.answeredAt.isValid())
            out += "it4416_last_answer_timestamp_seconds{" + addressLabel(d) + "} " +
                   WireNumber(double(d.device.answeredAt.toMSecsSinceEpoch()) / 1000) + '\n';
    out += family("it4416_requests_total", "counter",
                  QStringLiteral("Requests to the device by outcome; crc_error counts the frames "
                                 "with a wrong CRC received while an answer was awaited."));
    for (const DeviceRecord& d : devices)
        for (int o = 0; o < DeviceRecord::OutcomeCount; ++o)
            out += "it4416_requests_total{" + addressLabel(d) + ",outcome=\"" + kOutcomes[o] +
                   "\"} " + QByteArray::number(d.requests[size_t(o)]) + '\n';
    out += family("it4416_device_info", "gauge",
                  QStringLiteral("The identity the device gave: its number, type and program "
                                 "version."));
    // Written only once the device has reported a version or a type; a field still unknown prints
    // as its negative value.
    for (const DeviceRecord& d : devices)
        if (d.device.version >= 0 || d.device.type >= 0)
            out += "it4416_device_info{" + deviceLabels(d) + ",type=\"" +
                   QByteArray::number(d.device.type) + "\",version=\"" +
                   QByteArray::number(d.device.version) + "\"} 1\n";
    // The measured values, one family per quantity.
    for (int q = 0; q < kQuantityCount; ++q) {
        const QuantityMetric& m = kQuantityMetrics[size_t(q)];
        const QByteArray name = QByteArray("it4416_") + m.name + '_' + m.unit;
        QByteArray samples;
        for (const DeviceRecord& d : devices) {
            if (!shown(d, t, staleRounds)) continue;
            for (int n = 0; n < kMeasuredValueCount; ++n) {
                const size_t i = size_t(n);
                // Each measured value belongs to one quantity, so only the values of quantity q
                // are written here, skipping those the device marked as having no information.
                if (int(MeasuredQuantity(n)) != q || d.reading->noInfo[i]) continue;
                samples += name + '{' + deviceLabels(d);
                // The frequency has no phase entry, so its sample carries no phase label.
                if (kPhases[i]) samples += QByteArray(",phase=\"") + kPhases[i] + '"';
                samples += "} " + WireNumber(d.reading->values[i]) + '\n';
            }
        }
        // The samples are collected first and appended after the HELP and TYPE lines of their
        // family.
        out += family(name, "gauge", QuantityTitle(Quantity(q))) + samples;
    }
    for (size_t c = 0; c < kCounterMetrics.size(); c += 2) {
        const QByteArray name = kCounterMetrics[c].name;
        out += family(name, "counter",
                      QStringLiteral("Energy counters %1 and %2, from the device's %3.")
                          .arg(counterSymbol(c), counterSymbol(c + 1), counterUnit(c)));
        for (const DeviceRecord& d : devices) {
            // Counters are written only while the reading is fresh and the energy has been read at
            // least once.
            if (!shown(d, t, staleRounds) || !d.device.energy) continue;
            for (size_t k = c; k < c + 2; ++k)
                out += name + '{' + deviceLabels(d) + ",direction=\"" +
                       kCounterMetrics[k].direction + "\"} " +
                       WireNumber(double((*d.device.energy)[k]) * kSecondsPerHour) + '\n';
        }
    }
    out += family("it4416_rounds_total", "counter",
                  QStringLiteral("Poll rounds of the line completed."));
    out += "it4416_rounds_total " + QByteArray::number(t.rounds) + '\n';
    out += family("it4416_port_open", "gauge",
                  QStringLiteral("Whether the port or gateway is open (1) or being opened again (0)."));
    out += QByteArray("it4416_port_open ") + (t.portOpen ? "1\n" : "0\n");
    out += family("it4416_port_failures_total", "counter",
                  QStringLiteral("Times the port or gateway failed or could not be opened."));
    out += "it4416_port_failures_total " + QByteArray::number(t.portFailures) + '\n';
    // Without a started MQTT link these families are left out, instead of reading 0.
    if (t.mqttEnabled) {
        out += family("it4416_mqtt_connected", "gauge",
                      QStringLiteral("Whether the MQTT broker is connected."));
        out += QByteArray("it4416_mqtt_connected ") + (t.mqttConnected ? "1\n" : "0\n");
        out += family("it4416_mqtt_dropped_messages_total", "counter",
                      QStringLiteral("MQTT messages dropped, the oldest first, while the "
                                     "broker was away and the queue was full."));
        out += "it4416_mqtt_dropped_messages_total " + QByteArray::number(t.mqttDropped) + '\n';
    }
    return out;
}

namespace {
// The time with its offset from UTC, so a reader anywhere takes it the same.
QString isoTime(const QDateTime& t) {
    // Converting to a fixed offset equal to the time's own offset makes the ISO text end in an
    // offset such as "+02:00".
    return t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODateWithMs);
}
} // namespace

// A value the device marked as having no information goes into no_info by its symbol instead of
// into values; a unit is added only when one is defined. at is the answer's time, given by the
// caller.
QByteArray ValuesMessage(const DeviceRecord& d, const QDateTime& at) {
    QJsonObject values;
    QJsonArray noInfo;
    if (d.reading)
        for (int n = 0; n < kMeasuredValueCount; ++n) {
            const size_t i = size_t(n);
            if (d.reading->noInfo[i]) {
                noInfo << MeasuredValueSymbol(n);
                continue;
            }
            // DecimalOf keeps the JSON number equal to the decimal shown in /metrics.
            QJsonObject v{{QStringLiteral("value"), DecimalOf(d.reading->values[i])}};
            if (const QString unit = MeasuredValueUnit(n); !unit.isEmpty())
                v.insert(QStringLiteral("unit"), unit);
            values.insert(MeasuredValueSymbol(n), v);
        }
    QJsonObject m{{QStringLiteral("time"), isoTime(at)},
                  {QStringLiteral("address"), d.device.address},
                  {QStringLiteral("values"), values},
                  {QStringLiteral("no_info"), noInfo}};
    if (d.device.deviceNumber >= 0) m.insert(QStringLiteral("device_number"), d.device.deviceNumber);
    return QJsonDocument(m).toJson(QJsonDocument::Compact);
}

// Counters are keyed by their symbol and keep the device's own units; the time is when the energy
// was read, not when the device last answered.
QByteArray EnergyMessage(const DeviceRecord& d) {
    QJsonObject counters;
    if (d.device.energy)
        for (size_t i = 0; i < d.device.energy->size(); ++i)
            counters.insert(counterSymbol(i),
                            QJsonObject{{QStringLiteral("value"), DecimalOf((*d.device.energy)[i])},
                                        {QStringLiteral("unit"), counterUnit(i)}});
    QJsonObject m{{QStringLiteral("time"), isoTime(d.device.energyAt)},
                  {QStringLiteral("address"), d.device.address},
                  {QStringLiteral("counters"), counters}};
    if (d.device.deviceNumber >= 0) m.insert(QStringLiteral("device_number"), d.device.deviceNumber);
    return QJsonDocument(m).toJson(QJsonDocument::Compact);
}
