#pragma once
// Windows on screens smaller than they were laid out for (a small notebook, or a display
// scaled by 150 %): a window opens within the free area of its screen, its title bar and
// frame included, and is never larger than that area.
#include <QSize>

class QWidget;

// The largest size the window itself (without its frame) may take on the screen it is on.
QSize RoomOnScreen(const QWidget* window);
// Moves the window so that it lies, frame included, within the free area of its screen.
void MoveOnScreen(QWidget* window);
// Each time `window` is shown: made no larger than the room on its screen (as far as its
// layout lets it shrink) and moved within the screen's free area.
void KeepOnScreen(QWidget* window);
