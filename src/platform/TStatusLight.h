#pragma once
// A small round lamp: lit in its lit colour, otherwise in its not-lit colour.
#include <QColor>
#include <QWidget>

// The colours the tool's lamps take: lit after a read (lime), after a write (blue), after a
// time-out (red), and the calibration panels' not-lit colour.
inline const QColor kLampLime{0, 255, 0};
inline const QColor kLampBlue{0, 0, 255};
inline const QColor kLampRed{255, 0, 0};
inline const QColor kLampLinkIdle{15, 158, 206};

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
