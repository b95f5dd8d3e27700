#include "main/Skins.h"

#include "pages/TextColours.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <algorithm>

const char* const kDefaultSkin = "Neutral (internal)";

const QStringList SkinNames = {
    "Aluminium (internal)",  "Beijing (internal)",    "BlueIce (internal)",
    "Garnet (internal)",     "Desert (internal)",     "FalloutStyle (internal)",
    "Golden (internal)",     "ios4 (internal)",       "Ledenets (internal)",
    "Neutral (internal)",    "NextAlpha (internal)",  "SoapSky - Lime (internal)",
    "Terminal4bit (internal)", "WMP11 (internal)",    "Wood (internal)",
};

namespace {
struct Look {
    const char* name;
    QRgb window, base, text, button, highlight;
};

// Window, field, text, button and selection colours of each theme but the neutral one.
const Look kLooks[] = {
    {"Aluminium (internal)", 0xD4D7DB, 0xF4F5F6, 0x1E1E1E, 0xC3C7CC, 0x5A7FA8},
    {"Beijing (internal)", 0xF3E2C7, 0xFFF8EC, 0x3A1608, 0xD9A35B, 0xB0291C},
    {"BlueIce (internal)", 0xDDEBF7, 0xF5FAFF, 0x0F2A44, 0xB9D4EE, 0x2E7CC4},
    {"Garnet (internal)", 0x5A1E28, 0x7A2E3A, 0xF5E6E8, 0x8A3444, 0xD9576E},
    {"Desert (internal)", 0xE8D7B5, 0xF7EEDC, 0x4A3418, 0xD1B88A, 0xA0682A},
    {"FalloutStyle (internal)", 0x1F2A1C, 0x2A3826, 0xB8F0A0, 0x33452E, 0x6FBF4A},
    {"Golden (internal)", 0xF2DE9B, 0xFFF6D8, 0x3F2E05, 0xE0BD4E, 0xA67C00},
    {"ios4 (internal)", 0xE6E9EE, 0xFFFFFF, 0x1A1A1A, 0xCDD4DE, 0x3478F6},
    {"Ledenets (internal)", 0xF6D9E6, 0xFFF0F6, 0x4A1030, 0xEAB2CC, 0xC2306F},
    {"NextAlpha (internal)", 0x2D3238, 0x3A4048, 0xE4E8EC, 0x454C55, 0x4F9BD9},
    {"SoapSky - Lime (internal)", 0xE4F4D2, 0xF7FDF0, 0x1F3A0A, 0xC4E79A, 0x5FAE1A},
    {"Terminal4bit (internal)", 0x000000, 0x000000, 0x00FF00, 0x202020, 0x00AA00},
    {"WMP11 (internal)", 0x1C2433, 0x283246, 0xE0E8F5, 0x34425C, 0x3FA0E0},
    {"Wood (internal)", 0xC8A478, 0xEED9B8, 0x2E1A08, 0xA9814F, 0x7A4A1C},
};

// Halfway between two colours: the text of disabled controls and of placeholders.
QColor blend(QRgb a, QRgb b) {
    return QColor((qRed(a) + qRed(b)) / 2, (qGreen(a) + qGreen(b)) / 2, (qBlue(a) + qBlue(b)) / 2);
}

// The lightest face the Fusion style paints from a button colour: for its buttons, tabs, tab
// pages and headers it lightens the colour, the more the darker it is ((180 - grey) / 6 per
// cent, at least 1 %), takes a quarter of its saturation away, and runs a button's gradient
// up to 24 % lighter still.
QColor fusionFace(const QColor& button) {
    QColor c = button.lighter(100 + std::max(1, (180 - qGray(button.rgb())) / 6));
    c.setHsv(c.hue(), c.saturation() * 3 / 4, c.value());
    return c.lighter(124);
}

// The look's button colour, darkened as far as its light text needs to read on every face
// Fusion paints from it and on the palette's light shade of it (Light, which pages take as
// the lightest surface a label may lie on). Under dark text the faces only grow lighter.
QColor buttonUnder(const QColor& look, const QColor& text) {
    if (text.lightness() <= look.lightness()) return look;
    QColor button = look;
    const auto reads = [&text](const QColor& b) {
        return ContrastRatio(text, fusionFace(b)) >= kMinTextContrast && ContrastRatio(text, b.lighter(150)) >= kMinTextContrast;
    };
    for (int l = look.lightness(); l > 0 && !reads(button); --l)
        button = QColor(QColor::fromHsl(look.hslHue(), look.hslSaturation(), l - 1).rgb());
    return button;
}

QPalette paletteOf(const Look& l) {
    const QColor button = buttonUnder(QColor(l.button), QColor(l.text));
    // Bevels and shadows from the button and window colours, then the theme's own roles.
    QPalette p(button, QColor(l.window));
    p.setColor(QPalette::Window, QColor(l.window));
    p.setColor(QPalette::WindowText, QColor(l.text));
    p.setColor(QPalette::Base, QColor(l.base));
    p.setColor(QPalette::AlternateBase, QColor(l.window));
    p.setColor(QPalette::Text, QColor(l.text));
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, QColor(l.text));
    p.setColor(QPalette::Highlight, QColor(l.highlight));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(l.base));
    p.setColor(QPalette::ToolTipText, QColor(l.text));
    p.setColor(QPalette::PlaceholderText, blend(l.text, l.base));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, blend(l.text, l.window));
    return p;
}

// Text of the active and inactive windows at least kMinTextContrast against what it stands
// on: the selection's colour darkened (or lightened) as far as its text needs, the
// placeholders' grey moved towards the text. Disabled text is meant to recede and stays.
QPalette readable(QPalette p) {
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::Highlight, ReadableOn(p.color(g, QPalette::Highlight), p.color(g, QPalette::HighlightedText)));
        p.setColor(g, QPalette::PlaceholderText, ReadableOn(p.color(g, QPalette::PlaceholderText), p.color(g, QPalette::Base)));
    }
    return p;
}

// Qt posts the new palette to the widgets; it is delivered here so that every window and
// page has it when the skin change returns, not only once the event loop runs again.
void setApplicationPalette(const QPalette& p) {
    QApplication::setPalette(p);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
}

QString& platformStyleName() {
    static QString name = QApplication::style() ? QApplication::style()->name() : QString();
    return name;
}
} // namespace

bool ApplySkin(const QString& name) {
    if (!SkinNames.contains(name)) return false;
    const QString platform = platformStyleName();
    if (name == QLatin1String(kDefaultSkin)) {
        if (QApplication::style()->name() != platform) QApplication::setStyle(platform);
        setApplicationPalette(readable(QApplication::style()->standardPalette()));
        return true;
    }
    for (const Look& l : kLooks) {
        if (name != QLatin1String(l.name)) continue;
        if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive))
            QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        setApplicationPalette(readable(paletteOf(l)));
        return true;
    }
    return false;
}
