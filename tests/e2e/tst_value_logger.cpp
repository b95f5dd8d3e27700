// Logging the measured values to CSV while the poll runs: the file reads back to the values
// shown, and a file that cannot be written stops the logging with a message, keeping what
// was written.
#include "SimFixture.h"
#include "pages/measure/ValueLogger.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>

class TestValueLogger : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void logReadsBackToTheValuesShown() {
        SimFixture f;
        f.sim.device().setDrift(true);
        f.sim.device().setNoInfo(4, true);
        ValueLogger* logger = f.measure->Logger;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("values.csv"));
        {
            SaveTo to(path);
            logger->BtnLogCsv->click();
        }
        QVERIFY(logger->Logging());
        f.poll->EditAuto->setText("20");
        f.poll->CheckBoxAuto->setChecked(true);
        f.poll->BitBtnStart->click();
        QTRY_VERIFY_WITH_TIMEOUT(logger->LinesWritten() >= 4, 5000);
        f.poll->BitBtnStart->click();
        QTRY_VERIFY(!f.m->AwaitingAnswer());
        logger->BtnLogCsv->click();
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

    void unwritableFileStopsTheLog() {
        SimFixture f;
        ValueLogger* logger = f.measure->Logger;
        QTemporaryDir dir;
        {
            SaveTo to(dir.filePath(QStringLiteral("missing/values.csv")));
            logger->BtnLogCsv->click();
        }
        QVERIFY(!logger->Logging());
        QVERIFY(!logger->BtnLogCsv->isChecked());
        QVERIFY(f.log.texts.value(0).startsWith(QStringLiteral("Не удалось открыть файл")));
        // A device that is full: the first line written fails, the log stops with a message.
        if (!QFile::exists(QStringLiteral("/dev/full"))) QSKIP("no /dev/full");
        QVERIFY(!logger->Start(QStringLiteral("/dev/full")));
        QVERIFY(!logger->Logging());
        QVERIFY(!logger->BtnLogCsv->isChecked());
        QVERIFY(f.log.texts.last().startsWith(QStringLiteral("Запись в файл остановлена")));
    }
};

QTEST_MAIN(TestValueLogger)
#include "tst_value_logger.moc"
