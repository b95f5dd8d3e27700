// A port the user may not open: the message says so and how to fix it, instead of the
// generic port error. The test program gives up root's rights to be such a user (the
// simulator's terminal belongs to root), so it runs alone in its own process.
#include "SimFixture.h"
#include "platform/TComPort.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QPushButton>
#include <grp.h>
#include <unistd.h>

class TestPortAccess : public QObject {
    Q_OBJECT
private slots:
    void permissionDeniedSaysHowToFixIt() {
        if (::geteuid() != 0) QSKIP("needs root, to become a user without rights on the terminal");
        SimFixture f; // the terminal and the settings, made as root; the port is not open yet
        QVERIFY(!f.m->Port().isOpen());
        constexpr uid_t kNobody = 65534;
        // The settings stay the user's own: readable, and removable after the test.
        QVERIFY(::chown(f.cfg.dir.path().toLocal8Bit().constData(), kNobody, kNobody) == 0);
        QDirIterator it(f.cfg.dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) QVERIFY(::chown(it.next().toLocal8Bit().constData(), kNobody, kNobody) == 0);
        QVERIFY(::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0);
        QVERIFY(::access(f.sim.devicePath().toLocal8Bit().constData(), R_OK | W_OK) != 0);

        f.poll->BitBtnStart->click();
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
