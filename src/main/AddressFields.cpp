// The three logical-number fields (Edit1, Edit2, Edit12): validated and kept equal.
#include "main/TForm1.h"
#include "platform/Errors.h"
#include "platform/MessageBoxes.h"

#include <QLineEdit>

void TForm1::ControlInfoEdit(QLineEdit* field) {
    const QString text = field->text();
    if (text.isEmpty()) return;
    int n = 0;
    if (!TryStrToInt(text, n)) {
        field->clear();
        return;
    }
    if (n >= 1 && n <= 247) return;
    ShowMessage(QStringLiteral("Логический номер должен \rнаходиться в пределах \rот 1 до 247 "));
    field->clear();
    field->setFocus();
}

void TForm1::AddressFieldChanged(QLineEdit* field) {
    ControlInfoEdit(field);
    // setText raises no change for the text a field already holds, so copying stops once
    // all three agree.
    for (QLineEdit* other : {Edit1, Edit2, Edit12})
        if (other != field) other->setText(field->text());
}

void TForm1::Edit1Change() { AddressFieldChanged(Edit1); }
void TForm1::Edit2Change() { AddressFieldChanged(Edit2); }
void TForm1::Edit12Change() { AddressFieldChanged(Edit12); }
