/*
 * Catches the tool's EError and standard exceptions from a handler and shows their text.
 */
#include "widgets/Handlers.h"

#include "widgets/MessageBoxes.h"

void RunGuarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const EError& e) {
        ShowMessage(e.message());
    } catch (const std::exception& e) {
        ShowMessage(QString::fromUtf8(e.what()));
    }
}
