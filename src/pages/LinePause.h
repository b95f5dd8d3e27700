#pragma once
// The wait before a sequence's next request on the window's line: the device's own pause
// and the line's silence after the last answer.
class TComPort;

int LinePauseMs(const TComPort& port, int pauseMs);
