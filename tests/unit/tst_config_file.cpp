// The configuration file: what it holds, that it reads back as written, and that every
// kind of fault gives no configuration and names the setting and the fault.
#include "ConfigKeys.h"
#include "device/ConfigCompare.h"
#include "device/ConfigFile.h"

#include <QtTest>

namespace {
QByteArray withSettings(const QByteArray& settings) {
    return R"({"format": "it4416-configuration", "version": 1, "settings": {)" + settings + "}}";
}
} // namespace

class TestConfigFile : public QObject {
    Q_OBJECT
private slots:
    // Fills every setting from ConfigSettings with a value its type accepts: 19200 for a rate,
    // 57.735 for a ratio, otherwise one above its minimum. It writes the file, checks the pieces
    // of text a reader looks for, then parses the file back and compares it field by field.
    void writtenFileReadsBack() {
        DeviceConfig c;
        c.deviceType = QStringLiteral("ИТ4416");
        c.programVersion = 200;
        for (const ConfigSetting& s : ConfigSettings())
            c.values[s.key] = s.type == SettingType::Rate ? 19200 : s.type == SettingType::Ratio ? 57.735 : s.min + 1;
        // The time is built with a fixed offset of 3 × 3600 s, so the "read" field comes out as
        // +03:00 whatever the machine's own time zone.
        const QByteArray json = ConfigJson(c, QDateTime(QDate(2026, 12, 13), QTime(10, 15), QTimeZone(3 * 3600)));
        // The parts a reader looks for, in UTF-8.
        QVERIFY(json.contains(R"("format": "it4416-configuration")"));
        QVERIFY(json.contains(R"("read": "2026-12-13T10:15:00+03:00")"));
        // Nested objects are matched in compact form, with their keys in alphabetical order.
        // Top-level members keep a space after the colon.
        QVERIFY(json.contains(R"("device": {"programVersion":200,"type":"ИТ4416"})"));
        // Brightness gets s.min + 1 = 1, so the list's minimum is 0, and the file carries that
        // item's text beside the value.
        QVERIFY(json.contains(R"("brightness": {"text":"средняя","value":1})"));
        QVERIFY(json.contains(R"("channel1Speed": {"unit":"бит/с","value":19200})"));
        QVERIFY(json.contains(R"("voltageSecondary": {"unit":"В","value":57.735})"));
        // On failure the returned config is empty and error holds the message; QVERIFY2 prints the
        // message when the check fails.
        const ConfigParse back = ParseConfigJson(json);
        QVERIFY2(back.config, qPrintable(back.error));
        QCOMPARE(back.config->values, c.values);
        QCOMPARE(back.config->deviceType, c.deviceType);
        QCOMPARE(back.config->programVersion, 200);
        // A configuration compared with its own read-back copy must yield an empty plan.
        QVERIFY(PlanChanges(c, *back.config, true).isEmpty());
    }

    // A file may carry only some of the settings. The parsed values hold exactly the keys present,
    // with nothing filled in for the rest.
    void partOfTheSettings() {
        const ConfigParse p = ParseConfigJson(withSettings(R"("pulseOutput": {"value": 2})"));
        QVERIFY2(p.config, qPrintable(p.error));
        QCOMPARE(p.config->values.keys(), QStringList{"pulseOutput"});
    }

