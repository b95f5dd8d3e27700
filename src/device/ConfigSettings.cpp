/*
 * Keeps the one table of settings and the rules for showing and checking their values.
 * buildSettings fills the table once, on the first call of ConfigSettings(), and FindSetting looks
 * names up in it. A value becomes text through numberText: a Choice shows its item, and every
 * other type shows a number. Ratios read from the device pass through RatioFromDevice and are
 * compared with a tolerance. SettingValueFault checks a value taken from a file and returns the
 * first fault it finds as text, or an empty text.
 */
#include "device/ConfigSettings.h"

#include "device/LineSettings.h"
#include "device/SchemeValues.h"
#include "device/SettingsTables.h"

#include <QLocale>
#include <cmath>

namespace {
// The scheme by the value the device reads: 0 four-wire, 1 three-wire. Made on first use:
// the scheme selector's list is another file's.
const QStringList& schemeByValue() {
    // Item 1 of kSchemeItems is put first, so that an item's position here equals the value the
    // device reads.
    static const QStringList items = {kSchemeItems[1], kSchemeItems[0]};
    return items;
}
// The bounds of every Ratio setting. SettingValueFault checks them and shows them in its message.
constexpr double kMinRatio = 0.001;
constexpr double kMaxRatio = 1e6;

// Each lambda fills ConfigSetting in the order of its fields: key, caption, type, items, unit,
// min, max, identity, secondChannel. Only the three numbers at the top pass identity as true.
std::vector<ConfigSetting> buildSettings() {
    using T = SettingType;
    auto number = [](const char* key, const char* caption, double min, double max, bool identity) {
        return ConfigSetting{key, caption, T::Number, nullptr, "", min, max, identity, false};
    };
    auto choice = [](const char* key, const char* caption, const QStringList& items, bool second = false) {
        // The range is the list's positions, so a list of 3 items allows 0…2. Only the list's
        // address is kept, so the list must live as long as the table does.
        return ConfigSetting{key, caption, T::Choice, &items, "", 0, double(items.size() - 1), false, second};
    };
    auto rate = [](const char* key, const char* caption, bool second) {
        // min and max stay 0 because a rate is checked against the speed list, not against a
        // range.
        return ConfigSetting{key, caption, T::Rate, &kSpeedItems, "бит/с", 0, 0, false, second};
    };
    auto ratio = [](const char* key, const char* caption, const char* unit) {
        return ConfigSetting{key, caption, T::Ratio, nullptr, unit, kMinRatio, kMaxRatio, false, false};
    };
    return {
        number("logicalAddress", "Логический номер", 1, 247, true),
        number("deviceNumber", "Номер прибора", 0, 65535, true),
        number("year", "Год выпуска", 1990, 2099, true),
        rate("channel1Speed", "Скорость (Rs485_1)", false),
        choice("channel1Parity", "Паритет (Rs485_1)", kParityItems),
        choice("channel2Mode", "Конфигурация Rs485_2", kChannel2ModeItems, true),
        rate("channel2Speed", "Скорость  (Rs485_2)", true),
        choice("channel2Parity", "Паритет (Rs485_2)", kParityItems, true),
        choice("brightness", "Яркость", kBrightnessItems),
        choice("displayRow1", "Строка 1", kIndicatorParamItems),
        choice("displayRow2", "Строка 2", kIndicatorParamItems),
        choice("displayRow3", "Строка 3", kIndicatorParamItems),
        choice("scheme", "Схема подключения", schemeByValue()),
        ratio("voltagePrimary", "Напряжение первичное", "В"),
        ratio("voltageSecondary", "Напряжение вторичное", "В"),
        ratio("currentPrimary", "Ток первичный", "А"),
        ratio("currentSecondary", "Ток вторичный", "А"),
        choice("pulseOutput", "Импульсный выход", kPulseOutputItems),
        choice("currentOutputVariant", "Токовые выходы", kCurrentVariantItems),
    };
}

// For example, 2.5 becomes "2.500000", then "2.5", then "2,5" with a comma locale. 3 becomes
// "3.000000", then "3.", then "3". Stripping zeros never eats integer digits, because 'f' with 6
// decimals always leaves a point after them.
QString numberText(double v, const QLocale& locale = QLocale()) {
    // Up to six decimals without trailing zeros, no grouping, the locale's decimal character
    // (the user's on screen; the file keeps numbers as JSON numbers, never as this text).
    QString t;
    // Huge and non-finite values take the 'g' form so the text stays short. Its point, if it has
    // one, is replaced as well.
    if (std::abs(v) >= 1e9 || !std::isfinite(v)) {
        t = QString::number(v, 'g', 9);
    } else {
        t = QString::number(v, 'f', 6);
        while (t.endsWith(u'0')) t.chop(1);
        if (t.endsWith(u'.')) t.chop(1);
    }
    return t.replace(u'.', locale.decimalPoint());
}
} // namespace

