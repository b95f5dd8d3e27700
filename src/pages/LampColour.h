#pragma once
// The lamps' colour for a request kind.
#include <QColor>
#include <cstdint>

// The lamps' colour after sending a request of the kind: blue for a write, lime for a read.
QColor LampColour(uint8_t kind);
