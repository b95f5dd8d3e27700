#pragma once
// config over several devices (-a with more than one address): read into a folder, one
// file per device; diff a file against every device; write a file to every device after
// listing what changes on each and asking once. One line per device on standard output.
#include "Options.h"
#include "device/ConfigSettings.h"

#include <QString>
#include <optional>

class Line;

// The line is open; `file` is the file's configuration for diff and write. The exit status.
int RunLineConfig(Line& line, const Options& options, const std::optional<DeviceConfig>& file);
