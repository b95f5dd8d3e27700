#include "pages/TextColours.h"

#include <QEvent>
#include <QLabel>
#include <algorithm>
#include <cmath>

namespace {
const QColor kGood(0, 128, 0);
const QColor kBad(255, 0, 0);
const QColor kPeach(255, 230, 200);
// How much of the selection colour tints a marked row where peach does not read.
constexpr double kMarkTint = 0.3;
const char* const kToneProperty = "textTone";

double channel(double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c) {
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

QColor withLightness(const QColor& c, int lightness) {
    QColor rgb(QColor::fromHsl(c.hslHue(), c.hslSaturation(), lightness).rgb());
    rgb.setAlpha(c.alpha());
    return rgb;
}

QColor mix(const QColor& a, const QColor& b, double share) {
    const auto part = [share](int x, int y) { return int(std::lround(x + (y - x) * share)); };
    return QColor(part(a.red(), b.red()), part(a.green(), b.green()), part(a.blue(), b.blue()));
}

// A translucent colour as it shows over an opaque background.
QColor over(const QColor& c, const QColor& background) {
    return c.alpha() == 255 ? c : mix(background, QColor(c.red(), c.green(), c.blue()), c.alphaF());
}

// Recolours a toned label when the skin changes its palette.
class ToneKeeper : public QObject {
  public:
    explicit ToneKeeper(QLabel* label) : QObject(label), label(label) {
        label->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == label && e->type() == QEvent::PaletteChange) apply(label);
        return false;
    }
    static void apply(QLabel* label) {
        QPalette p = label->palette();
        const QColor wanted = ToneColour(TextTone(label->property(kToneProperty).toInt()), p);
        // Only a change is set: setting the palette sends the next PaletteChange.
        if (p.color(QPalette::WindowText) == wanted) return;
        p.setColor(QPalette::WindowText, wanted);
        label->setPalette(p);
    }

  private:
    QLabel* label;
};
} // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(over(a, b)), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& given, const QColor& background, double ratio) {
    if (ContrastRatio(given, background) >= ratio) return given;
    const QColor wanted = over(given, background);
    // Towards black on a background black stands out from better, else towards white; the
    // contrast grows steadily on the way, so the nearest lightness that reads is searched.
    const bool darker =
        ContrastRatio(Qt::black, background) >= ContrastRatio(Qt::white, background);
    const int end = darker ? 0 : 255;
    if (ContrastRatio(withLightness(wanted, end), background) < ratio)
        return darker ? QColor(Qt::black) : QColor(Qt::white);
    int reads = end, fails = wanted.toHsl().lightness();
    while (std::abs(reads - fails) > 1) {
        const int middle = (reads + fails) / 2;
        (ContrastRatio(withLightness(wanted, middle), background) >= ratio ? reads : fails) =
            middle;
    }
    return withLightness(wanted, reads);
}

QColor ToneColour(TextTone tone, const QPalette& palette) {
    const QColor own = tone == TextTone::Good ? kGood : kBad;
    // A label lies on the window, or on a page the style paints from the button colour,
    // lighter than it but not beyond its light shade.
    QColor c = own;
    for (QPalette::ColorRole under : {QPalette::Window, QPalette::Button, QPalette::Light})
        c = ReadableOn(c, palette.color(under));
    return c;
}

void SetTextTone(QLabel* label, TextTone tone) {
    if (!label->property(kToneProperty).isValid()) new ToneKeeper(label);
    label->setProperty(kToneProperty, int(tone));
    ToneKeeper::apply(label);
}

RowColours MarkedRowColours(const QPalette& palette) {
    const QColor text = palette.color(QPalette::Text);
    const QColor base = palette.color(QPalette::Base);
    if (base.lightness() >= 128 && ContrastRatio(text, kPeach) >= kMinTextContrast)
        return {kPeach, text};
    const QColor tinted = mix(base, palette.color(QPalette::Highlight), kMarkTint);
    return {ReadableOn(tinted, text), text};
}
