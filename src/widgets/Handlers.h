#pragma once
// The default error report: every handler of a control, timer or signal is connected
// through On, which runs it inside RunGuarded; an exception that escapes the handler is
// shown in a message box with its text, the handler stops there and the window stays usable.
#include "platform/Conversions.h"

#include <QObject>
#include <functional>
#include <type_traits>

// Runs a handler; an escaping exception is shown as the default error report.
void RunGuarded(const std::function<void()>& handler);

// Connects a signal to a handler through RunGuarded. The handler takes all the signal's
// arguments or none; handlers of controls read their controls themselves.
template <class Sender, class Object, class... Args, class Fn>
QMetaObject::Connection On(Sender* sender, void (Object::*signal)(Args...), QObject* context,
                           Fn handler) {
    return QObject::connect(sender, signal, context, [handler](Args... args) {
        if constexpr (std::is_invocable_v<const Fn&, Args...>)
            RunGuarded([&] { handler(args...); });
        else
            RunGuarded(handler);
    });
}
