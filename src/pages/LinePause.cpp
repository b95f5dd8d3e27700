/*
 * Adds the line's silence, rounded up to whole milliseconds, to the device's own pause.
 */
#include "pages/LinePause.h"

#include "platform/TComPort.h"
#include "port/LineTiming.h"

#include <cmath>

int LinePauseMs(const TComPort& port, int pauseMs) {
    return pauseMs + int(std::ceil(SilenceMs(port.baud(), port.parity() != 0)));
}
