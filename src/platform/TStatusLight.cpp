/*
 * Paints a fixed 15-pixel lamp in its lit or not-lit colour; each setter repaints only when the
 * shown colour changes.
 */
#include "platform/TStatusLight.h"

#include <QPainter>

TStatusLight::TStatusLight(QWidget* parent) : QWidget(parent) {
    setFixedSize(15, 15);
}

void TStatusLight::setLit(bool on) {
    if (on == isLit) return;
    isLit = on;
    update();
}

void TStatusLight::setLitColor(const QColor& c) {
    if (c == onColor) return;
    onColor = c;
    if (isLit) update();
}

void TStatusLight::setNotLitColor(const QColor& c) {
    if (c == offColor) return;
    offColor = c;
    if (!isLit) update();
}

void TStatusLight::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::darkGray, 1));
    p.setBrush(shownColor());
    // The one-pixel inset keeps the antialiased outline inside the widget.
    p.drawEllipse(rect().adjusted(1, 1, -2, -2));
}
