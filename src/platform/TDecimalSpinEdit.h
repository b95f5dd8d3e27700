#pragma once
// A decimal spin edit that can be given a text as well as a value: the text is shown as
// given ("5.0" in a three-decimal field) until the value changes, as the adjustment
// presets are written. Stepping or typing shows the usual format again.
#include <QDoubleSpinBox>

class TDecimalSpinEdit : public QDoubleSpinBox {
    Q_OBJECT
  public:
    explicit TDecimalSpinEdit(QWidget* parent = nullptr);

    // Sets the value of a number written with a point and shows it as written.
    void setText(const QString& text);

      void stepBy(int steps) override;

protected:
    QString textFromValue(double value) const override;
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& text, int& pos) const override;

  private:
    QString givenText;
    double givenValue = 0;
};
