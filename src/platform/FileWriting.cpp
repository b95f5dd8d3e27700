#include "platform/FileWriting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
QString notRegularText() {
    return QStringLiteral(
        "Это не обычный файл (папка, устройство или канал): записывать в него нельзя.");
}

// Empty when the path holds a regular file or nothing yet; else why nothing is written there.
QString notRegularFile(const QString& path) {
    const QFileInfo info(path);
    return !info.exists() || info.isFile() ? QString() : notRegularText();
}

QString goneText() {
    return QStringLiteral(
        "Файла больше нет по этому пути: он удалён, перемещён или его носитель отключён.");
}
} // namespace

QString SaveTextFile(const QString& path, const std::function<void(QTextStream&)>& write) {
    WholeFile file(path);
    return file.open() && file.commit(write) ? QString() : file.error();
}

QString SaveFailedText(const QString& path, const QString& reason) {
    return QStringLiteral("Не удалось сохранить файл \r%1 \r%2").arg(path, reason);
}

QString CsvField(const QString& text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n')) return text;
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

bool WholeFile::open() {
    const QString path = file.fileName();
    errorText = notRegularFile(path);
    // A folder that is not there is named, rather than left to a bare "no such file".
    const QDir folder = QFileInfo(path).absoluteDir();
    if (errorText.isEmpty() && !folder.exists())
        errorText =
            QStringLiteral("Папка %1 не существует.").arg(QDir::toNativeSeparators(folder.path()));
    if (!errorText.isEmpty()) return false;
    if (file.open(QIODevice::WriteOnly | QIODevice::Text)) return true;
    errorText = file.errorString();
    return false;
}

bool WholeFile::commit(const std::function<void(QTextStream&)>& write) {
    if (!file.isOpen()) return false;
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    write(out);
    out.flush();
    if (out.status() == QTextStream::Ok && file.commit()) return true;
    errorText = file.errorString();
    file.cancelWriting();
    return false;
}

RowFile::~RowFile() {
    close();
}

#ifdef Q_OS_UNIX
// Each row goes out in one write() where the system takes it whole; a short write is
// continued, and a failure cuts a regular file back to the row's start.

bool RowFile::open(const QString& name) {
    close();
    path = name;
    errorText = notRegularFile(path);
    if (!errorText.isEmpty()) return false;
    // Opened without waiting and without becoming a terminal's controller, and emptied only
    // once the open file is seen to be a regular one: a pipe or device put at the path since
    // the look above is left as it is.
    const int f = ::open(QFile::encodeName(path).constData(),
                         O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (f < 0) {
        errorText = qt_error_string(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(f, &st) != 0)
        errorText = qt_error_string(errno);
    else if (!S_ISREG(st.st_mode))
        errorText = notRegularText();
    else if (::ftruncate(f, 0) != 0)
        errorText = qt_error_string(errno);
    if (!errorText.isEmpty()) {
        ::close(f);
        return false;
    }
    fd = f;
    cutBack = true;
    append = false;
    return true;
}

bool RowFile::openStandardOutput() {
    close();
    path.clear();
    errorText.clear();
    fd = STDOUT_FILENO;
    struct stat st {};
    // A standard output that is closed fails at its first row, with the system's reason.
    cutBack = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const int flags = ::fcntl(fd, F_GETFL);
    append = flags >= 0 && (flags & O_APPEND);
    return true;
}

bool RowFile::isOpen() const {
    return fd >= 0;
}

bool RowFile::close() {
    if (fd < 0) return true;
    const int f = fd;
    fd = -1;
    if (::close(f) == 0 || errno == EINTR) return true;
    errorText = qt_error_string(errno);
    return false;
}

bool RowFile::writeRow(const QByteArray& row) {
    if (fd < 0) return false;
    const off_t start = cutBack ? ::lseek(fd, 0, append ? SEEK_END : SEEK_CUR) : -1;
    qsizetype done = 0;
    while (done < row.size()) {
        const ssize_t n = ::write(fd, row.constData() + done, size_t(row.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A pipe handed over without waiting: wait until it takes more.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd writable{fd, POLLOUT, 0};
            if (::poll(&writable, 1, -1) >= 0 || errno == EINTR) continue;
        }
        errorText = qt_error_string(n < 0 ? errno : EIO);
        if (done == 0) return false;
        // What went out of this row is cut off again: the file ends with the last whole row.
        if (!cutBack)
            errorText += QStringLiteral(" Последняя строка осталась неполной.");
        else if (start < 0 || ::ftruncate(fd, start) != 0 ||
                 (!append && ::lseek(fd, start, SEEK_SET) < 0))
            errorText += QStringLiteral(" Последняя строка осталась неполной: %1")
                             .arg(qt_error_string(errno));
        return false;
    }
    return true;
}

bool RowFile::stillAtPath() {
    if (fd < 0) return false;
    struct stat open {};
    struct stat named {};
    if (::fstat(fd, &open) == 0 && open.st_nlink > 0 &&
        ::stat(QFile::encodeName(path).constData(), &named) == 0 && named.st_dev == open.st_dev &&
        named.st_ino == open.st_ino)
        return true;
    errorText = goneText();
    return false;
}

#else
// Where there is no POSIX: Qt's file without a buffer of its own, resized back to the row's
// start after a failed write; a file that is no longer at its path is missed only when
// another one has taken its place (the system keeps open files from being deleted).

bool RowFile::open(const QString& name) {
    close();
    path = name;
    errorText = notRegularFile(path);
    if (!errorText.isEmpty()) return false;
    file = std::make_unique<QFile>(path);
    if (file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text |
                   QIODevice::Unbuffered))
        return true;
    errorText = file->errorString();
    file.reset();
    return false;
}

bool RowFile::isOpen() const {
    return file != nullptr;
}

bool RowFile::openStandardOutput() {
    close();
    path.clear();
    errorText.clear();
    file = std::make_unique<QFile>();
    if (file->open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered,
                   QFileDevice::DontCloseHandle))
        return true;
    errorText = file->errorString();
    file.reset();
    return false;
}

bool RowFile::close() {
    if (!file) return true;
    const bool flushed = file->flush();
    if (!flushed) errorText = file->errorString();
    file.reset();
    return flushed;
}

bool RowFile::writeRow(const QByteArray& row) {
    if (!file) return false;
    const qint64 start = file->pos();
    if (file->write(row) == row.size()) return true;
    errorText = file->errorString();
    if (!file->resize(start) || !file->seek(start))
        errorText += QStringLiteral(" Последняя строка осталась неполной.");
    return false;
}

bool RowFile::stillAtPath() {
    if (!file) return false;
    if (QFileInfo::exists(path)) return true;
    errorText = goneText();
    return false;
}
#endif
