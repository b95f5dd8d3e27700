#pragma once
// The requests to stop that a console program gets: SIGINT (Ctrl+C) and SIGTERM. The
// signal handler only records the signal (a byte into a pipe where the system has one);
// the event loop turns it into stopRequested, where the program ends its work cleanly. A
// second signal of the same kind ends the program at once, as if it were not caught.
#include <QObject>

class QSocketNotifier;
class QTimer;

class StopSignals : public QObject {
    Q_OBJECT
  public:
    // Catches the signals from now on; one object at a time.
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

    // The first signal caught, 0 before any.
    int caught() const { return signal; }

  signals:
    void stopRequested(int signal);

  private:
    void take(int sig);

    int signal = 0;
    QSocketNotifier* notifier = nullptr;
    QTimer* poll = nullptr;
};
