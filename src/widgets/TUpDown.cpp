/*
 * Builds a gapless column of two arrow buttons; each click moves the position through setPosition,
 * which clamps at 0, then emits clicked saying which arrow.
 */
#include "widgets/TUpDown.h"

#include <QToolButton>
#include <QVBoxLayout>

TUpDown::TUpDown(QWidget* parent) : QWidget(parent), up(new QToolButton(this)), down(new QToolButton(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up, down}) {
        b->setFixedSize(18, 11);
        column->addWidget(b);
    }
    // Position first, then the signal, so a slot reading position() sees the moved value.
    connect(up, &QToolButton::clicked, this, [this] {
        setPosition(pos + 1);
        emit clicked(true);
    });
    connect(down, &QToolButton::clicked, this, [this] {
        setPosition(pos - 1);
        emit clicked(false);
    });
}

void TUpDown::setCaption(const QString& what) {
    up->setAccessibleName(what + QStringLiteral(": больше"));
    down->setAccessibleName(what + QStringLiteral(": меньше"));
}
