#pragma once
// A page control whose tab row is laid out by the tool rather than by the style: tabs of a
// fixed height (the main window's 40-pixel button tabs) and only as wide as their captions
// plus a margin, so a row of long captions fits the width the window has for it. It needs no
// style sheet, so the tab row keeps taking its colours from the skin.
#include <QTabWidget>

class TPageControl : public QTabWidget {
public:
    // `tabHeight` 0: the style's height; `margin`: blank on each side of a caption.
    TPageControl(QWidget* parent, int tabHeight, int margin);
};
