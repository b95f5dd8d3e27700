#pragma once
// Text colours that stay readable in every skin. The contrast of two colours as WCAG 2
// measures it; a colour moved just far enough from its background to be read; the green and
// red of a state shown in text; and the colours of a marked table row. All follow the skin's
// palette, so a skin change keeps every text readable.
#include <QColor>
#include <QPalette>

class QLabel;

// What text needs against its background: WCAG 2, level AA, text of normal size.
constexpr double kMinTextContrast = 4.5;

// (L1 + 0.05) / (L2 + 0.05) of the two relative luminances, the lighter over the darker:
// from 1 (the same) to 21 (black and white). A translucent `a` counts as it shows over `b`.
double ContrastRatio(const QColor& a, const QColor& b);
// `wanted` itself when it has `ratio` against `background`; otherwise the colour of its hue
// and saturation made darker (on a light background) or lighter (on a dark one) just as far
// as needed, and opaque; black or white when even the end of that way falls short.
QColor ReadableOn(const QColor& wanted, const QColor& background, double ratio = kMinTextContrast);

enum class TextTone {
    Good, // green (0, 128, 0)
    Bad,  // red (255, 0, 0)
};
// The colour of `tone` on the skin of `palette`: the tone's own colour where it reads on the
// skin's window and button colours and the light shade of its buttons (Light), else that
// colour made readable on them.
QColor ToneColour(TextTone tone, const QPalette& palette);
// Shows the label's text in `tone`, and keeps it so through skin changes.
void SetTextTone(QLabel* label, TextTone tone);

struct RowColours {
    QColor background;
    QColor text;
};
// A marked table row: peach (255, 230, 200) under the skin's text where that reads, as in a
// light skin; otherwise the skin's field colour tinted with its selection colour, dimmed as
// far as its text needs.
RowColours MarkedRowColours(const QPalette& palette);
