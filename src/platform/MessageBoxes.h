#pragma once
// Modal message boxes with no caption of their own and one OK button. They run a nested
// event loop, so timers and the serial port keep being served while one is open.
// Tests install a recorder to collect the texts instead of blocking.
#include <QString>
#include <functional>

enum class MessageKind { Plain, Information };

void ShowMessage(const QString& text);
void ShowInformation(const QString& text);

using MessageRecorder = std::function<void(MessageKind, const QString&)>;
// Installs (or, with an empty function, removes) the recorder; returns the previous one.
MessageRecorder SetMessageRecorder(MessageRecorder recorder);
