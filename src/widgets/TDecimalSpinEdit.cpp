#include "widgets/TDecimalSpinEdit.h"

#include "platform/Conversions.h"
#include "platform/FormatFloat.h"

#include <QLocale>
#include <algorithm>

namespace {
// The digits after the decimal character (the user's or a point) of a number's text.
int decimalsOf(const QString& text) {
    const qsizetype point = std::max(text.lastIndexOf(QLocale().decimalPoint()), text.lastIndexOf(u'.'));
    return point < 0 ? 0 : int(text.size() - point - 1);
}
} // namespace

TDecimalSpinEdit::TDecimalSpinEdit(QWidget* parent) : QDoubleSpinBox(parent) {}

QString TDecimalSpinEdit::textFromValue(double value) const {
    QString pattern = QStringLiteral("0");
    if (decimals() > 0) pattern += u'.' + QString(decimals(), u'0');
    return FormatFloat(pattern, value);
}

double TDecimalSpinEdit::valueFromText(const QString& text) const {
    double value = 0;
    return TryStrToFloat(text, value) ? value : 0;
}

QValidator::State TDecimalSpinEdit::validate(QString& text, int&) const {
    const QString t = text.trimmed();
    // A number on its way: nothing yet, a sign, or digits ending in the decimal character.
    if (t.isEmpty() || t == u"-" || t == u"+") return QValidator::Intermediate;
    double value = 0;
    if (!TryStrToFloat(t, value)) {
        const bool endsInPoint = t.endsWith(QLocale().decimalPoint()) || t.endsWith(u'.');
        return endsInPoint && TryStrToFloat(t.chopped(1), value) ? QValidator::Intermediate : QValidator::Invalid;
    }
    if (decimalsOf(t) > decimals()) return QValidator::Invalid;
    return value < minimum() || value > maximum() ? QValidator::Intermediate : QValidator::Acceptable;
}
