#pragma once
// A repeating timer with the rules the tool was designed on: enabling an enabled timer
// does not restart it; setting the interval it already has changes nothing; another
// interval restarts the countdown; an interval of 0 never fires.
#include <QObject>
#include <QTimer>

class TTimer : public QObject {
    Q_OBJECT
public:
    explicit TTimer(QObject* parent = nullptr, int interval = 1000);

    bool enabled() const { return isEnabled; }
    void setEnabled(bool on);
    int interval() const { return ms; }
    void setInterval(int interval);
    // Milliseconds to the next tick, or -1 when the timer does not run.
    int remainingTime() const { return timer.remainingTime(); }

signals:
    void timeout();

private:
    void restart();

    QTimer timer;
    bool isEnabled = false;
    int ms;
};
