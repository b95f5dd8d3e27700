#include "platform/TDecimalSpinEdit.h"

#include <QLineEdit>
#include <QLocale>

TDecimalSpinEdit::TDecimalSpinEdit(QWidget* parent) : QDoubleSpinBox(parent) {
    // A value the user types or steps to is shown in the usual format from then on.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { givenText.clear(); });
}

void TDecimalSpinEdit::stepBy(int steps) {
    givenText.clear();
    QDoubleSpinBox::stepBy(steps);
}

void TDecimalSpinEdit::setText(const QString& text) {
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok) return;
    // Shown as written, with the decimal character the field reads.
    givenText = QString(text).replace(u'.', locale().decimalPoint());
    givenValue = value;
    if (this->value() == value)
        lineEdit()->setText(givenText); // no valueChanged to redraw it
    else
        setValue(value);
}

QString TDecimalSpinEdit::textFromValue(double value) const {
    if (!givenText.isEmpty() && value == givenValue) return givenText;
    return QDoubleSpinBox::textFromValue(value);
}

double TDecimalSpinEdit::valueFromText(const QString& text) const {
    if (!givenText.isEmpty() && text == givenText) return givenValue;
    return QDoubleSpinBox::valueFromText(text);
}

QValidator::State TDecimalSpinEdit::validate(QString& text, int& pos) const {
    if (!givenText.isEmpty() && text == givenText) return QValidator::Acceptable;
    return QDoubleSpinBox::validate(text, pos);
}
