#pragma once
// The device's configuration: every setting the tool both reads and writes (the main
// parameters, the display rows, the connection scheme and transformer ratios, the pulse
// output and the current outputs' variant), each under the name a configuration file
// gives it, with its caption, unit, item list or range. A configuration holds the values
// of some or all of them, with the identity of the device they were read from.
#include <QMap>
#include <QString>
#include <QStringList>
#include <vector>

enum class SettingType {
    Number, // a whole number within its range
    Choice, // the position of an item in its list
    Rate,   // a speed in baud, one of the line's speeds
    Ratio,  // a transformer ratio's voltage or current, a positive number
};

struct ConfigSetting {
    const char* key;      // the name in a configuration file
    const char* caption;  // the name the window and the protocol show
    SettingType type;
    const QStringList* items; // Choice: the item texts by value
    const char* unit;         // Rate and Ratio: the unit; otherwise empty
    double min, max;          // Number and Ratio
    bool identity;            // differs between devices: written only when asked for
    bool secondChannel;       // exists on devices with the second RS-485 channel only
};

// The settings in the order the tables list them.
const std::vector<ConfigSetting>& ConfigSettings();
// The setting of a file's name, or nullptr.
const ConfigSetting* FindSetting(const QString& key);

// The keys that have a meaning beyond their register.
namespace setting {
inline const QString LogicalAddress = QStringLiteral("logicalAddress");
inline const QString Channel1Speed = QStringLiteral("channel1Speed");
inline const QString Channel1Parity = QStringLiteral("channel1Parity");
inline const QString Scheme = QStringLiteral("scheme");
inline const QString VoltagePrimary = QStringLiteral("voltagePrimary");
inline const QString VoltageSecondary = QStringLiteral("voltageSecondary");
inline const QString CurrentPrimary = QStringLiteral("currentPrimary");
inline const QString CurrentSecondary = QStringLiteral("currentSecondary");
} // namespace setting

struct DeviceConfig {
    QString deviceType;      // as the device names itself ("ИТ4416"); empty when unknown
    int programVersion = -1; // -1 when unknown
    QMap<QString, double> values; // by key: the item's position, the baud rate or the number
};

// The value as the tables show it: the item text, the number with its unit.
QString SettingValueText(const ConfigSetting& s, double value);
// Whether the setting's value is a number (shown with its unit, if any) rather than an item.
bool SettingIsNumber(const ConfigSetting& s);
// The value without its unit: the item text, or the number alone.
QString SettingBareValueText(const ConfigSetting& s, double value);
// A ratio as the device holds it: a single-precision float, the primaries times 1.3. The
// value read is the shortest decimal number that the device would hold as the same float,
// so 10500 V, kept as 13649.999, reads as 10500 and writing it back changes nothing.
double RatioFromDevice(float stored, bool primary);
// Whether two values of the setting are the same on the device (ratios within the
// precision of the device's floats).
bool SettingValuesEqual(const ConfigSetting& s, double a, double b);
// What is wrong with a value for the setting (out of its range, not in its list, not a
// whole number), or an empty text.
QString SettingValueFault(const ConfigSetting& s, double value);
