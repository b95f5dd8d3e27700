#pragma once
// The configuration tests' view of a plan: the names of the settings it changes, in order.
#include "device/ConfigCompare.h"

inline QStringList keysOf(const QList<ConfigChange>& plan) {
    QStringList keys;
    for (const ConfigChange& c : plan) keys << c.setting->key;
    return keys;
}
