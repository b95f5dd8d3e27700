#pragma once
// Strict conversions of field texts. A failing conversion throws EError, whose text the
// default error report shows (Handlers.h): the handler stops where it threw.
#include <QString>
#include <exception>
#include <string>

class EError : public std::exception {
public:
    explicit EError(const QString& message) : text(message), utf8(message.toStdString()) {}
    const QString& message() const { return text; }
    const char* what() const noexcept override { return utf8.c_str(); }

private:
    QString text;
    std::string utf8;
};

// Decimal integer with an optional sign and optional leading blanks; throws EError otherwise.
int StrToInt(const QString& text);
// As StrToInt, but returns false instead of throwing.
bool TryStrToInt(const QString& text, int& value);
// Decimal number in the user's format (QLocale(): its decimal character and grouping), or
// with a point where the user's locale does not group with one; throws EError otherwise.
// Text that parses in neither is refused, never guessed.
double StrToFloat(const QString& text);
// As StrToFloat, but returns false instead of throwing; infinities and NaN are no numbers.
bool TryStrToFloat(const QString& text, double& value);
// The general format that StrToFloat reads back: up to 15 significant digits, no trailing
// zeros, the user's decimal character, no grouping.
QString FloatToStr(double value);

// A duration of whole seconds as "m:ss" (minutes unbounded), for the time left of a long task.
QString DurationText(qint64 secs);
