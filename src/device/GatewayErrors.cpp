/*
 * Picks an exception text by port: a Modbus TCP gateway port gets gateway texts for its two
 * gateway codes, and every other case uses the device's table.
 */
#include "device/GatewayErrors.h"

#include "device/DeviceErrors.h"
#include "platform/TComPort.h"
#include "port/MbapFrame.h"
#include "port/MbtcpLink.h"

std::optional<QString> ExceptionText(const TComPort& port, uint8_t code) {
    if (IsModbusTcpGateway(port.deviceName())) {
        if (code == kGatewayPathUnavailable) return QStringLiteral("шлюз: нет пути к устройству");
        if (code == kGatewayTargetNoResponse) return QStringLiteral("шлюз: устройство не ответило");
    }
    return DeviceErrorText(code);
}
