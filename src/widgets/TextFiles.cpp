/*
 * Turns SaveTextFile's failure reason into a message box; an empty reason means success.
 */
#include "widgets/TextFiles.h"

#include "widgets/MessageBoxes.h"

bool WriteTextFile(const QString& path, const std::function<void(QTextStream&)>& write) {
    const QString reason = SaveTextFile(path, write);
    if (reason.isEmpty()) return true;
    ShowMessage(SaveFailedText(path, reason));
    return false;
}
