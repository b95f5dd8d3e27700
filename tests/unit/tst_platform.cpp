// The platform layer: timer rules, strict conversions, number patterns, the settings file,
// the default error report and the serial programs' lock files.
#include "TestSupport.h"
#include "UserLocale.h"
#include "platform/Cp1251.h"
#include "widgets/Handlers.h"
#include "platform/Conversions.h"
#include "platform/PortLock.h"
#include "platform/FormatFloat.h"
#include "platform/TIniFile.h"
#include "platform/TTimer.h"
#include "device/DeviceErrors.h"

#include <QtTest>

// The locale tests switch the user's regional settings through UserLocale and fail when a needed
// locale is not installed on the system.
class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    void timerRules() {
        // A new timer with interval 10000 starts disabled, and a disabled timer reports -1 as its
        // remaining time.
        TTimer t(nullptr, 10000);
        QCOMPARE(t.remainingTime(), -1);
        t.setEnabled(true);
        QTest::qWait(60);
        const int before = t.remainingTime();
        // After about 60 ms the countdown has begun, so at most 9950 ms remain, which leaves room
        // for timing slack.
        QVERIFY(before > 0 && before <= 9950);
        t.setEnabled(true); // enabling an enabled timer does not restart it
        // The remaining time can only have shrunk; a restart would have brought it back near
        // 10000.
        QVERIFY(t.remainingTime() <= before);
        t.setInterval(10000); // the same interval changes nothing
        QVERIFY(t.remainingTime() <= before);
        t.setInterval(20000); // another interval restarts the countdown
        // More than 19000 ms left proves the countdown restarted from the new 20000 ms interval
        // instead of carrying on.
        QVERIFY(t.remainingTime() > 19000);
        t.setInterval(0); // interval 0 never fires, though the timer stays enabled
        QCOMPARE(t.remainingTime(), -1);
        QVERIFY(t.enabled());
        QSignalSpy spy(&t, &TTimer::timeout);
        t.setInterval(5); // enabled all along: a new interval starts it
        // The 5 ms interval starts the still-enabled timer, so a timeout arrives well inside the
        // two-second wait.
        QVERIFY(spy.wait(2000));
        t.setEnabled(false);
        // Disabling stops the countdown, and the remaining time goes back to -1.
        QCOMPARE(t.remainingTime(), -1);
    }

    void strToInt_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "247" << true << 247;
        QTest::newRow("negative") << "-5" << true << -5;
        // Leading blanks are accepted.
        QTest::newRow("leading blanks") << "  12" << true << 12;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("letters") << "12a" << false << 0;
        // A trailing blank is refused.
        QTest::newRow("trailing blank") << "12 " << false << 0;
        QTest::newRow("sign only") << "-" << false << 0;
        // A value beyond int's range is refused, not wrapped.
        QTest::newRow("too large") << "99999999999" << false << 0;
        // Written as a long long literal cast to int, because 2147483648 alone does not fit in int
        // before the minus applies.
        QTest::newRow("int min") << "-2147483648" << true << int(-2147483648LL);
    }
    void strToInt() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        int v = 0;
        // TryStrToInt returns only the success flag; the value is checked through StrToInt, which
        // must throw EError on every text TryStrToInt refuses.
        QCOMPARE(TryStrToInt(text, v), ok);
        if (ok) QCOMPARE(StrToInt(text), value);
        else QVERIFY_THROWS_EXCEPTION(EError, StrToInt(text));
    }

    void defaultErrorReport() {
        MessageLog log;
        bool after = false;
        // RunGuarded runs the lambda and turns the thrown EError into the default error report;
        // the statement after the throw never runs.
        RunGuarded([&] {
            StrToInt(QString());
            after = true;
        });
        QVERIFY(!after);
        // MessageLog collects what the report shows; the text quotes the refused input, here
        // empty.
        QCOMPARE(log.texts, QStringList{"'' is not a valid integer value"});
    }

    void formatFloat_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("c");       // C locale: ',' groups, '.' decimal
        QTest::addColumn<QString>("russian"); // no-break space groups, ',' decimal
        QTest::newRow("308.5") << "#,##0.000" << 308.5 << "308.500" << "308,500";
        QTest::newRow("grouped") << "#,##0.0000" << 1234.56789 << "1,234.5679" << "1\u00A0234,5679";
        QTest::newRow("grouped 3") << "#,##0.000" << 1234.56789 << "1,234.568" << "1\u00A0234,568";
        QTest::newRow("millions") << "#,##0.000" << 1234567.0 << "1,234,567.000" << "1\u00A0234\u00A0567,000";
        QTest::newRow("negative") << "#,##0.000" << -12.5 << "-12.500" << "-12,500";
        // 0.0004 rounds to zero at three decimals.
        QTest::newRow("small") << "#,##0.000" << 0.0004 << "0.000" << "0,000";
        // A negative value that rounds to zero is shown without a minus sign.
        QTest::newRow("negative rounds to zero") << "0.000" << -0.0004 << "0.000" << "0,000";
        // Halves round away from zero, so 2.5 with no decimals gives 3, not the even 2.
        QTest::newRow("half away from zero") << "0" << 2.5 << "3" << "3";
        QTest::newRow("half of 0.001") << "0.000" << 0.0005 << "0.001" << "0,001";
        // Rounding 9.999 to two decimals carries into a new integer digit, giving 10.00.
        QTest::newRow("carry") << "0.00" << 9.999 << "10.00" << "10,00";
        QTest::newRow("no grouping") << "0.0000" << 12345.5 << "12345.5000" << "12345,5000";
        QTest::newRow("zero") << "0" << 0.0 << "0" << "0";
        // The 0 before the point forces a leading zero for values below one.
        QTest::newRow("integer zero padded") << "#,##0.000" << 0.5 << "0.500" << "0,500";
        QTest::newRow("decimals padded") << "0.0000" << 2.5 << "2.5000" << "2,5000";
        QTest::newRow("padded after rounding") << "0.00" << 0.049 << "0.05" << "0,05";
        // 3.4e10 is beyond a 32-bit integer, so grouping must handle integer parts that large.
        QTest::newRow("big") << "#,##0.000" << 3.4e10 << "34,000,000,000.000" << "34\u00A0000\u00A0000\u00A0000,000";
    }
    void formatFloat() {
        QFETCH(QString, pattern);
        QFETCH(double, value);
        QFETCH(QString, c);
        QFETCH(QString, russian);
        QCOMPARE(FormatFloat(pattern, value, QLocale::c()), c);
        QLocale ru(QLocale::Russian, QLocale::Russia);
        QString expected = russian;
        // The Russian group separator is taken from QLocale itself, so the table's no-break space
        // is replaced by whatever ru.groupSeparator() returns.
        expected.replace(QChar(0x00A0), ru.groupSeparator());
        QCOMPARE(FormatFloat(pattern, value, ru), expected);
    }

    // The user's regional settings: digits never from the C library's locale (the process's
    // LC_NUMERIC follows the environment), grouping and decimal characters from QLocale, and
    // typed text read in the user's format or refused.
    void numbersUnderRegionalSettings_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("hundred");  // 100.0 as "#,##0.000"
        QTest::addColumn<QString>("grouped");  // 1234567.891 as "#,##0.000"
        QTest::addColumn<QString>("ratio");    // 10000 as "0"
        QTest::addColumn<QString>("fraction"); // 219.97 as "0.00"
        QTest::newRow("C") << "C" << "100.000" << "1,234,567.891" << "10000" << "219.97";
        QTest::newRow("en_US") << "en_US" << "100.000" << "1,234,567.891" << "10000" << "219.97";
        QTest::newRow("ru_RU") << "ru_RU" << "100,000" << "1\u00A0234\u00A0567,891" << "10000" << "219,97";
        QTest::newRow("de_DE") << "de_DE" << "100,000" << "1.234.567,891" << "10000" << "219,97";
    }
    void numbersUnderRegionalSettings() {
        QFETCH(QString, locale);
        QFETCH(QString, hundred);
        QFETCH(QString, grouped);
        QFETCH(QString, ratio);
        QFETCH(QString, fraction);
        // UserLocale applies the named locale as the user's regional settings while it lives;
        // installed is false when the system lacks that locale.
        const UserLocale user(locale);
        QVERIFY2(user.installed, qPrintable(locale + QStringLiteral(" is not installed (scripts/install-deps)")));
        // FormatFloat without a locale argument formats with the user's settings applied above.
        QCOMPARE(FormatFloat(QStringLiteral("#,##0.000"), 100.0), hundred);
        QCOMPARE(FormatFloat(QStringLiteral("#,##0.000"), 1234567.891), grouped);
        QCOMPARE(FormatFloat(QStringLiteral("0"), 10000.0), ratio);
        QCOMPARE(FormatFloat(QStringLiteral("0.00"), 219.97), fraction);
        // Five with three decimals must equal the hundred column with "100" replaced by "5", so
        // the decimal character is the locale's.
        QCOMPARE(FormatFloat(QStringLiteral("0.000"), 5.0), QString(hundred).replace(QStringLiteral("100"), QStringLiteral("5")));
        // What is shown reads back as the same number.
        for (const QString& shown : {hundred, grouped, ratio, fraction}) {
            double v = 0;
            QVERIFY2(TryStrToFloat(shown, v), qPrintable(shown));
            // Each shown text parses, and TryStrToFloat and StrToFloat agree on its value to three
            // decimals.
            QCOMPARE(FormatFloat(QStringLiteral("#,##0.000"), v), FormatFloat(QStringLiteral("#,##0.000"), StrToFloat(shown)));
        }
        double v = 0;
        QVERIFY(TryStrToFloat(ratio, v));
        QCOMPARE(v, 10000.0);
        QVERIFY(TryStrToFloat(fraction, v));
        QCOMPARE(v, 219.97);
        // FloatToStr uses a comma exactly when the locale's fractions do, judged from the fraction
        // column.
        QCOMPARE(FloatToStr(0.4), QString(fraction).contains(u',') ? QStringLiteral("0,4") : QStringLiteral("0.4"));
        // 12345.25 is exactly representable in binary, so the round trip through text must return
        // it unchanged.
        QCOMPARE(StrToFloat(FloatToStr(12345.25)), 12345.25);
    }

    // Typed text: the user's decimal character, or a point where the locale does not group
    // with one; anything else is refused, never read as another number.
    void typedNumbers_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("ru comma") << "ru_RU" << "1,5" << true << 1.5;
        // The Russian locale does not group with a point, so a point is also taken as the decimal.
        QTest::newRow("ru point") << "ru_RU" << "1.5" << true << 1.5;
        // A blank between digit groups is accepted under the Russian locale.
        QTest::newRow("ru grouped with a blank") << "ru_RU" << "10 000" << true << 10000.0;
        // Two commas are refused rather than read as any number.
        QTest::newRow("ru two commas") << "ru_RU" << "1,0,000" << false << 0.0;
        QTest::newRow("ru comma and point") << "ru_RU" << "1.000,5" << false << 0.0;
        QTest::newRow("de comma") << "de_DE" << "1,5" << true << 1.5;
        QTest::newRow("de grouped") << "de_DE" << "1.500" << true << 1500.0;
        // German groups with a point, so "1.5" is refused instead of being read as 1.5 or 15.
        QTest::newRow("de point is no decimal") << "de_DE" << "1.5" << false << 0.0;
        QTest::newRow("en point") << "en_US" << "1.5" << true << 1.5;
        QTest::newRow("en comma is no decimal") << "en_US" << "1,5" << false << 0.0;
        QTest::newRow("C comma") << "C" << "1,5" << false << 0.0;
        // Surrounding blanks are allowed here, unlike the trailing blank StrToInt refuses.
        QTest::newRow("C point") << "C" << " 2.25 " << true << 2.25;
        QTest::newRow("empty") << "ru_RU" << "" << false << 0.0;
        QTest::newRow("infinity") << "ru_RU" << "inf" << false << 0.0;
        QTest::newRow("letters") << "ru_RU" << "1,5 B" << false << 0.0;
    }
    void typedNumbers() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        const UserLocale user(locale);
        QVERIFY(user.installed);
        // -1 only marks that v was set; it is compared only when parsing succeeds.
        double v = -1;
        QCOMPARE(TryStrToFloat(text, v), ok);
        if (ok) QCOMPARE(v, value);
        else QVERIFY_THROWS_EXCEPTION(EError, StrToFloat(text));
    }

    void iniFileIsCp1251WithCyrillicKeys() {
        TempConfig cfg;
        TIniFile ini(cfg.ini());
        // With no file yet, the read returns the default, 1.
        QCOMPARE(ini.ReadInteger("Соединение", "Порт", 1), 1);
        QVERIFY(!QFile::exists(cfg.ini())); // reading creates nothing
        QVERIFY(ini.WriteInteger("Соединение", "Порт", 5));
        QVERIFY(ini.WriteInteger("Соединение", "Скорость", 19200));
        QVERIFY(ini.WriteString("Скины", "SkinName", "Wood (internal)"));
        // Writing an existing key replaces its value where it stands, so Порт stays before
        // Скорость.
        QVERIFY(ini.WriteInteger("Соединение", "Порт", 7)); // replaced in place
        // Writes use CR LF line ends and one blank line between sections, and the whole file is in
        // the single-byte code page.
        const QByteArray expected = EncodeCp1251(
            "[Соединение]\r\nПорт=7\r\nСкорость=19200\r\n\r\n[Скины]\r\nSkinName=Wood (internal)\r\n");
        QCOMPARE(cfg.read(), expected);
        // Thirteen bytes: the bracket, ten Cyrillic letters at one byte each, the closing bracket
        // and the CR.
        QCOMPARE(cfg.read().left(13), QByteArray("[\xD1\xEE\xE5\xE4\xE8\xED\xE5\xED\xE8\xE5]\r"));
        // Section and key names match regardless of case, Cyrillic letters included.
        QCOMPARE(ini.ReadInteger("соединение", "ПОРТ", 1), 7);
        QCOMPARE(ini.ReadString("Скины", "SkinName", ""), QString("Wood (internal)"));
    }

    void iniFileBadContent_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("port");
        // Content that yields no usable Порт gives the default 1; every case must still accept a
        // write and read it back.
        QTest::newRow("empty") << QByteArray() << 1;
        QTest::newRow("binary") << QByteArray("\x00\xFF\x98[\x01=\n\x80", 8) << 1;
        QTest::newRow("not an integer") << EncodeCp1251("[Соединение]\nПорт=COM3\n") << 1;
        // Blanks around section names, keys and values are trimmed, and a CR before the LF is
        // ignored.
        QTest::newRow("blanks and CR") << EncodeCp1251("[ Соединение ]\r\n  Порт = 12 \r\n") << 12;
        QTest::newRow("other section") << EncodeCp1251("[Порты]\nПорт=4\n") << 1;
        // What a Linux editor saves: Cyrillic names in two bytes each.
        QTest::newRow("UTF-8") << QStringLiteral("[Скины]\nSkinName=Зима\n[Соединение]\nПорт=12\n").toUtf8() << 12;
        // A UTF-8 file that ends in a Cyrillic letter with no line end is still read as UTF-8.
        QTest::newRow("UTF-8 ending in a letter") << QStringLiteral("[Соединение]\r\nПорт=9\r\nПаритет=ё").toUtf8() << 9;
        QTest::newRow("UTF-8, mixed case") << QStringLiteral("[СОЕДИНЕНИЕ]\nпорт=5\n").toUtf8() << 5;
    }
    void iniFileBadContent() {
        QFETCH(QByteArray, content);
        QFETCH(int, port);
        TempConfig cfg;
        cfg.write(content);
        TIniFile ini(cfg.ini());
        QCOMPARE(ini.ReadInteger("Соединение", "Порт", 1), port);
        QVERIFY(ini.WriteInteger("Соединение", "Скорость", 4800));
        QCOMPARE(ini.ReadInteger("Соединение", "Скорость", 0), 4800);
    }

    void iniBurstReadsTheFileOnce() {
        TempConfig cfg;
        cfg.write(EncodeCp1251("[Соединение]\r\nПорт=3\r\n"));
        TIniFile ini(cfg.ini());
        QCOMPARE(ini.ReadInteger("Соединение", "Порт", 1), 3);
        QCOMPARE(ini.ReadInteger("Соединение", "Порт", 1), 3);
        // FileReads counts how often the file was opened for reading.
        QCOMPARE(ini.FileReads(), 2); // outside a burst, every read opens the file
        {
            // Bursts nest; while one is alive, repeated reads are served from a single reading of
            // the file.
            const TIniFile::Burst burst(ini);
            const TIniFile::Burst nested(ini);
            for (int i = 0; i < 5; ++i) QCOMPARE(ini.ReadInteger("Соединение", "Порт", 1), 3);
            // Five reads inside the burst add only one file read, from 2 to 3.
            QCOMPARE(ini.FileReads(), 3);
            // Its own write is read back without opening the file again.
            QVERIFY(ini.WriteInteger("Соединение", "Скорость", 4800));
            QCOMPARE(ini.ReadInteger("Соединение", "Скорость", 0), 4800);
            QCOMPARE(ini.ReadInteger("Соединение", "Порт", 1), 3);
            QCOMPARE(ini.FileReads(), 3);
            // Another program's change (while a message box was open, say) is seen.
            cfg.write(EncodeCp1251("[Соединение]\r\nПорт=14\r\n"));
            QCOMPARE(ini.ReadInteger("Соединение", "Порт", 1), 14);
            // Скорость reads as the default 0 because the replaced file has no such key; noticing
            // the change cost one more read, giving 4.
            QCOMPARE(ini.ReadInteger("Соединение", "Скорость", 0), 0);
            QCOMPARE(ini.FileReads(), 4);
        }
        // Outside a burst every read opens the file, so even a rewrite of equal size is seen.
        cfg.write(EncodeCp1251("[Соединение]\r\nПорт=15\r\n")); // the same size
        QCOMPARE(ini.ReadInteger("Соединение", "Порт", 1), 15);
        QCOMPARE(ini.FileReads(), 5);
    }

    void utf8FileStaysUtf8_data() {
        QTest::addColumn<bool>("mark");
        QTest::newRow("without a byte-order mark") << false;
        QTest::newRow("with a byte-order mark") << true;
    }
    void utf8FileStaysUtf8() {
        QFETCH(bool, mark);
        // The three bytes of the UTF-8 byte-order mark.
        const QByteArray bom("\xEF\xBB\xBF");
        TempConfig cfg;
        cfg.write((mark ? bom : QByteArray()) +
                  QStringLiteral("[Порты]\nCOM1=/dev/ttyUSB0\n[Соединение]\nПорт=3\n").toUtf8());
        TIniFile ini(cfg.ini());
        QCOMPARE(ini.ReadString("Порты", "COM1", {}), QString("/dev/ttyUSB0"));
        QCOMPARE(ini.ReadInteger("Соединение", "Порт", 1), 3);
        QVERIFY(ini.WriteInteger("Соединение", "Скорость", 19200));
        const QByteArray after = cfg.read();
        // The write keeps the byte-order mark exactly when the file had one, and the text after it
        // stays UTF-8.
        QCOMPARE(after.startsWith(bom), mark);
        const QString text = QString::fromUtf8(after.mid(mark ? 3 : 0));
        QVERIFY2(text.contains("[Порты]") && text.contains("Порт=3") && text.contains("Скорость=19200"),
                 qPrintable(text));
        QCOMPARE(ini.ReadInteger("Соединение", "Скорость", 0), 19200);
    }

    void bytesThatAreNoUtf8SurviveAWrite() {
        // A value whose bytes only look like UTF-8 (a surrogate, an overlong form, a lead
        // byte above F4) is kept byte for byte when another value is written.
        TempConfig cfg;
        // These ten bytes form the value of COM1; the write below goes to another section.
        const QByteArray odd = QByteArray("\xED\xA0\x80\xE0\x80\x80\xF5\x80\x80\x80", 10);
        cfg.write(QStringLiteral("[Порты]\r\nCOM1=").toUtf8() + odd + "\r\n");
        TIniFile ini(cfg.ini());
        QVERIFY(ini.WriteInteger("Соединение", "Порт", 2));
        // On failure the message shows the file's bytes in hex.
        QVERIFY2(cfg.read().contains(odd), cfg.read().toHex(' ').constData());
    }

    void failedWriteIsReported() {
        QTemporaryDir dir;
        // A plain file named "file" is made so that the ini path beneath it cannot become a
        // folder.
        QFile blocker(dir.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        TIniFile ini(dir.filePath("file/it4416/4416.ini")); // a folder that cannot be made
        QStringList reports;
        ini.setWriteFailureHandler([&](const QString& path, const QString& reason) { reports << path << reason; });
        // The failed write returns false and calls the handler once, with the file name and a
        // non-empty reason.
        QVERIFY(!ini.WriteInteger("Соединение", "Порт", 2));
        QCOMPARE(reports.size(), 2);
        QCOMPARE(reports[0], ini.fileName());
        QVERIFY(!reports[1].isEmpty());
    }

    void cp1251RoundTrip() {
        QByteArray all;
        // All 256 byte values in order.
        for (int b = 0; b < 256; ++b) all += char(b);
        // Every byte decodes to a character that encodes back to that same byte, so no two bytes
        // share a character.
        QCOMPARE(EncodeCp1251(DecodeCp1251(all)), all);
        QCOMPARE(DecodeCp1251("\xC0\xFF\xA8\xB8\xB9"), QString("АяЁё№"));
        // A character the code page cannot hold is written as '?', while the euro sign has a byte
        // of its own.
        QCOMPARE(EncodeCp1251("a€ǅ"), QByteArray("a\x88?"));
    }

    void deviceErrors_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        // Every code with a text, each at its own code.
        const std::pair<int, const char*> texts[] = {
            {0, "MB_EX_NONE"},
            {1, "Код запроса не поддерживается"},
            {2, "Адрес данных указанный в запросе недоступен"},
            {3, "Данные в запросе являются недопустимой величиной"},
            {4, "Невосстанавливаемая ошибка"},
            {5, "Обработка запроса требует много времени"},
            {6, "Подчиненный занят обработкой команды"},
            {7, "На изменяемый параметр установлена аппаратная защита"},
            {8, "Ошибка паритета"},
            {10, "MB_EX_GATEWAY_PATH_FAILED"},
            {11, "MB_EX_GATEWAY_TGT_FAILED"},
            {64, "Начало информации не кратно размерности"},
            {65, "Размер запрашиваемой информации превышает допустимую величину"},
            {66, "По запрашиваемому адресу информация отсутствует или закрыта"},
            {67, "Не указан точный размер информации"},
            {68, "недопустимый сетевой адрес"},
            {69, "Попытка установить недопустимое значение"},
            {70, "На изменяемый параметр установлена аппаратная защита"},
            {71, "Передан неверный пароль"},
        };
        // Each listed code becomes a row named by its number.
        for (const auto& [code, text] : texts) QTest::addRow("%d", code) << code << QString::fromUtf8(text);
        // Codes with no text: the gaps 9 and 12, codes past 71, and 130, which is not treated as
        // code 2.
        QTest::newRow("9") << 9 << QString();
        QTest::newRow("12") << 12 << QString();
        QTest::newRow("72") << 72 << QString();
        QTest::newRow("200") << 200 << QString();
        QTest::newRow("128+2") << 130 << QString();
    }
    void deviceErrors() {
        QFETCH(int, code);
        QFETCH(QString, text);
        // The code is passed as one byte; the optional result is empty when the code has no text.
        const auto t = DeviceErrorText(uint8_t(code));
        QCOMPARE(t.value_or(QString()), text);
        // A code has a text exactly when the expected text is non-empty, so an empty optional
        // never stands for an empty message.
        QCOMPARE(t.has_value(), !text.isEmpty());
    }

    void portLockPid_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("pid");
        QTest::newRow("ten columns (picocom, HDB UUCP)") << QByteArray("      4321\n") << qint64(4321);
        QTest::newRow("with the program and user (minicom)")
            << QByteArray("      4321 minicom root\n") << qint64(4321);
        QTest::newRow("Qt's three lines") << QByteArray("4321\nit4416\nhost\n") << qint64(4321);
        QTest::newRow("no line end") << QByteArray("4321") << qint64(4321);
        // The binary row stores 4321 in the machine's own byte order.
        qint32 binary = 4321;
        QTest::newRow("4-byte binary (old UUCP)")
            << QByteArray(reinterpret_cast<const char*>(&binary), 4) << qint64(4321);
        // 0 means no usable process number: empty content, no digits, digits running into letters,
        // zero or a negative number.
        QTest::newRow("empty") << QByteArray() << qint64(0);
        QTest::newRow("no number") << QByteArray("locked\n") << qint64(0);
        QTest::newRow("digits run into letters") << QByteArray("12ab\n") << qint64(0);
        QTest::newRow("zero") << QByteArray("         0\n") << qint64(0);
        QTest::newRow("negative") << QByteArray("     -4321\n") << qint64(0);
    }
    void portLockPid() {
        QFETCH(QByteArray, content);
        QFETCH(qint64, pid);
        QCOMPARE(PortLockPid(content), pid);
    }

    void portLockNames() {
        // A device directly under /dev is named by its last part.
        QCOMPARE(PortLockNames(QStringLiteral("/dev/ttyUSB0")), QStringList{QStringLiteral("ttyUSB0")});
        // A deeper path gives the path under /dev with '/' as '_' first, then the last part.
        QCOMPARE(PortLockNames(QStringLiteral("/dev/pts/ptmx")),
                 (QStringList{QStringLiteral("pts_ptmx"), QStringLiteral("ptmx")}));
        // A link is named as given and by the device it leads to, never by its own last part.
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("ttyUSB7"));
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), link));
        QString given = link;
        given.replace(u'/', u'_');
        // The link gives its full path with each '/' as '_', then the name of its target,
        // /dev/null; its own name, ttyUSB7, is not used.
        QCOMPARE(PortLockNames(link), (QStringList{given, QStringLiteral("null")}));
    }
};

// Creates an application object before running the slots.
QTEST_MAIN(TestPlatform)
#include "tst_platform.moc"
