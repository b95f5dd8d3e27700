#pragma once
// One group box of measured values ("Напряжение", "Ток", ...): a read-only field 109 pixels
// wide per value with its label, and a line before the mean. The measured-values page and
// the information-channel page show the same groups; `prefix` replaces the "Edit" of the
// field names and "GroupBox" of the group name ("EditChanUa" in "GroupBoxChanU").
#include "device/MeasuredValues.h"

#include <array>

class QGroupBox;
class QLineEdit;
class QWidget;

QGroupBox* NewValueGroup(QWidget* parent, const MeasuredGroupDef& def, const char* fieldPrefix,
                         const char* groupPrefix, std::array<QLineEdit*, kMeasuredValueCount>& fields);
