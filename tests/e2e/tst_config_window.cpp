// "Конфигурация" in the real window against the simulator: read, save, open, compare,
// write (asked first, identity kept, the line followed), files with faults, the refusal
// while the line is in use, and the commissioning protocol, in the window and from the
// command line without it.
#include "SimFixture.h"
#include "device/ConfigFile.h"
#include "device/Registers.h"
#include "pages/LineTarget.h"
#include "pages/config/ConfigWindow.h"
#include "platform/Settings.h"
#include "platform/TComPort.h"

#include <QCheckBox>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>

namespace {
// The rows of the table: caption, device, file, mark.
QList<QStringList> tableRows(ConfigWindow* w) {
    auto* t = Find<QTableWidget>(*w, "TableConfig");
    QList<QStringList> rows;
    for (int r = 0; r < t->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < t->columnCount(); ++c) cells << t->item(r, c)->text();
        rows << cells;
    }
    return rows;
}
QStringList marked(ConfigWindow* w) {
    QStringList captions;
    for (const QStringList& r : tableRows(w))
        if (r[3].startsWith(QStringLiteral("≠"))) captions << r[0];
    return captions;
}
QString state(ConfigWindow* w) { return Find<QLabel>(*w, "LabelConfigState")->text(); }

// The text of a PDF, by poppler's pdftotext.
QString pdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(20000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}
// What the protocol must hold, whoever wrote it.
void checkProtocol(const QString& text) {
    QVERIFY2(!text.isEmpty(), "pdftotext gave nothing");
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    for (const QString& part : {QStringLiteral("Протокол настройки преобразователя ИТ4416"), today,
                                QStringLiteral("it4416 " IT4416_VERSION),
                                QStringLiteral("Подстанция 7"), QStringLiteral("Иванов И. И."),
                                QStringLiteral("Номер прибора"), QStringLiteral("Скорость"), QStringLiteral("9600 бит/с"),
                                QStringLiteral("1234"), QStringLiteral("2008"), QStringLiteral("Мощность активная Pa"),
                                QStringLiteral("Конфигурация"), QStringLiteral("Напряжение первичное"),
                                QStringLiteral("Импульсный выход"), QStringLiteral("Наладку выполнил"),
                                QStringLiteral("Представитель заказчика")})
        QVERIFY2(text.contains(part), qPrintable(part));
    // The 29 values with their units: the names, and the frequency's value.
    for (int n = 0; n < kMeasuredValueCount; ++n) QVERIFY2(text.contains(MeasuredValueName(n)), qPrintable(MeasuredValueName(n)));
    QVERIFY(text.contains(QRegularExpression(QStringLiteral(R"(F, Гц\s+50[.,]000)"))));
}
} // namespace

class TestConfigWindow : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    ConfigWindow* openWindow(SimFixture& f) {
        Find<QPushButton>(*f.w, "BtnConfig")->click();
        auto* w = Find<ConfigWindow>(*f.w, "ConfigWindow");
        [&] { QVERIFY(w->isVisible()); }();
        return w;
    }
    static void waitIdle(ConfigWindow* w) { QTRY_VERIFY_WITH_TIMEOUT(!w->busy(), 20000); }

