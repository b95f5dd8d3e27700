#pragma once
// The default error report: exceptions raised inside handlers carry a user-facing text;
// handlers are run through RunGuarded/On, which show that text in a message box and keep
// the window usable. Strict conversions throw on empty or non-numeric text.
#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <string>
#include <type_traits>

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
// Decimal number; accepts the locale's decimal character and '.'; throws EError otherwise.
double StrToFloat(const QString& text);

// Runs a handler; an escaping exception is shown as the default error report.
void RunGuarded(const std::function<void()>& handler);

// Connects a signal to a handler through RunGuarded. The handler gets the signal's
// arguments when it takes them; handlers of controls read their controls themselves.
template <class Sender, class Signal, class Fn>
QMetaObject::Connection On(Sender* sender, Signal signal, QObject* context, Fn handler) {
    return QObject::connect(sender, signal, context, [handler](auto&&... args) {
        if constexpr (std::is_invocable_v<const Fn&, decltype(args)...>)
            RunGuarded([&] { handler(args...); });
        else
            RunGuarded(handler);
    });
}
