/*
 * Defines the Modbus master's logging category; only warnings and above show by default.
 */
#include "port/ModbusLog.h"

Q_LOGGING_CATEGORY(lcModbus, "it4416.modbus", QtWarningMsg)
