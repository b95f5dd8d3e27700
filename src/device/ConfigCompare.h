#pragma once
// Comparing a device's configuration with a file's, and the changes a write of the file
// would send.
#include "device/ConfigSettings.h"

#include <QList>
#include <optional>

struct ConfigRow {
    const ConfigSetting* setting = nullptr;
    std::optional<double> device; // nothing when the device was not read or lacks the setting
    std::optional<double> file;   // nothing when the file does not hold it
    bool differs = false;         // both hold it, with different values
};
// Every setting either holds, in the order of the settings table.
QList<ConfigRow> CompareConfigs(const DeviceConfig& device, const DeviceConfig& file);

struct ConfigChange {
    const ConfigSetting* setting = nullptr;
    double from = 0; // the device's value
    double to = 0;   // the file's
};
// What writing `file` to `device` sends: the settings both hold with different values; the
// identity (device number, year, logical address) only `withIdentity`; the speed and parity
// of channel 2 not while it is to carry the information stream (its mode "Информ."), as
// the settings page does not write them then.
QList<ConfigChange> PlanChanges(const DeviceConfig& device, const DeviceConfig& file, bool withIdentity);
// Takes the channel-1 speed and parity out of the plan, for a line reached through a
// gateway: the gateway keeps its side of the line at its own settings, so the device would
// be cut off. The captions of those taken out.
QStringList TakeLineSettings(QList<ConfigChange>& plan);
// The text that names them: "Через шлюз не записываются …".
QString GatewayKeepsLineText(const QStringList& captions);
// The settings of the file the device does not have (the second channel's on a device
// without it): their captions.
QStringList MissingOnDevice(const DeviceConfig& device, const DeviceConfig& file);
// Whether the plan changes the setting.
bool InPlan(const QList<ConfigChange>& plan, const ConfigSetting* setting);
// The changes whose setting does not read back with its new value.
QList<ConfigChange> NotTaken(const QList<ConfigChange>& sent, const DeviceConfig& readBack);
// "Яркость: максим. → низкая".
QString ChangeText(const ConfigChange& change);
// What changed on a device between two readings of it: the settings both hold with
// different values, `from` the first reading's, `to` the second's.
QList<ConfigChange> ChangesBetween(const DeviceConfig& before, const DeviceConfig& after);
// Which device a configuration was read from: its type and device number, as one text
// (the number empty when not read).
QString DeviceIdentity(const DeviceConfig& config);
