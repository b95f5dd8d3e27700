/*
 * Bodies of the shared test helpers: the private settings file is written and read back as raw
 * bytes, a save button is driven through a scripted file chooser, and nodes on the file system are
 * made and then classified with POSIX calls, so a test can compare what it made with what is there
 * afterwards.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>

void TempConfig::write(const QByteArray& cp1251Text) const {
    // The settings file sits in a subfolder of the temporary folder, and opening the file does not
    // create that folder.
    QDir().mkpath(QFileInfo(ini()).absolutePath());
    QFile f(ini());
    f.open(QIODevice::WriteOnly);
    f.write(cp1251Text);
}

// An empty array stands for a file that was never written.
QByteArray TempConfig::read() const {
    QFile f(ini());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList ReadLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QStringList SavedLines(QAbstractButton* button, const QString& path) {
    {
        SaveTo to(path);
        button->click();
    }
    return ReadLines(path);
}

QString MakeNode(const QString& kind, const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // Opening the pipe's read end without blocking returns at once, since no writer is there yet;
    // the descriptor is never closed.
    if (kind == QStringLiteral("pipe") && ::mkfifo(name.constData(), 0600) == 0)
        (void)::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); // kept for the test's life
    else if (kind == QStringLiteral("folder"))
        QDir().mkpath(path);
    return NodeKind(path);
}

QString NodeKind(const QString& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a terminal is reported as "device".
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return QStringLiteral("none");
    if (S_ISREG(st.st_mode)) return QStringLiteral("file");
    if (S_ISDIR(st.st_mode)) return QStringLiteral("folder");
    if (S_ISFIFO(st.st_mode)) return QStringLiteral("pipe");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return QStringLiteral("device");
    return QStringLiteral("other");
}
