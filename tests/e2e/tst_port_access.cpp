// A port the user may not open: the message says so and how to fix it, instead of the
// generic port error; a port another program holds: the message says that it is in use, and
// by which process where that program's lock file names a running one.
// The test program gives up root's rights to be such a user (the simulator's terminal
// belongs to root), so it runs alone in its own process.
#include "SimFixture.h"
#include "platform/TComPort.h"

#include <QDirIterator>
#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>
#include <QSerialPort>
#include <fcntl.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {
constexpr uid_t kNobody = 65534;

// Root opens any terminal, even one held exclusively: for as long as it lives, the test
// acts as an ordinary user who owns the simulator's terminal and the settings.
struct OrdinaryUser {
    explicit OrdinaryUser(const SimFixture& f) : wasRoot(::geteuid() == 0) {
        if (!wasRoot) return;
        QStringList own{f.sim.devicePath(), f.cfg.dir.path()};
        QDirIterator it(f.cfg.dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) own << it.next();
        for (const QString& path : own) ok = ok && ::chown(path.toLocal8Bit().constData(), kNobody, kNobody) == 0;
        ok = ok && ::seteuid(kNobody) == 0;
    }
    ~OrdinaryUser() {
        if (wasRoot) (void)::seteuid(0);
    }
    bool wasRoot;
    bool ok = true;
};
} // namespace

class TestPortAccess : public QObject {
    Q_OBJECT
private slots:
    void portHeldByAnotherProgram_data() {
        QTest::addColumn<bool>("exclusive");
        QTest::newRow("locked the way serial programs do") << false;
        QTest::newRow("opened exclusively (TIOCEXCL)") << true;
    }
    void portHeldByAnotherProgram() {
        QFETCH(bool, exclusive);
        SimFixture f;
        const QString device = f.sim.devicePath();
        QSerialPort other;
        other.setPortName(device);
        int held = -1;
        if (exclusive) {
            held = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            QVERIFY(held >= 0 && ::ioctl(held, TIOCEXCL) == 0);
        } else {
            QVERIFY(other.open(QIODevice::ReadWrite));
        }
        {
            OrdinaryUser user(f);
            QVERIFY(user.ok);
            Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        }
        if (held >= 0) ::close(held);
        QCOMPARE(f.log.texts, QStringList{QStringLiteral("Ошибка при чтении номера порта: COM 1 \r"
                                                         "Порт (%1) занят другой программой.")
                                              .arg(device)});
        QCOMPARE(f.sim.requestCount(), 0);
        QVERIFY(Find<QPushButton>(*f.poll, "BitBtnStart")->isEnabled());
    }

    void lockOfARunningProgramIsKept_data() {
        QTest::addColumn<QString>("afterPid"); // the lock file's text after the PID
        QTest::addColumn<int>("ageSeconds");
        QTest::newRow("the PID in ten columns, as picocom writes") << QString() << 0;
        QTest::newRow("minicom's lock, three minutes old") << QStringLiteral(" minicom root") << 180;
    }
    void lockOfARunningProgramIsKept() {
        // Another serial program holds the port by its UUCP lock file alone, without opening
        // the device exclusively. Its process runs: the lock stands, whatever its format or age.
        QFETCH(QString, afterPid);
        QFETCH(int, ageSeconds);
        SimFixture f;
        const QString device = f.sim.devicePath();
        const QString lockPath = QStringLiteral("/var/lock/LCK..") +
                                 device.mid(int(qstrlen("/dev/"))).replace(u'/', u'_');
        if (!QFileInfo(QStringLiteral("/var/lock")).isWritable()) QSKIP("/var/lock is not writable");
        QProcess holder;
        holder.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        QVERIFY(holder.waitForStarted());
        const auto endHolder = qScopeGuard([&] {
            holder.kill();
            holder.waitForFinished();
        });
        const qint64 pid = holder.processId();
        const QByteArray lock = (QString::number(pid).rightJustified(10) + afterPid + u'\n').toLatin1();
        QFile file(lockPath);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(file.write(lock) == lock.size() && file.flush());
        QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-ageSeconds),
                                 QFileDevice::FileModificationTime));
        file.close();
        // Removed unless the port has a lock of its own there by now.
        const auto removeLock = qScopeGuard([&] {
            QFile left(lockPath);
            if (left.open(QIODevice::ReadOnly) && left.readAll() == lock) QFile::remove(lockPath);
        });

        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QCOMPARE(f.log.texts, QStringList{QStringLiteral("Ошибка при чтении номера порта: COM 1 \r"
                                                         "Порт (%1) занят другой программой (PID %2).")
                                              .arg(device)
                                              .arg(pid)});
        QCOMPARE(f.sim.requestCount(), 0);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), lock);
        file.close();

        // The program ends: its lock is stale now, and the next read opens the port.
        holder.kill();
        QVERIFY(holder.waitForFinished());
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_COMPARE(f.sim.requestCount(), 1);
        QCOMPARE(f.log.texts.size(), 1);
    }

    void permissionDeniedSaysHowToFixIt() {
        if (::geteuid() != 0) QSKIP("needs root, to become a user without rights on the terminal");
        SimFixture f; // the terminal and the settings, made as root; the port is not open yet
        QVERIFY(!f.m->Port().isOpen());
        // The settings stay the user's own: readable, and removable after the test.
        QVERIFY(::chown(f.cfg.dir.path().toLocal8Bit().constData(), kNobody, kNobody) == 0);
        QDirIterator it(f.cfg.dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) QVERIFY(::chown(it.next().toLocal8Bit().constData(), kNobody, kNobody) == 0);
        QVERIFY(::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0);
        QVERIFY(::access(f.sim.devicePath().toLocal8Bit().constData(), R_OK | W_OK) != 0);

        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QCOMPARE(f.log.texts.size(), 1);
        // The group named is the device's own (tty for a terminal where devpts gives it
        // one), dialout where the device is root's alone.
        QString group = QFileInfo(f.sim.devicePath()).group();
        if (group.isEmpty() || group == QLatin1String("root")) group = QStringLiteral("dialout");
        QCOMPARE(f.log.texts[0], QStringLiteral("Нет доступа к порту COM1 (%1): недостаточно прав. \r"
                                                "В Linux пользователь должен входить в группу %2: \r"
                                                "sudo usermod -aG %2 $USER \r"
                                                "затем выйдите из системы и войдите снова.")
                                     .arg(f.sim.devicePath(), group));
    }
};

QTEST_MAIN(TestPortAccess)
#include "tst_port_access.moc"
