/*
 * Keeps a window within the available area of its screen. RoomOnScreen takes the frame off that
 * area to bound the window's own size, MoveOnScreen clamps its position, and KeepOnScreen installs
 * a filter that does both on each Show. The frame is the measured one once it exists, otherwise an
 * estimate.
 */
#include "widgets/ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace {
// The frame the window manager puts around the window: the one it has once shown, or before
// that the usual title bar and border.
QMargins frameOf(const QWidget* w) {
    const QRect frame = w->frameGeometry(), inner = w->geometry();
    // Before the window manager frames the window, the two rectangles are equal and an estimate is
    // used.
    if (frame != inner)
        return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                frame.bottom() - inner.bottom()};
    const int border = 4;
    const int title = w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w);
    return {border, title + border, border, border};
}

QRect freeArea(const QWidget* w) {
    const QScreen* screen = w->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

class OnScreen : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Show) {
            auto* w = static_cast<QWidget*>(watched);
            const QSize room = RoomOnScreen(w);
            if (room.isValid() && (w->width() > room.width() || w->height() > room.height()))
                w->resize(w->size().boundedTo(room).expandedTo(w->minimumSize()));
            MoveOnScreen(w);
        }
        // Returning false lets the Show event still reach the window.
        return false;
    }
};
} // namespace

QSize RoomOnScreen(const QWidget* window) {
    const QRect area = freeArea(window);
    if (!area.isValid()) return {};
    const QMargins m = frameOf(window);
    return {area.width() - m.left() - m.right(), area.height() - m.top() - m.bottom()};
}

void MoveOnScreen(QWidget* window) {
    const QRect area = freeArea(window);
    if (!area.isValid()) return;
    const QMargins m = frameOf(window);
    const QSize outer = window->size().grownBy(m);
    // The frame's top-left corner, as a window's position is.
    const QPoint at = window->pos();
    // The right and bottom edges are clamped first and the left and top last, so a window wider
    // than the area sits at its left edge. For an area 1920 wide at x 0, an outer width of 800 and
    // an x of 1500: min(1500, 1120) gives 1120.
    const int x = std::max(area.left(), std::min(at.x(), area.right() + 1 - outer.width()));
    const int y = std::max(area.top(), std::min(at.y(), area.bottom() + 1 - outer.height()));
    if (QPoint(x, y) != at) window->move(x, y);
}

void KeepOnScreen(QWidget* window) { window->installEventFilter(new OnScreen(window)); }
