#pragma once
// The configuration file: UTF-8 JSON with a format name and version, the identity of the
// device it was read from, and each setting under its name with its value, its unit where
// it has one and its item text where it is a selection:
//   {
//     "format": "it4416-configuration",
//     "version": 1,
//     "read": "2026-12-13T10:15:00+03:00",
//     "device": {"type": "ИТ4416", "programVersion": 200},
//     "settings": {
//       "brightness": {"text": "максим.", "value": 0},
//       "channel1Speed": {"unit": "бит/с", "value": 9600},
//       ...
//     }
//   }
// A file may hold any part of the settings. Reading checks all of it: a file with one
// fault gives no configuration at all.
#include "device/ConfigSettings.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <optional>

inline const QString kConfigFormatName = QStringLiteral("it4416-configuration");
constexpr int kConfigFormatVersion = 1;

// The file's text; `readAt` is when the configuration was read (invalid: not written). A
// value the file could not be read back with (a device may hold a row code or a mode
// outside the lists, a year never set) is left out: UnsavedSettings names those.
QByteArray ConfigJson(const DeviceConfig& config, const QDateTime& readAt = {});
// "Строка 1: значения -1 нет в списке (0…28)" for each value ConfigJson leaves out.
QStringList UnsavedSettings(const DeviceConfig& config);
// One setting's entry as the file holds it: its value, its unit where it has one and its
// item text where it is a selection.
QJsonObject ConfigSettingJson(const ConfigSetting& setting, double value);

struct ConfigParse {
    std::optional<DeviceConfig> config;
    QString error; // what is wrong, naming the setting, when there is no configuration
};
ConfigParse ParseConfigJson(const QByteArray& text);
