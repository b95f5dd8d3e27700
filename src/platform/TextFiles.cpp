/*
 * Saves through SaveTextFile; a non-empty reason is shown with the path in a message box and gives
 * false.
 */
#include "platform/TextFiles.h"

#include "platform/MessageBoxes.h"

bool WriteTextFile(const QString& path, const std::function<void(QTextStream&)>& write) {
    const QString reason = SaveTextFile(path, write);
    if (reason.isEmpty()) return true;
    ShowMessage(QStringLiteral("Не удалось сохранить файл \r%1 \r%2").arg(path, reason));
    return false;
}
