#pragma once
// The text of an exception answer as the port's user reads it: through a Modbus TCP gateway
// codes 0x0A and 0x0B are the gateway's own (no path to the unit id, no answer from the
// device behind it) and are named so; every other code, and every code through another
// port, has the device's text (DeviceErrorText).
#include <QString>
#include <cstdint>
#include <optional>

class TComPort;

std::optional<QString> ExceptionText(const TComPort& port, uint8_t code);
