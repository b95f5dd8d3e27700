#pragma once
// A small round lamp: lit in its lit colour, otherwise in its not-lit colour.
#include <QColor>
#include <QWidget>

class TStatusLight : public QWidget {
    Q_OBJECT
public:
    explicit TStatusLight(QWidget* parent = nullptr);

    bool lit() const { return isLit; }
    void setLit(bool on);
    QColor litColor() const { return onColor; }
    void setLitColor(const QColor& c);
    QColor notLitColor() const { return offColor; }
    void setNotLitColor(const QColor& c);
    // The colour the lamp shows now.
    QColor shownColor() const { return isLit ? onColor : offColor; }

    QSize sizeHint() const override { return {15, 15}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool isLit = false;
    QColor onColor{0, 255, 0};
    QColor offColor{Qt::gray};
};
