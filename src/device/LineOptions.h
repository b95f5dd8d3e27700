#pragma once
// The line as a command line names it, for it4416-cli and for the protocol written by
// it4416 --report: the port by its number ("COM3" or "3", mapped by the settings file's
// [Порты] as in the window) or by its device (a path, or a serial-to-Ethernet gateway
// "tcp://HOST:PORT"), the speed in baud (one of the selectors' speeds) and the parity by
// name (none, odd, even). Each parser gives the reason a text is refused, in English for
// standard error, or an empty text.
#include <QString>

struct LinePort {
    int number = 0; // 1..16 when the port was given by number, else 0
    QString device; // the device when it was given by its path or as a gateway
};

QString ParsePortOption(const QString& text, LinePort& port);
QString ParseSpeedOption(const QString& text, int& baud);
// `parity`: 0 none, 1 odd, 2 even.
QString ParseParityOption(const QString& text, int& parity);
// The parity's name as the option takes it: "none", "odd", "even".
QString ParityOptionName(int parity);
