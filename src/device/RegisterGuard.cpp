/*
 * Walks a block's registers, which step by two, and returns the first whose configuration setting
 * is identity, second-channel or the line's own.
 */
#include "device/RegisterGuard.h"

#include "device/ConfigWrite.h"

std::optional<GuardedRegister> GuardedRegisterIn(int first, int words) {
    for (int i = 0; i < words; ++i) {
        const int number = first + 2 * i;
        bool line = false;
        const ConfigSetting* s = SettingWrittenAt(number, &line);
        if (s && (s->identity || s->secondChannel || line))
            return GuardedRegister{number, QString::fromUtf8(s->caption), s->identity};
    }
    return std::nullopt;
}
