#include "platform/PortLock.h"

#include <QFile>
#include <QFileInfo>
#include <charconv>
#include <cstring>

#ifndef Q_OS_WIN
#include <cerrno>
#include <csignal>
#include <unistd.h>
#endif

namespace {
#ifndef Q_OS_WIN
// The folders serial programs keep their lock files in, as QSerialPort searches them.
const char* const kLockFolders[] = {"/var/lock", "/run/lock", "/etc/locks", "/var/spool/locks",
                                    "/var/spool/uucp", "/tmp"};
#endif

// `path` after /dev/ with its '/' written '_' (as Qt and picocom name a lock), and its last
// part alone (as lock libraries name it) when `lastPart`.
void addNames(const QString& path, bool lastPart, QStringList& names) {
    if (path.isEmpty()) return;
    QString under = path.startsWith(QLatin1String("/dev/")) ? path.mid(5) : path;
    under.replace(u'/', u'_');
    QStringList found{under};
    if (lastPart) found << QFileInfo(path).fileName();
    for (const QString& name : found)
        if (!name.isEmpty() && !names.contains(name)) names << name;
}
} // namespace

QStringList PortLockNames(const QString& device) {
    // A link's own last part names no device: a link called ttyUSB0 may lead anywhere.
    QStringList names;
    addNames(device, false, names);
    addNames(QFileInfo(device).canonicalFilePath(), true, names);
    return names;
}

qint64 PortLockPid(const QByteArray& content) {
    const char* begin = content.constData();
    const char* end = begin + content.size();
    const char* digits = begin;
    while (digits < end && (*digits == ' ' || *digits == '\t')) ++digits;
    qint64 pid = 0;
    const auto [stop, error] = std::from_chars(digits, end, pid);
    const bool text = error == std::errc() && (stop == end || *stop == '\n' || *stop == ' ' ||
                                               *stop == '\r' || *stop == '\t');
    if (text) return pid > 0 ? pid : 0;
    if (content.size() == 4) {
        qint32 binary = 0;
        std::memcpy(&binary, begin, sizeof binary);
        return binary > 0 ? binary : 0;
    }
    return 0;
}

qint64 PortLockHolder(const QString& device) {
#ifdef Q_OS_WIN
    Q_UNUSED(device);
    return 0;
#else
    const QStringList names = PortLockNames(device);
    for (const char* folder : kLockFolders) {
        for (const QString& name : names) {
            QFile lock(QString::fromLatin1(folder) + QStringLiteral("/LCK..") + name);
            if (!lock.open(QIODevice::ReadOnly)) continue;
            const qint64 pid = PortLockPid(lock.read(128));
            if (pid <= 0 || pid == qint64(::getpid())) continue;
            // A process that exists, even one this user may not signal, holds the device.
            if (::kill(pid_t(pid), 0) == 0 || errno == EPERM) return pid;
        }
    }
    return 0;
#endif
}
