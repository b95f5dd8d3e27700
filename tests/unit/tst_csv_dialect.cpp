// The spreadsheet CSV dialect made from rows of the plain CSV, and the registers a raw
// write guards, read from the configuration's register map.
#include "device/ConfigSettings.h"
#include "device/ConfigWrite.h"
#include "device/CsvDialect.h"
#include "device/Registers.h"
#include "device/RegisterGuard.h"

#include <QtTest>

class CsvDialectTest : public QObject {
    Q_OBJECT
  private slots:
    void rows_data() {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<bool>("startsFile");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("header with the mark") << "Время,Ua,Ub\n" << true << "ru_RU" << QChar(0xFEFF) + QStringLiteral("Время;Ua;Ub\n");
        QTest::newRow("numbers, the Russian decimal comma")
            << "2026-12-13T10:00:00.125+03:00,220.500,-0.0010,,12\n" << false << "ru_RU"
            << "2026-12-13T10:00:00.125+03:00;220,500;-0,0010;;12\n";
        QTest::newRow("numbers, the point of en_US") << "1.5,2\n" << false << "en_US" << "1.5;2\n";
        QTest::newRow("quoted fields") << "a,\"b,c\",\"say \"\"x\"\"\",\"semi;colon\"\n" << false << "ru_RU"
                                       << "a;b,c;\"say \"\"x\"\"\";\"semi;colon\"\n";
        QTest::newRow("a line end in a field") << "\"two\nlines\",1.25\nnext,2.5\n" << false << "ru_RU"
                                              << "\"two\nlines\";1,25\nnext;2,5\n";
        QTest::newRow("text that only looks numeric") << "1.2.3,.5,1e3\n" << false << "ru_RU" << "1.2.3;.5;1e3\n";
    }
    void rows() {
        QFETCH(QString, plain);
        QFETCH(bool, startsFile);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        QCOMPARE(SpreadsheetCsv(plain, startsFile, QLocale(locale)), expected);
    }

    // Exactly the settings of the identity and of the channels are guarded, each at the
    // register a configuration write writes it to; the others are not.
    void guardedRegisters() {
        QList<int> guarded;
        for (int number = 0; number < 0x10000; number += 2)
            if (GuardedRegisterIn(number, 1)) guarded << number;
        QCOMPARE(guarded, (QList<int>{reg::LogicalAddress, reg::DeviceNumber, reg::Year, reg::Channel1Speed,
                                      reg::Channel1Parity, reg::Channel2Mode, reg::Channel2Speed,
                                      reg::Channel2Parity}));
        for (int number : guarded) {
            const ConfigSetting* s = SettingWrittenAt(number);
            QVERIFY(s);
            QCOMPARE(GuardedRegisterIn(number, 1)->caption, QString::fromUtf8(s->caption));
        }
        QVERIFY(GuardedRegisterIn(reg::DeviceNumber, 1)->identity);
        QVERIFY(!GuardedRegisterIn(reg::Channel1Speed, 1)->identity);
        QVERIFY(!GuardedRegisterIn(reg::Brightness, 1));
        QCOMPARE(GuardedRegisterIn(reg::Brightness, 4)->number, int(reg::DeviceNumber));
        QVERIFY(!GuardedRegisterIn(reg::DeviceNumber + 1, 2)); // odd numbers are no word of the block
    }
};

QTEST_GUILESS_MAIN(CsvDialectTest)
#include "tst_csv_dialect.moc"
