// Logging the measured values to CSV while the poll runs: the file reads back to the values
// shown; a path that is no regular file is refused; a file that cannot be written or is
// taken away stops the logging with a message, keeping what was written in whole lines.
#include "SimFixture.h"
#include "pages/measure/ValueLogger.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <cerrno>
#include <csignal>
#include <sys/resource.h>

namespace {
// Lowers the process's file size limit while it lives: a write past it is cut there, and
// the next one fails with EFBIG (the signal the system would send is ignored meanwhile),
// as a full disk cuts a write and then refuses with ENOSPC.
struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t bytes) {
        previous = std::signal(SIGXFSZ, SIG_IGN);
        if (::getrlimit(RLIMIT_FSIZE, &saved) != 0) return;
        rlimit lower = saved;
        lower.rlim_cur = bytes;
        ok = ::setrlimit(RLIMIT_FSIZE, &lower) == 0;
    }
    ~FileSizeLimit() {
        if (ok) ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    bool ok = false;
    rlimit saved{};
    void (*previous)(int) = SIG_DFL;
};

QString stoppedText(const QString& path, const QString& reason) {
    return QStringLiteral("Запись в файл остановлена: \r%1 \r%2").arg(path, reason);
}
} // namespace

class TestValueLogger : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void logReadsBackToTheValuesShown() {
        SimFixture f;
        f.sim.device().setDrift(true);
        f.sim.device().setNoInfo(4, true);
        ValueLogger* logger = f.measure->Logger();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("values.csv"));
        {
            SaveTo to(path);
            Find<QPushButton>(*f.poll, "BtnLogCsv")->click();
        }
        QVERIFY(logger->Logging());
        Find<QLineEdit>(*f.poll, "EditAuto")->setText("20");
        Find<QCheckBox>(*f.poll, "CheckBoxAuto")->setChecked(true);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_VERIFY_WITH_TIMEOUT(logger->LinesWritten() >= 4, 5000);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_VERIFY(!f.m->AwaitingAnswer());
        Find<QPushButton>(*f.poll, "BtnLogCsv")->click();
        QVERIFY(!logger->Logging());
        const QStringList lines = ReadLines(path);
        QCOMPARE(lines.size(), logger->LinesWritten() + 1);
        const QStringList header = lines[0].split(u',');
        QCOMPARE(header.size(), 30);
        QCOMPARE(header[1], QStringLiteral("Ua"));
        const QStringList last = lines.last().split(u',');
        QCOMPARE(last.size(), 30);
        QVERIFY(QDateTime::fromString(last[0], Qt::ISODateWithMs).isValid());
        for (int n = 0; n < 29; ++n) {
            const QString shown = f.field(n);
            if (n == 4) {
                QCOMPARE(shown, QStringLiteral("нет информ."));
                QVERIFY(last[n + 1].isEmpty());
            } else {
                QCOMPARE(last[n + 1], QString(shown).remove(u','));
            }
        }
    }

    // A path the log cannot be opened at, or that holds no regular file, is refused with a
    // message, and what is there is left as it was (a pipe or a device is not even opened).
    void unusablePathIsRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name"); // in a folder of the test's own, or absolute
        QTest::newRow("missing folder") << QString() << QStringLiteral("missing/values.csv");
        QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("values.csv");
        QTest::newRow("pipe") << QStringLiteral("pipe") << QStringLiteral("values.csv");
        QTest::newRow("device that is full") << QString() << QStringLiteral("/dev/full");
        QTest::newRow("device that takes all") << QString() << QStringLiteral("/dev/null");
    }
    void unusablePathIsRefused() {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        SimFixture f;
        ValueLogger* logger = f.measure->Logger();
        QTemporaryDir dir;
        const QString path = QDir::isAbsolutePath(name) ? name : dir.filePath(name);
        const QString before = MakeNode(kind, path);
        if (QDir::isAbsolutePath(name) && before == QStringLiteral("none")) QSKIP("not on this system");
        {
            SaveTo to(path);
            Find<QPushButton>(*f.poll, "BtnLogCsv")->click();
        }
        QVERIFY(!logger->Logging());
        QVERIFY(!Find<QPushButton>(*f.poll, "BtnLogCsv")->isChecked());
        QCOMPARE(f.log.texts.size(), 1);
        QVERIFY2(f.log.texts[0].startsWith(QStringLiteral("Не удалось открыть файл \r%1 \r").arg(path)), qPrintable(f.log.texts[0]));
        QCOMPARE(NodeKind(path), before);
    }

    // The file taken away while the log runs (its folder deleted, the file deleted, or
    // another file put in its place): the log stops with a message naming the file, also
    // when no line comes to notice it.
    void fileTakenAwayStopsTheLog_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("polling");
        QTest::newRow("folder deleted while polling") << QStringLiteral("folder deleted") << true;
        QTest::newRow("file deleted, no poll") << QStringLiteral("file deleted") << false;
        QTest::newRow("another file in its place, no poll") << QStringLiteral("replaced") << false;
    }
    void fileTakenAwayStopsTheLog() {
        QFETCH(QString, how);
        QFETCH(bool, polling);
        SimFixture f;
        ValueLogger* logger = f.measure->Logger();
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("log"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/values.csv");
        QVERIFY(logger->Start(path));
        if (polling) {
            Find<QLineEdit>(*f.poll, "EditAuto")->setText("20");
            Find<QCheckBox>(*f.poll, "CheckBoxAuto")->setChecked(true);
            Find<QPushButton>(*f.poll, "BitBtnStart")->click();
            QTRY_VERIFY_WITH_TIMEOUT(logger->LinesWritten() >= 2, 5000);
        }
        if (how == QStringLiteral("folder deleted")) QVERIFY(QDir(folder).removeRecursively());
        else QVERIFY(QFile::remove(path));
        if (how == QStringLiteral("replaced")) QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        QTRY_VERIFY_WITH_TIMEOUT(!logger->Logging(), 3000);
        QVERIFY(!Find<QPushButton>(*f.poll, "BtnLogCsv")->isChecked());
        QCOMPARE(f.log.texts, QStringList(stoppedText(path, QStringLiteral(
            "Файла больше нет по этому пути: он удалён, перемещён или его носитель отключён."))));
        if (polling) Find<QPushButton>(*f.poll, "BitBtnStart")->click();
    }

    // A line the system takes only in part (past the file size limit here, as on a full
    // disk): the log stops with the system's reason, and the part is cut off again, so the
    // file ends with the last whole line.
    void refusedWriteLeavesWholeLines() {
        SimFixture f;
        ValueLogger* logger = f.measure->Logger();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("values.csv"));
        QVERIFY(logger->Start(path));
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_VERIFY(!f.m->AwaitingAnswer());
        QCOMPARE(logger->LinesWritten(), 1);
        const qint64 size = QFileInfo(path).size();
        {
            FileSizeLimit limit(rlim_t(size) + 40); // the next line is cut after 40 bytes
            QVERIFY(limit.ok);
            Find<QPushButton>(*f.poll, "BitBtnStart")->click();
            QTRY_VERIFY(!logger->Logging());
        }
        QCOMPARE(logger->LinesWritten(), 1);
        QCOMPARE(QFileInfo(path).size(), size);
        const QStringList lines = ReadLines(path);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[1].split(u',').size(), 30);
        QCOMPARE(f.log.texts, QStringList(stoppedText(path, qt_error_string(EFBIG))));
    }
};

QTEST_MAIN(TestValueLogger)
#include "tst_value_logger.moc"
