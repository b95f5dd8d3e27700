#pragma once
// Checks of what the user entered before a write, shared by the pages that write.
class QComboBox;

// Whether the drop-down has an item chosen; without one, says "Информация не корректна" and
// nothing is written.
bool ControlInfoCombo(const QComboBox* combo);
