#pragma once
// Serial programs on Linux and other Unix systems mark a device as theirs with a UUCP lock
// file, LCK..<device name> in the system's lock folder (/var/lock), that holds the process's
// ID as text: right-aligned in ten columns (picocom), perhaps followed by the program's and
// the user's name (minicom), or Qt's own three lines. QSerialPort honours only its own
// format: it takes another program's file for stale (a file it cannot read, or one older than
// its limit), removes it and opens the device, and two programs would talk on one line. The
// port asks this check first and refuses the device while the lock's process runs.
#include <QString>
#include <QStringList>

// The ID of a running process, not this one, whose lock file marks `device` as in use; 0
// when there is none. Always 0 on Windows, where the system keeps a port to one program.
qint64 PortLockHolder(const QString& device);

// The names a lock file of `device` may have: its path as given and the path of the device
// it leads to, each after /dev/ with its '/' written '_' (as Qt and picocom name a lock), and
// the last part of the device's own path.
QStringList PortLockNames(const QString& device);

// The process ID a lock file's bytes hold: decimal text after leading blanks (anything may
// follow it), or a 4-byte binary integer as old UUCP wrote; 0 when there is none.
qint64 PortLockPid(const QByteArray& content);
