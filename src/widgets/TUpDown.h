#pragma once
// A pair of arrow buttons with a position, as the adjustment steps use them: each click
// says which half was pressed and moves the position by one (minimum 0, no wrap).
#include <QWidget>

class QToolButton;

class TUpDown : public QWidget {
    Q_OBJECT
public:
    explicit TUpDown(QWidget* parent = nullptr);

    int position() const { return pos; }
    void setPosition(int p) { pos = p < 0 ? 0 : p; }
    QToolButton* upButton() const { return up; }
    QToolButton* downButton() const { return down; }
    // Names the two arrows for the accessibility interface: `what` they adjust, then
    // "больше" or "меньше" ("Токовый выход 1, x 100: больше").
    void setCaption(const QString& what);

signals:
    // `upHalf`: the upper arrow was pressed.
    void clicked(bool upHalf);

private:
    QToolButton* up;
    QToolButton* down;
    int pos = 50;
};
