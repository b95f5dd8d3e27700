#pragma once
// A decimal spin edit in the tool's number format: its value always shown with its fixed
// number of decimals and the user's decimal character, without grouping (FormatFloat), and
// what the user types read as every number field of the tool reads it (TryStrToFloat: the
// user's format, or a point where the user's locale does not group with one).
#include <QDoubleSpinBox>

class TDecimalSpinEdit : public QDoubleSpinBox {
    Q_OBJECT
  public:
    explicit TDecimalSpinEdit(QWidget* parent = nullptr);

protected:
    QString textFromValue(double value) const override;
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& text, int& pos) const override;
};
