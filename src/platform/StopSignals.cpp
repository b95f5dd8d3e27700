#include "platform/StopSignals.h"

#include <QSocketNotifier>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <csignal>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {
// What the handler may touch: a lock-free atomic and, where there is one, a pipe's
// writing end.
std::atomic<int> pendingSignal{0};
#ifdef Q_OS_UNIX
int wakeFds[2] = {-1, -1};
#endif

extern "C" void onStopSignal(int sig) {
    // The next signal of this kind is no longer caught: a program that hangs still ends.
    std::signal(sig, SIG_DFL);
    int none = 0;
    pendingSignal.compare_exchange_strong(none, sig);
#ifdef Q_OS_UNIX
    const int saved = errno;
    const char byte = char(sig);
    [[maybe_unused]] const ssize_t n = ::write(wakeFds[1], &byte, 1);
    errno = saved;
#endif
}
} // namespace

StopSignals::StopSignals(QObject* parent) : QObject(parent) {
    pendingSignal = 0;
#ifdef Q_OS_UNIX
    if (::pipe(wakeFds) == 0) {
        for (int fd : wakeFds) {
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
        notifier = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] {
            char bytes[16];
            while (::read(wakeFds[0], bytes, sizeof bytes) > 0) {
            }
            take(pendingSignal.load());
        });
    }
#endif
    if (!notifier) {
        // Without a pipe the loop looks for a caught signal ten times a second.
        poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [this] { take(pendingSignal.load()); });
        poll->start(100);
    }
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
}

StopSignals::~StopSignals() {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
#ifdef Q_OS_UNIX
    delete notifier;
    for (int& fd : wakeFds) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
#endif
}

void StopSignals::take(int sig) {
    if (sig == 0 || signal != 0) return;
    signal = sig;
    emit stopRequested(sig);
}
