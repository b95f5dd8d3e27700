#pragma once
// Texts of the device's exception codes. The code byte is taken as signed: 128 to 255 and
// codes without a row have no text.
#include <QString>
#include <cstdint>
#include <optional>

std::optional<QString> DeviceErrorText(uint8_t code);
