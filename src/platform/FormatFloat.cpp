#include "platform/FormatFloat.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {
struct Picture {
    int minIntDigits = 0;
    int minDecimals = 0;
    int maxDecimals = 0;
    bool grouping = false;
};

Picture parse(const QString& pattern) {
    Picture p;
    bool afterPoint = false;
    for (QChar c : pattern) {
        if (c == u'.') afterPoint = true;
        else if (c == u',') p.grouping = true;
        else if (c == u'0') afterPoint ? (++p.minDecimals, ++p.maxDecimals) : ++p.minIntDigits;
        else if (c == u'#' && afterPoint) ++p.maxDecimals;
    }
    return p;
}

// Decimal digits of |value| rounded half away from zero to `decimals` places, taken from
// its 15 significant digits; returns the digits and how many of them are integer digits.
// The digits never depend on the C library's locale (Qt sets LC_NUMERIC from the
// environment, and printf would then write "1,00000000000000e+02").
std::string roundedDigits(double value, int decimals, int& intDigits) {
    char buf[64];
    const auto written = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    const std::string text(buf, written.ptr);
    const size_t e = text.find('e');
    std::string mantissa;
    for (size_t i = 0; i < e; ++i)
        if (text[i] != '.') mantissa += text[i];
    int exponent = 0;
    const char* exp = text.c_str() + e + 1;
    if (*exp == '+') ++exp; // from_chars takes a minus sign only
    std::from_chars(exp, text.c_str() + text.size(), exponent);
    // mantissa = d0 d1 ... d14, value = d0.d1... x 10^exponent
    intDigits = exponent + 1;
    int keep = intDigits + decimals; // digits of the mantissa that stay
    if (keep < 0) {
        intDigits = 0;
        return std::string(size_t(decimals), '0');
    }
    std::string digits = mantissa;
    if (keep < int(digits.size())) {
        const bool up = digits[size_t(keep)] >= '5';
        digits.resize(size_t(keep));
        if (up) {
            int i = keep - 1;
            for (; i >= 0; --i) {
                if (digits[size_t(i)] == '9') digits[size_t(i)] = '0';
                else {
                    ++digits[size_t(i)];
                    break;
                }
            }
            if (i < 0) {
                digits.insert(digits.begin(), '1');
                ++intDigits;
            }
        }
    } else {
        digits.append(size_t(keep) - digits.size(), '0');
    }
    if (intDigits < 0) { // all significant digits sit behind leading decimal zeros
        digits.insert(0, size_t(-intDigits), '0');
        intDigits = 0;
    }
    return digits;
}
} // namespace

QString FormatFloat(const QString& pattern, double value, const QLocale& locale) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    const Picture p = parse(pattern);
    int intDigits = 0;
    const std::string digits = roundedDigits(value, p.maxDecimals, intDigits);

    QString intPart = QString::fromLatin1(digits.substr(0, size_t(intDigits)));
    while (intPart.size() > 1 && intPart[0] == u'0') intPart.remove(0, 1);
    if (intPart == u"0" && p.minIntDigits == 0) intPart.clear();
    while (intPart.size() < p.minIntDigits) intPart.prepend(u'0');
    QString frac = QString::fromLatin1(digits.substr(size_t(intDigits)));
    while (frac.size() > p.minDecimals && frac.endsWith(u'0')) frac.chop(1);

    if (p.grouping) {
        const QString sep = locale.groupSeparator();
        for (int i = int(intPart.size()) - 3; i > 0; i -= 3) intPart.insert(i, sep);
    }
    QString text = intPart;
    if (!frac.isEmpty()) text += locale.decimalPoint() + frac;
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    if (value < 0 && !zero) text.prepend(u'-');
    return text;
}
