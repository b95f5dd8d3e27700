#pragma once
// Writing a text file the user chose (SaveTextFile), with a failure said in a message box.
#include "platform/FileWriting.h"

// False (after the message) when the file could not be written.
bool WriteTextFile(const QString& path, const std::function<void(QTextStream&)>& write);
