#pragma once
// Texts of the device's exception codes, and why a request came to nothing. The code byte
// is taken as signed: 128 to 255 and codes without a row have no text.
#include <QString>
#include <cstdint>
#include <optional>

struct ModbusReply;

std::optional<QString> DeviceErrorText(uint8_t code);
// Why the request of `reply` came to nothing, in the status line's words without their
// blanks: the device's refusal, a wrong CRC, no answer, or the port; empty for an answer.
QString ReplyFailureText(const ModbusReply& reply);
