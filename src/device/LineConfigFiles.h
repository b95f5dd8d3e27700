#pragma once
// The names of the files a line's configurations are read into, one per device, the same
// from the command line and from the window.
#include "device/ConfigSettings.h"

#include <QString>

// "it4416-a003-n1234.json": the address in three digits, so that the files sort by it, and
// the device number when the configuration holds one.
QString LineConfigFileName(int address, const DeviceConfig& config);
