#pragma once
// Modal message boxes with no caption of their own and one OK button. They run a nested
// event loop, so timers and the serial port keep being served while one is open.
// Tests install a recorder to collect the texts instead of blocking.
#include <QString>
#include <functional>

enum class MessageKind { Plain, Information, Question };

void ShowMessage(const QString& text);
void ShowInformation(const QString& text);

// A question with the buttons Yes and No, No the default; true for Yes.
bool AskYesNo(const QString& text);
// The file to save into, chosen by the user in the platform's dialog; empty when cancelled.
QString ChooseSaveFile(const QString& caption, const QString& suggested, const QString& filter);
// The file to open, chosen in the platform's dialog; empty when cancelled.
QString ChooseOpenFile(const QString& caption, const QString& filter);
// The folder chosen in the platform's dialog; empty when cancelled.
QString ChooseFolder(const QString& caption);

using MessageRecorder = std::function<void(MessageKind, const QString&)>;
// Installs (or, with an empty function, removes) the recorder; returns the previous one.
MessageRecorder SetMessageRecorder(MessageRecorder recorder);

// Tests answer questions and choose files through these instead of the dialogs (a question
// is recorded as well, if a recorder is installed). Empty functions restore the dialogs.
void SetQuestionAnswerer(std::function<bool(const QString&)> answerer);
void SetSaveFileChooser(std::function<QString(const QString& suggested)> chooser);
void SetOpenFileChooser(std::function<QString()> chooser);
void SetFolderChooser(std::function<QString()> chooser);
