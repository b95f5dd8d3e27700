/*
 * Refuses a write when the drop-down has no item chosen, and tells the user why.
 */
#include "pages/InputChecks.h"

#include "widgets/MessageBoxes.h"

#include <QComboBox>

bool ControlInfoCombo(const QComboBox* combo) {
    if (combo->currentIndex() >= 0) return true;
    ShowMessage(QStringLiteral("Информация не корректна"));
    return false;
}