// The static is built on the first call. The pointers that FindSetting returns stay valid
// afterwards.
const std::vector<ConfigSetting>& ConfigSettings() {
    static const std::vector<ConfigSetting> settings = buildSettings();
    return settings;
}

// A linear search that returns the first setting whose Latin-1 key matches.
const ConfigSetting* FindSetting(const QString& key) {
    for (const ConfigSetting& s : ConfigSettings())
        if (key == QLatin1String(s.key)) return &s;
    return nullptr;
}

QString SettingValueText(const ConfigSetting& s, double value) {
    const QString bare = SettingBareValueText(s, value);
    // An empty unit starts with '\0', so only the bare text is returned. A Ratio gives, for
    // example, "10500 В".
    return *s.unit ? bare + u' ' + QString::fromUtf8(s.unit) : bare;
}

bool SettingIsNumber(const ConfigSetting& s) { return s.type != SettingType::Choice; }

QString SettingBareValueText(const ConfigSetting& s, double value) {
    if (s.type == SettingType::Choice) {
        const int code = int(value);
        // A fraction or a position outside the list falls through. With 3 items, both 1.5 and 7
        // show as "код …".
        if (code == value && code >= 0 && code < s.items->size()) return (*s.items)[code];
        return QStringLiteral("код %1").arg(numberText(value));
    }
    return numberText(value);
}

double RatioFromDevice(float stored, bool primary) {
    constexpr float kPrimaryFactor = 1.3f;
    // held(v) is the float the device would keep for v: for a primary, the product is taken in
    // single precision. The loop tries 1 to 9 significant digits and returns the first value whose
    // held float equals the stored one. If none does, it uses 9 digits.
    const double exact = primary ? double(stored) / double(kPrimaryFactor) : double(stored);
    const auto held = [primary](double v) { return primary ? float(float(v) * kPrimaryFactor) : float(v); };
    for (int digits = 1; digits <= 9; ++digits) {
        const double shorter = QString::number(exact, 'g', digits).toDouble();
        if (held(shorter) == stored) return shorter;
    }
    return QString::number(exact, 'g', 9).toDouble();
}

bool SettingValuesEqual(const ConfigSetting& s, double a, double b) {
    // Two roundings to single precision (the value, then times 1.3) stay within 3e-7.
    if (s.type == SettingType::Ratio) return std::abs(a - b) <= 1e-6 * std::max(std::abs(a), std::abs(b));
    return a == b;
}

// The checks run in order: not finite, far out of range, not whole, then the check of the
// setting's type.
QString SettingValueFault(const ConfigSetting& s, double value) {
    // Said of a value in the file: written as the file writes it, with the point.
    const QLocale file = QLocale::c();
    if (!std::isfinite(value)) return QStringLiteral("значение не является числом");
    const QString shown = numberText(value, file);
    // Far outside every range: said before any conversion to an integer.
    if (std::abs(value) > 1e9) return QStringLiteral("значение %1 вне диапазона").arg(shown);
    // Only a Ratio may have a fraction.
    if (s.type != SettingType::Ratio && value != std::floor(value))
        return QStringLiteral("значение %1 не целое").arg(shown);
    switch (s.type) {
    case SettingType::Rate:
        // A rate must be in the speed list, and anything above 38400 is refused even if the list
        // holds it.
        if (SpeedItemOfRate(int(value)) < 0 || value > 38400)
            return QStringLiteral("скорости %1 нет в списке (%2)").arg(shown, kSpeedItems.join(QStringLiteral(", ")));
        return {};
    case SettingType::Choice:
        // With 3 items, the values 0, 1 and 2 are accepted.
        if (value < 0 || value >= s.items->size())
            return QStringLiteral("значения %1 нет в списке (0…%2)").arg(shown).arg(s.items->size() - 1);
        return {};
    case SettingType::Ratio:
        if (value < s.min || value > s.max)
            return QStringLiteral("значение %1 вне диапазона %2…%3").arg(shown, numberText(s.min, file), numberText(s.max, file));
        return {};
    // A Number leaves the switch and is checked against its own min and max below.
    case SettingType::Number:
        break;
    }
    if (value < s.min || value > s.max)
        return QStringLiteral("значение %1 вне диапазона %2…%3").arg(shown, numberText(s.min, file), numberText(s.max, file));
    return {};
}
