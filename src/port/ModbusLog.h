#pragma once
// The logging category of the Modbus master: every frame sent and received, in hex, with how
// its exchange ended. Off by default; on site: QT_LOGGING_RULES="it4416.modbus.debug=true".
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcModbus)
