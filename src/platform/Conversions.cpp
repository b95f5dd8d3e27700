/*
 * Strict parsing of field texts and number formatting. The Try forms return false and leave
 * `value` untouched on failure. StrToInt and StrToFloat wrap them and throw EError quoting the
 * text.
 */
#include "platform/Conversions.h"

#include <QLocale>
#include <cmath>
#include <limits>

bool TryStrToInt(const QString& text, int& value) {
    int i = 0;
    const int n = int(text.size());
    while (i < n && text[i] == u' ') ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    // Blanks or a lone sign with no digit are refused. Trailing blanks fail in the digit loop.
    if (i == n) return false;
    qint64 v = 0;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9') return false;
        v = v * 10 + (c.unicode() - u'0');
        if (v > qint64(std::numeric_limits<int>::max()) + 1) return false;
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min()) return false;
    value = int(v);
    return true;
}

int StrToInt(const QString& text) {
    int value = 0;
    if (!TryStrToInt(text, value))
        throw EError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

bool TryStrToFloat(const QString& text, double& value) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    // The user's own format first (its decimal character, its grouping in the right places).
    const QLocale user;
    bool ok = false;
    double v = user.toDouble(t, &ok);
    // Then the point, unless the user's locale groups with it: "1.500" there is 1500 to the
    // user, and is refused rather than read as 1.5.
    if (!ok && user.groupSeparator() != QStringLiteral(".")) {
        QLocale c = QLocale::c();
        // Without this the C locale would read "1,500" as 1500.
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        v = c.toDouble(t, &ok);
    }
    if (!ok || !std::isfinite(v)) return false;
    value = v;
    return true;
}

QString FloatToStr(double value) {
    QLocale user;
    user.setNumberOptions(QLocale::OmitGroupSeparator);
    return user.toString(value, 'g', 15);
}

double StrToFloat(const QString& text) {
    double v = 0;
    if (!TryStrToFloat(text, v))
        throw EError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v;
}

QString DurationText(qint64 secs) {
    // For example, 125 seconds gives "2:05".
    return QStringLiteral("%1:%2").arg(secs / 60).arg(secs % 60, 2, 10, QLatin1Char('0'));
}
