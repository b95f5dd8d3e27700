/*
 * Defines the item lists of the main-parameter and display-row selectors, where an item's position
 * is the register value it stands for. Also holds two small decoders of device words.
 */
#include "device/SettingsTables.h"

const QStringList kBrightnessItems = {"максим.", "средняя", "низкая"};
const QStringList kChannel2ModeItems = {"Информ.", "Modbus"};
const QStringList kPulseOutputItems = {"Выключен", "Активная энергия +", "Активная энергия -",
                                       "Реактивная энергия +", "Реактивная энергия -"};
const QStringList kCurrentVariantItems = {"-5mA     0mA     +5mA", " 4mA   12mA   +20mA"};

const QStringList kIndicatorParamItems = {
    "Напряжение  Ua",
    "Напряжение  Ub",
    "Напряжение  Uc",
    "Ток  Ia",
    "Ток  Ib",
    "Ток  Ic",
    "Напряжение линейное  Uab",
    "Напряжение линейное  Ubc",
    "Напряжение линейное  Uca",
    "Мощность активная  Pa",
    "Мощность активная  Pb",
    "Мощность активная  Pc",
    "Мощность реактивная  Qa",
    "Мощность реактивная  Qb",
    "Мощность реактивная  Qc",
    "Мощность полная  Sa",
    "Мощность полная  Sb",
    "Мощность полная  Sc",
    "Коэффициент мощности  Kpa",
    "Коэффициент мощности  Kpb",
    "Коэффициент мощности  Kpc",
    "Мощность активная суммарная  P",
    "Мощность реактивная суммарная  Q",
    "Мощность полная суммарная  S",
    "Коэффициент мощности сумм.  Kp",
    "Частота  F",
    "Напряжение среднее  Uф ср",
    "Ток средний  I ср",
    "Напряжение линейное среднее Uл ср",
};

// Only type word 0 gets the ИТ4416 name; every other value shows 4416.
QString DeviceTypeText(uint16_t type) { return type == 0 ? QStringLiteral("ИТ4416") : QStringLiteral("4416"); }

int IndRowSelection(uint16_t word) {
    // Example: word 0x0105 has low byte 5, which selects "Ток  Ic". Word 0x01FF has low byte 0xFF,
    // which is -1 as int8_t, so nothing is selected. Bytes 29..127 also give -1.
    const int code = int(int8_t(word & 0xFF));
    return code >= 0 && code < kIndicatorParamItems.size() ? code : -1;
}
