#pragma once
// The tab "Прочие настройки" (TSSetTime), hidden when the window is created: the device
// clock and the pulse-output mode are still to be built on it.
#include <QWidget>

class ClockTab : public QWidget {
    Q_OBJECT
public:
    ClockTab();
};
