/*
 * Each setter changes its field only when the new value differs. A change to what the lamp shows
 * goes through shownChanged, which repaints and, while an accessibility client is active, sends a
 * name change and a value change carrying stateText. stateText joins the lit state, the lit
 * colour's spoken name from colourName and each meaning stored for that colour.
 */
#include "widgets/TStatusLight.h"

#include "widgets/Accessibility.h"

#include <QAccessible>
#include <QPainter>

namespace {
// The colour a lit lamp is read as.
QString colourName(const QColor& c) {
    const std::pair<QColor, const char*> names[] = {
        {kLampLime, "зеленым"}, {kLampRed, "красным"}, {kLampBlue, "синим"}, {kLampLinkIdle, "голубым"}};
    for (const auto& [colour, name] : names)
        if (colour == c) return QString::fromUtf8(name);
    // An unlisted colour gives an empty name, which stateText then leaves out.
    return QString();
}
} // namespace

TStatusLight::TStatusLight(QWidget* parent) : QWidget(parent) {
    InstallAccessibleInterfaces();
    setFixedSize(15, 15);
}

void TStatusLight::setLit(bool on) {
    if (on == isLit) return;
    isLit = on;
    shownChanged();
}

void TStatusLight::setLitColor(const QColor& c) {
    if (c == onColor) return;
    onColor = c;
    if (isLit) shownChanged();
}

void TStatusLight::setNotLitColor(const QColor& c) {
    if (c == offColor) return;
    offColor = c;
    // Only a repaint: the unlit stateText names no colour, so accessibility has nothing new to
    // hear.
    if (!isLit) update();
}

void TStatusLight::setMeaning(const QColor& c, const QString& meaning) {
    for (auto& [colour, text] : meanings)
        if (colour == c) {
            text = meaning;
            return;
        }
    // One meaning per colour: a second call for the same colour replaces its text instead of
    // adding a row.
    meanings.append({c, meaning});
}

QString TStatusLight::stateText() const {
    if (!isLit) return QStringLiteral("не горит");
    QString text = QStringLiteral("горит");
    if (const QString colour = colourName(onColor); !colour.isEmpty()) text += u' ' + colour;
    for (const auto& [colour, meaning] : meanings)
        if (colour == onColor) text += QStringLiteral(": ") + meaning;
    return text;
}

void TStatusLight::shownChanged() {
    update();
    if (QAccessible::isActive()) {
        QAccessibleEvent name(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&name);
        QAccessibleValueChangeEvent value(this, stateText());
        QAccessible::updateAccessibility(&value);
    }
}

void TStatusLight::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::darkGray, 1));
    p.setBrush(shownColor());
    p.drawEllipse(rect().adjusted(1, 1, -2, -2));
}