    // Each row pairs a file's text with part of the error it must produce. badFiles only checks
    // that the error contains it, so a row may give the whole message or just its distinctive
    // part, such as the key in quotes and the setting's caption in parentheses.
    void badFiles_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("fault");
        QTest::newRow("not JSON") << QByteArray("brightness=1") << "не является JSON";
        // chopped(2) removes the two closing braces withSettings added, leaving the file cut off
        // after the 1.
        QTest::newRow("cut short") << withSettings(R"("brightness": {"value": 1)").chopped(2) << "не является JSON";
        QTest::newRow("array") << QByteArray("[1, 2]") << "не является объектом";
        QTest::newRow("format") << QByteArray(R"({"format": "other", "version": 1, "settings": {}})")
                                << "формат \"other\"";
        QTest::newRow("version") << QByteArray(R"({"format": "it4416-configuration", "version": 2, "settings": {}})")
                                 << "версия формата 2";
        QTest::newRow("no settings") << QByteArray(R"({"format": "it4416-configuration", "version": 1})")
                                     << "\"settings\"";
        QTest::newRow("unknown setting") << withSettings(R"("contrast": {"value": 1})") << "неизвестный параметр \"contrast\"";
        QTest::newRow("bare number") << withSettings(R"("brightness": 1)") << "\"brightness\" (Яркость): ожидается объект";
        QTest::newRow("text value") << withSettings(R"("year": {"value": "2008"})") << "\"year\" (Год выпуска): нет числового";
        // The range is inclusive, so 0 here and 248 below are the first values outside 1…247.
        QTest::newRow("address 0") << withSettings(R"("logicalAddress": {"value": 0})")
                                   << "\"logicalAddress\" (Логический номер): значение 0 вне диапазона 1…247";
        QTest::newRow("address 248") << withSettings(R"("logicalAddress": {"value": 248})") << "значение 248 вне диапазона";
        // An integer setting rejects a fractional value rather than rounding it.
        QTest::newRow("fraction") << withSettings(R"("deviceNumber": {"value": 12.5})") << "\"deviceNumber\" (Номер прибора): значение 12.5 не целое";
        QTest::newRow("speed") << withSettings(R"("channel1Speed": {"value": 115200})") << "скорости 115200 нет в списке";
        QTest::newRow("item") << withSettings(R"("pulseOutput": {"value": 5})") << "\"pulseOutput\" (Импульсный выход): значения 5 нет в списке";
        // Negative values are checked against the list like any other, so -1 is refused.
        QTest::newRow("negative item") << withSettings(R"("displayRow1": {"value": -1})") << "значения -1 нет в списке";
        // The optional text field must match the item of the given value. Value 0's item is
        // "максим." (see comparisonMarksDifferences), so "низкая" is refused.
        QTest::newRow("text differs") << withSettings(R"("brightness": {"value": 0, "text": "низкая"})")
                                      << "текст \"низкая\" не соответствует значению 0";
        // A unit, when given, must be the setting's own unit; a different unit is refused rather
        // than converted.
        QTest::newRow("unit") << withSettings(R"("voltagePrimary": {"value": 10, "unit": "кВ"})") << "единица \"кВ\"";
        // A ratio of 0 falls outside the range even though 0 is a valid number.
        QTest::newRow("ratio 0") << withSettings(R"("currentSecondary": {"value": 0})") << "\"currentSecondary\" (Ток вторичный): значение 0 вне диапазона";
        QTest::newRow("unknown field") << withSettings(R"("year": {"value": 2008, "comment": 1})") << "неизвестное поле \"comment\"";
        // A key given twice: the reader would keep the last without a word.
        QTest::newRow("setting twice") << QByteArray("{\"format\": \"it4416-configuration\", \"version\": 1,\n"
                                                     "\"settings\": {\n"
                                                     "  \"brightness\": {\"value\": 1},\n"
                                                     "  \"year\": {\"value\": 2008},\n"
                                                     "  \"brightness\": {\"value\": 2}\n}}")
                                       << "ключ \"settings.brightness\" задан дважды (строки 3 и 5)";
        // The message gives the key's dotted path and the lines of both occurrences.
        QTest::newRow("value twice") << withSettings(R"("year": {"value": 2008, "value": 2009})")
                                     << "ключ \"settings.year.value\" задан дважды (строки 1 и 1)";
        QTest::newRow("twice, once escaped") << withSettings(R"("brightness": {"value": 1}, "\u0062rightness": {"value": 2})")
                                             << "ключ \"settings.brightness\" задан дважды";
        QTest::newRow("format twice") << QByteArray(R"({"format": "it4416-configuration", "version": 1, "format": "it4416-configuration", "settings": {}})")
                                      << "ключ \"format\" задан дважды";
        // Keys the tool never writes.
        QTest::newRow("setting beside the settings")
            << QByteArray(R"({"format": "it4416-configuration", "version": 1, "brightness": {"value": 1}, "settings": {}})")
            << "неизвестный ключ \"brightness\" (допустимы \"format\", \"version\", \"read\", \"device\", \"settings\")";
        // The device object accepts only its own known fields; the extra one is reported by its
        // dotted path.
        QTest::newRow("unknown device field")
            << QByteArray(R"({"format": "it4416-configuration", "version": 1, "device": {"type": "ИТ4416", "serial": 5}, "settings": {}})")
            << "неизвестный ключ \"device.serial\"";
        // device must be an object; a bare string is refused.
        QTest::newRow("device not an object")
            << QByteArray(R"({"format": "it4416-configuration", "version": 1, "device": "ИТ4416", "settings": {}})")
            << "\"device\": ожидается объект";
        // One fault anywhere gives nothing, the good settings before it included.
        QTest::newRow("one of several") << withSettings(R"("year": {"value": 2008}, "scheme": {"value": 2})")
                                        << "\"scheme\" (Схема подключения): значения 2 нет в списке";
    }
    // Every bad text must yield no configuration at all, and an error containing the row's
    // fragment. The full error is printed if the check fails.
    void badFiles() {
        QFETCH(QByteArray, text);
        QFETCH(QString, fault);
        const ConfigParse p = ParseConfigJson(text);
        QVERIFY(!p.config);
        QVERIFY2(p.error.contains(fault), qPrintable(p.error));
    }

    // The same key in different objects is no fault, nor are braces, brackets, commas and
    // quotes inside strings.
    void keysRepeatedOnlyAcrossObjects() {
        // The "read" string holds escaped quotes, braces, brackets, commas and the word settings.
        // The device type holds an escaped quote and a brace. A duplicate-key scan that ignored
        // string contents would miscount depth or see "settings" twice. The read text is no date,
        // yet the file is accepted.
        const ConfigParse p = ParseConfigJson(
            "{\"format\": \"it4416-configuration\", \"version\": 1, \"read\": \"{\\\"settings\\\": [1, {\\\"x\\\",\","
            " \"device\": {\"type\": \"ИТ\\\"4416}\", \"programVersion\": 200},"
            " \"settings\": {\"year\": {\"value\": 2008}, \"brightness\": {\"value\": 1, \"text\": \"средняя\"}}}");
        QVERIFY2(p.config, qPrintable(p.error));
        // The escaped quote and the brace come back inside the type as plain characters.
        QCOMPARE(p.config->deviceType, QStringLiteral("ИТ\"4416}"));
        QCOMPARE(p.config->values.size(), 2);
    }

    // Rows cover the keys either side holds, in the settings table's order rather than the maps'
    // own key order. A key held by only one side is listed but not marked as differing, and so is
    // a ratio within double precision.
    void comparisonMarksDifferences() {
        DeviceConfig device, file;
        device.values = {{"brightness", 0}, {"voltagePrimary", 10000}, {"year", 2008}, {"channel2Mode", 1}};
        // A ratio read back as 13000 / 1.3 in double precision is the same ratio.
        file.values = {{"brightness", 2}, {"voltagePrimary", 9999.9999999}, {"year", 2010}, {"pulseOutput", 1}};
        const QList<ConfigRow> rows = CompareConfigs(device, file);
        QStringList differing, keys;
        for (const ConfigRow& r : rows) {
            keys << r.setting->key;
            if (r.differs) differing << r.setting->key;
        }
        QCOMPARE(keys, (QStringList{"year", "channel2Mode", "brightness", "voltagePrimary", "pulseOutput"}));
        QCOMPARE(differing, (QStringList{"year", "brightness"}));
        // The plan holds brightness only. Year is marked as differing yet is left out, and
        // pulseOutput, which the device lacks, is not planned.
        const QList<ConfigChange> plan = PlanChanges(device, file, false);
        QCOMPARE(plan.size(), 1);
        // The change text reads caption: device's item → file's item, using the list texts rather
        // than the numbers.
        QCOMPARE(ChangeText(plan[0]), QStringLiteral("Яркость: максим. → низкая"));
    }

    void channel2LineIsNotSentForTheInformationStream() {
        DeviceConfig device, file;
        device.values = {{"channel2Mode", 1}, {"channel2Speed", 9600}, {"channel2Parity", 0}};
        file.values = {{"channel2Mode", 0}, {"channel2Speed", 19200}, {"channel2Parity", 2}};
        // The file switches mode to 0, so only the mode is planned; the differing speed and parity
        // are skipped.
        QCOMPARE(keysOf(PlanChanges(device, file, false)), QStringList{"channel2Mode"});
        // In Modbus mode the line of channel 2 is written.
        file.values["channel2Mode"] = 1;
        // With both modes at 1, the mode no longer differs and drops out, while the two line
        // settings are planned.
        QCOMPARE(keysOf(PlanChanges(device, file, false)), (QStringList{"channel2Speed", "channel2Parity"}));
        // Settings the device lacks are named.
        device.values.remove("channel2Parity");
        // Settings the file holds but the device lacks are named by caption.
        QCOMPARE(MissingOnDevice(device, file), QStringList{"Паритет (Rs485_2)"});
    }

    // pulseOutput (before only) and logicalAddress (after only) are left out. deviceNumber is
    // equal, and voltagePrimary matches within precision, so only channel1Speed and brightness
    // remain, in table order.
    void changesSinceAnEarlierReading() {
        // What a commissioning changed: every setting both readings hold with other values, in
        // the table's order, identity included; a ratio within the float's precision is kept.
        DeviceConfig before, after;
        before.deviceType = after.deviceType = QStringLiteral("ИТ4416");
        before.values = {{"deviceNumber", 1234}, {"brightness", 0}, {"voltagePrimary", 10000}, {"channel1Speed", 9600},
                         {"pulseOutput", 0}};
        after.values = {{"deviceNumber", 1234}, {"brightness", 2}, {"voltagePrimary", 9999.9999999},
                        {"channel1Speed", 19200}, {"logicalAddress", 3}};
        const QList<ConfigChange> changes = ChangesBetween(before, after);
        QCOMPARE(keysOf(changes), (QStringList{"channel1Speed", "brightness"}));
        // from holds the first reading's value and to holds the second's.
        QCOMPARE(changes[0].from, 9600.0);
        QCOMPARE(changes[0].to, 19200.0);
        QVERIFY(ChangesBetween(after, after).isEmpty());

        // A device is known by its type and number, not by its address.
        QCOMPARE(DeviceIdentity(before), DeviceIdentity(after));
        // The logical address differs, but identity still matches until the number or the type
        // changes.
        after.values["deviceNumber"] = 4321;
        QVERIFY(DeviceIdentity(before) != DeviceIdentity(after));
        after.deviceType = QStringLiteral("ИТ4410");
        after.values["deviceNumber"] = 1234;
        QVERIFY(DeviceIdentity(before) != DeviceIdentity(after));
    }

    // SettingValueText appends the unit after a space, and SettingBareValueText omits it. A
    // setting without a unit gives the same text both ways. A list setting gives its item's text
    // either way, and SettingIsNumber is false for it.
    void valueWithoutItsUnit() {
        const ConfigSetting& speed = *FindSetting(QStringLiteral("channel1Speed"));
        const ConfigSetting& brightness = *FindSetting(QStringLiteral("brightness"));
        const ConfigSetting& number = *FindSetting(QStringLiteral("deviceNumber"));
        QCOMPARE(SettingValueText(speed, 19200), QStringLiteral("19200 бит/с"));
        QCOMPARE(SettingBareValueText(speed, 19200), QStringLiteral("19200"));
        QCOMPARE(SettingValueText(number, 1234), QStringLiteral("1234"));
        QCOMPARE(SettingBareValueText(brightness, 2), SettingValueText(brightness, 2));
        QVERIFY(SettingIsNumber(speed) && SettingIsNumber(number) && !SettingIsNumber(brightness));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestConfigFile)
#include "tst_config_file.moc"
