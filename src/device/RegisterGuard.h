#pragma once
// The registers a raw write (it4416-cli write) changes only when told to: those of the
// device's identity (device number, year of manufacture, logical address) and those of its
// RS-485 channels (speed and parity of each, the second channel's mode). A wrong value
// there makes the device another one or takes it off the line. They are the settings the
// configuration marks as identity or of the second channel, and the line's own settings
// that a configuration write sends last.
#include <QString>
#include <optional>

struct GuardedRegister {
    int number = 0;
    QString caption; // the setting's caption: "Номер прибора", "Скорость (Rs485_1)"
    bool identity = false; // else a setting of a channel
};

// The first guarded register among `words` registers from `first` on (a block's registers
// step by 2: first, first + 2, ...), or nothing.
std::optional<GuardedRegister> GuardedRegisterIn(int first, int words);