private slots:
    void cleanup() {
        SetQuestionAnswerer({});
        SetOpenFileChooser({});
    }

    void readSaveChangeCompareWriteBack() {
        SimFixture f;
        ConfigWindow* w = openWindow(f);
        QVERIFY(!Find<QPushButton>(*w, "BtnConfigCompare")->isEnabled());
        Find<QPushButton>(*w, "BtnConfigRead")->click();
        waitIdle(w);
        QCOMPARE(state(w), QStringLiteral("Конфигурация прочитана из прибора"));
        QVERIFY(tableRows(w).contains(QStringList({"Яркость", "максим.", "—", ""})));
        const QString path = dir.filePath("a.json");
        {
            SaveTo save(path);
            Find<QPushButton>(*w, "BtnConfigSave")->click();
        }
        QVERIFY(ParseConfigJson([&] { QFile in(path); in.open(QIODevice::ReadOnly); return in.readAll(); }()).config);

        // The device is changed; the file opened and compared.
        f.sim.device().setWord(reg::Brightness, 2);
        f.sim.device().setWord(reg::DisplayRows + 4, 25);
        f.sim.device().setWord(reg::DeviceNumber, 4321); // identity: shown, not written
        SetOpenFileChooser([path] { return path; });
        Find<QPushButton>(*w, "BtnConfigOpen")->click();
        QCOMPARE(Find<QLabel>(*w, "LabelConfigFile")->text(), QStringLiteral("Файл: ") + path);
        Find<QPushButton>(*w, "BtnConfigCompare")->click();
        waitIdle(w);
        QCOMPARE(marked(w), (QStringList{"Номер прибора", "Яркость", "Строка 3"}));
        QVERIFY(tableRows(w).contains(QStringList({"Номер прибора", "4321", "1234", "≠ не записывается"})));
        Find<QCheckBox>(*w, "CheckConfigIdentity")->setChecked(true);
        QVERIFY(tableRows(w).contains(QStringList({"Номер прибора", "4321", "1234", "≠"})));
        Find<QCheckBox>(*w, "CheckConfigIdentity")->setChecked(false);
        QCOMPARE(state(w), QStringLiteral("Отличий, которые будут записаны: 2"));
        QVERIFY(tableRows(w).contains(QStringList({"Строка 3", "Частота  F", "Мощность активная  Pa", "≠"})));

        // Writing asks first with the changes; No sends nothing.
        QSignalSpy requests(&f.sim, &sim::Simulator::requestReceived);
        SetQuestionAnswerer([](const QString&) { return false; });
        Find<QPushButton>(*w, "BtnConfigWrite")->click();
        waitIdle(w);
        QCOMPARE(f.log.texts.last(), QStringLiteral("Будут записаны в прибор:\rЯркость: низкая → максим.\r"
                                                     "Строка 3: Частота  F → Мощность активная  Pa\rЗаписать?"));
        for (const auto& r : requests) QCOMPARE(uint8_t(r.at(0).toByteArray()[1]), uint8_t(3));
        QCOMPARE(state(w), QStringLiteral("Запись отменена"));

        SetQuestionAnswerer([](const QString&) { return true; });
        Find<QPushButton>(*w, "BtnConfigWrite")->click();
        waitIdle(w);
        QCOMPARE(state(w), QStringLiteral("Записано и проверено: 2"));
        QCOMPARE(f.sim.device().word(reg::Brightness), 0);
        QCOMPARE(f.sim.device().word(reg::DisplayRows + 4), 9);
        QCOMPARE(f.sim.device().word(reg::DeviceNumber), 4321);
        Find<QPushButton>(*w, "BtnConfigCompare")->click();
        waitIdle(w);
        QCOMPARE(marked(w), QStringList{"Номер прибора"});
        QCOMPARE(state(w), QStringLiteral("Прибор настроен по файлу: записывать нечего"));
    }

    void lineSettingsLastAndTheWindowFollows() {
        SimFixture f;
        ConfigWindow* w = openWindow(f);
        DeviceConfig target;
        target.values = {{"logicalAddress", 3}, {"channel1Speed", 19200}, {"pulseOutput", 1}};
        const QString path = dir.filePath("line.json");
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(ConfigJson(target));
        out.close();
        QVERIFY(w->OpenFile(path));
        Find<QCheckBox>(*w, "CheckConfigIdentity")->setChecked(true);
        SetQuestionAnswerer([](const QString&) { return true; });
        QVERIFY(w->WriteToDevice());
        waitIdle(w);
        QCOMPARE(state(w), QStringLiteral("Записано и проверено: 3"));
        QCOMPARE(f.sim.device().address(), 3);
        QCOMPARE(f.conn->Edit1->text(), QStringLiteral("3"));
        QCOMPARE(Find<QComboBox>(*f.w, "ComboBoxBaud1")->currentText(), QStringLiteral("19200"));
        QCOMPARE(f.m->Port().baud(), 19200);
        QCOMPARE(f.w->Ini().ReadInteger(settings::kConnection, settings::kSpeed, 0), 19200);
    }

    void faultyFileAndBusyLineSendNothing() {
        SimFixture f;
        ConfigWindow* w = openWindow(f);
        const QString path = dir.filePath("bad.json");
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(R"({"format": "it4416-configuration", "version": 1, "settings": {"channel1Speed": {"value": 57600}}})");
        out.close();
        QSignalSpy requests(&f.sim, &sim::Simulator::requestReceived);
        QVERIFY(!w->OpenFile(path));
        QVERIFY(f.log.texts.last().contains("\"channel1Speed\" (Скорость (Rs485_1)): скорости 57600 нет в списке"));
        QVERIFY(!Find<QPushButton>(*w, "BtnConfigWrite")->isEnabled());
        QVERIFY(!w->WriteToDevice());
        QCOMPARE(requests.size(), 0);
        // No address to send to: refused, the window not left busy.
        f.w->Target().SetDeviceAddressText(QString());
        QVERIFY(!w->ReadFromDevice());
        QCOMPARE(f.log.texts.last(), QStringLiteral("Логический номер прибора не задан"));
        QVERIFY(!w->busy());
        f.w->Target().SetDeviceAddressText(QStringLiteral("1"));

        // The auto poll has the line: the window refuses.
        Find<QLineEdit>(*f.poll, "EditAuto")->setText("200");
        Find<QCheckBox>(*f.poll, "CheckBoxAuto")->setChecked(true);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_VERIFY(!f.field(0).isEmpty());
        QVERIFY(!w->ReadFromDevice());
        QCOMPARE(f.log.texts.last(),
                 QStringLiteral("Обмен с прибором сейчас невозможен: включен автоопрос. \rОстановите обмен и повторите."));
        QVERIFY(!w->busy());
    }

    void protocolInTheWindowAndFromTheCommandLine() {
        SimFixture f;
        ConfigWindow* w = openWindow(f);
        Find<QLineEdit>(*w, "EditReportObject")->setText(QStringLiteral("Подстанция 7"));
        emit Find<QLineEdit>(*w, "EditReportObject")->editingFinished();
        Find<QLineEdit>(*w, "EditReportEngineer")->setText(QStringLiteral("Иванов И. И."));
        emit Find<QLineEdit>(*w, "EditReportEngineer")->editingFinished();
        const QString path = dir.filePath("protocol.pdf");
        {
            SaveTo save(path);
            Find<QPushButton>(*w, "BtnConfigReport")->click();
            waitIdle(w);
        }
        QCOMPARE(f.log.texts.last(), QStringLiteral("Протокол сохранен"));
        checkProtocol(pdfText(path));
        QVERIFY(!QTest::currentTestFailed());

        // The same without the window, for scripts: the object and engineer remembered.
        const QString iniPath = f.cfg.ini();
        f.w.reset(); // the port is the program's now
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        p.setProcessEnvironment(env);
        const QString cliPath = dir.filePath("cli.pdf");
        p.start(QStringLiteral(IT4416_PROGRAM), {"--settings", iniPath, "--report", cliPath});
        QVERIFY(p.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(p.state() == QProcess::NotRunning, 30000);
        QCOMPARE(p.exitCode(), 0);
        checkProtocol(pdfText(cliPath));
        QVERIFY(!QTest::currentTestFailed());

        // A device that does not answer: a message and status 1, no file.
        f.sim.setAnswering(false);
        const QString none = dir.filePath("none.pdf");
        p.start(QStringLiteral(IT4416_PROGRAM), {"--settings", iniPath, "--report", none});
        QTRY_VERIFY_WITH_TIMEOUT(p.state() == QProcess::NotRunning, 30000);
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains("Конфигурация не прочитана: Нет ответа от устройства !"));
        QVERIFY(!QFile::exists(none));
    }
};

QTEST_MAIN(TestConfigWindow)
#include "tst_config_window.moc"
