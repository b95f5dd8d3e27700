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
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>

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

// The text of a PDF, by poppler's pdftotext, laid out as on the page; pages end with '\f'.
QString pdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(20000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}
QStringList pdfPages(const QString& path) {
    QStringList pages = pdfText(path).split(u'\f');
    while (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}
// The words of a PDF with their boxes in points (pdftotext -bbox).
struct PdfWord {
    QString text;
    double xMax, height;
};
QList<PdfWord> pdfWords(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    if (!p.waitForFinished(20000) || p.exitCode() != 0) return {};
    static const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="[\d.]+" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<PdfWord> words;
    for (const QRegularExpressionMatch& m : word.globalMatch(QString::fromUtf8(p.readAllStandardOutput())))
        words << PdfWord{m.captured(4), m.captured(2).toDouble(), m.captured(3).toDouble() - m.captured(1).toDouble()};
    return words;
}
// A measured value as the protocol prints it: grouped thousands, three or four decimals.
const QString kNumber = QStringLiteral(R"(-?\d{1,3}(?:[ \x{00A0}\x{202F},]\d{3})*[.,]\d{3,4})");
// The line of measured value n: its quantity, symbol, number and unit in one row.
QRegularExpression valueLine(int n) {
    const QString unit = MeasuredValueUnit(n).isEmpty() ? QString() : QStringLiteral(R"(\s+)") + MeasuredValueUnit(n);
    return QRegularExpression(QStringLiteral(R"(^\s*%1\s+%2\s+(%3)%4\s*$)")
                                  .arg(QRegularExpression::escape(MeasuredValueQuantity(n)),
                                       QRegularExpression::escape(MeasuredValueSymbol(n)), kNumber, unit),
                              QRegularExpression::MultilineOption);
}
int count(const QString& text, const QRegularExpression& re) {
    int n = 0;
    for (QRegularExpressionMatchIterator i = re.globalMatch(text); i.hasNext(); i.next()) ++n;
    return n;
}
int count(const QString& text, const QString& part) { return int(text.count(part)); }

// Every page that holds rows of a table holds its header row above them.
void checkHeaderRepeated(const QStringList& pages, const QRegularExpression& header,
                         const QList<QRegularExpression>& rows) {
    int pagesWithRows = 0;
    for (int n = 0; n < pages.size(); ++n) {
        qsizetype first = -1;
        for (const QRegularExpression& row : rows) {
            const qsizetype at = pages[n].indexOf(row);
            if (at >= 0 && (first < 0 || at < first)) first = at;
        }
        if (first < 0) continue;
        ++pagesWithRows;
        const qsizetype head = pages[n].indexOf(header);
        QVERIFY2(head >= 0 && head < first, qPrintable(QStringLiteral("page %1: rows without the header %2")
                                                           .arg(n + 1)
                                                           .arg(header.pattern())));
    }
    QVERIFY(pagesWithRows > 0);
}

// What the protocol must hold and how it is laid out, whoever wrote it: the head, the
// identity once, the line at `speed`, the configuration, the 29 values each in one row with
// its unit, the numbers on their decimal character, a footer with the device, the date and
// "стр. N из M" on every page, header rows again on every page, the signatures with the
// last rows.
void checkProtocol(const QString& path, const QString& speed = QStringLiteral("9600")) {
    const QStringList pages = pdfPages(path);
    const QString text = pages.join(u'\f');
    QVERIFY2(!text.isEmpty(), "pdftotext gave nothing");
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    for (const QString& part : {QStringLiteral("Протокол настройки преобразователя ИТ4416"), today,
                                QStringLiteral("it4416 " IT4416_VERSION),
                                QStringLiteral("Подстанция 7"), QStringLiteral("Иванов И. И."),
                                QStringLiteral("Конфигурация"), QStringLiteral("Напряжение первичное"),
                                QStringLiteral("Мощность активная Pa"),
                                QStringLiteral("Импульсный выход"), QStringLiteral("Наладку выполнил"),
                                QStringLiteral("Представитель заказчика")})
        QVERIFY2(text.contains(part), qPrintable(part));
    QVERIFY(text.contains(QRegularExpression(QStringLiteral(R"(Скорость\s+%1 бит/с\n)").arg(speed))));
    // The identity once: in "Прибор и линия", not again among the configuration.
    for (const auto& [caption, value] : {std::pair{"Номер прибора", "1234"}, {"Год выпуска", "2008"},
                                         {"Логический номер", "1"}, {"Тип прибора", "ИТ4416"}}) {
        QCOMPARE(count(text, QString::fromUtf8(caption)), 1);
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral(R"(\n%1\s+%2\n)").arg(caption, value))), caption);
    }

    // The 29 values, each in one row with its unit; the frequency's value.
    QList<QRegularExpression> rows;
    for (int n = 0; n < kMeasuredValueCount; ++n) {
        rows << valueLine(n);
        QVERIFY2(count(text, rows.last()) == 1, qPrintable(rows.last().pattern()));
    }
    QVERIFY(text.contains(QRegularExpression(QStringLiteral(R"(Частота\s+F\s+50[.,]000\s+Гц)"))));
    // Right-aligned on the decimal character: in the laid-out text, the same column on a
    // page (one apart where the text's columns round), and in the PDF at the same point.
    const QString point = QLocale().decimalPoint();
    for (const QString& page : pages) {
        QList<qsizetype> columns;
        for (const QString& line : page.split(u'\n'))
            for (int n = 0; n < kMeasuredValueCount; ++n)
                if (const QRegularExpressionMatch m = rows[n].match(line); m.hasMatch())
                    columns << m.capturedStart(1) + m.captured(1).lastIndexOf(point);
        if (columns.isEmpty()) continue;
        const auto [low, high] = std::minmax_element(columns.begin(), columns.end());
        QVERIFY2(*high - *low <= 1, qPrintable(page));
    }
    // Three decimals end at one point; four, one digit further right.
    QList<double> ends3, ends4;
    double height = 0;
    for (const PdfWord& w : pdfWords(path)) {
        static const QRegularExpression value(QStringLiteral(R"(^\d+[.,](\d{3,4})$)"));
        if (const QRegularExpressionMatch m = value.match(w.text); m.hasMatch()) {
            (m.captured(1).size() == 3 ? ends3 : ends4) << w.xMax;
            height = w.height;
        }
    }
    QVERIFY(ends3.size() >= 15 && ends4.size() >= 4);
    for (double x : ends3) QVERIFY2(qAbs(x - ends3[0]) < 0.05, qPrintable(QString::number(x - ends3[0])));
    for (double x : ends4) QVERIFY2(qAbs(x - ends4[0]) < 0.05, qPrintable(QString::number(x - ends4[0])));
    QVERIFY(ends4[0] - ends3[0] > 0.3 * height && ends4[0] - ends3[0] < 0.9 * height);

    // More than one page, each with its footer; header rows on every page of a table.
    QVERIFY(pages.size() >= 2);
    for (int n = 0; n < pages.size(); ++n) {
        const QRegularExpression footer(QStringLiteral(R"(Протокол настройки ИТ4416 № 1234 от %1\s+стр\. %2 из %3\s*$)")
                                            .arg(QRegularExpression::escape(today))
                                            .arg(n + 1)
                                            .arg(pages.size()));
        QVERIFY2(pages[n].contains(footer), qPrintable(pages[n]));
    }
    checkHeaderRepeated(pages, QRegularExpression(QStringLiteral(R"(Величина\s+Обозначение\s+Значение\s+Единица)")),
                        rows);
    QList<QRegularExpression> settingRows;
    for (const ConfigSetting& s : ConfigSettings())
        if (!s.identity)
            settingRows << QRegularExpression(QStringLiteral(R"(^%1\s{2,}\S)").arg(QRegularExpression::escape(
                                                  QString::fromUtf8(s.caption).simplified())),
                                              QRegularExpression::MultilineOption);
    checkHeaderRepeated(pages, QRegularExpression(QStringLiteral(R"(Параметр\s+Значение\s+Единица)")), settingRows);
    // The signatures stand on the page of the last values.
    for (const QString& page : pages)
        if (page.contains(QStringLiteral("Наладку выполнил")))
            QVERIFY(page.contains(rows.last()) && page.contains(QStringLiteral("Представитель заказчика")));
}

// The lines of "Изменено при наладке", or nothing when the protocol has no such section.
QStringList changedLines(const QString& path) {
    const QString text = pdfPages(path).join(u'\n');
    const qsizetype from = text.indexOf(QStringLiteral("Изменено при наладке"));
    if (from < 0) return {};
    const qsizetype to = text.indexOf(QRegularExpression(QStringLiteral(R"(\nКонфигурация\n)")), from);
    QStringList lines = text.mid(from, to - from).split(u'\n', Qt::SkipEmptyParts);
    for (QString& line : lines) line = line.simplified();
    return lines;
}

// Runs it4416 as a script would, without a display (a protocol needs none; other runs get
// the offscreen platform), while the event loop (and so the simulator) runs; its exit
// status and standard error.
struct ProgramRun {
    int status = -1;
    QString errors;
};
ProgramRun runProgram(const QStringList& arguments) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    if (arguments.contains(QStringLiteral("--report"))) env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    else env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(IT4416_PROGRAM), arguments);
    if (!p.waitForStarted() || !QTest::qWaitFor([&p] { return p.state() == QProcess::NotRunning; }, 30000)) return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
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

        // The protocol after the write lists what it changed, old and new, before the rest of
        // the configuration.
        const QString protocol = dir.filePath("after-write.pdf");
        QVERIFY(w->WriteReport(protocol, [](const QString& failure) { QCOMPARE(failure, QString()); }));
        waitIdle(w);
        QCOMPARE(changedLines(protocol), (QStringList{"Изменено при наладке", "Параметр Было Стало Единица",
                                                      "Яркость низкая максим.",
                                                      "Строка 3 Частота F Мощность активная Pa"}));
        // Another device at the same address: its protocol lists nothing as changed.
        f.sim.device().setWord(reg::DeviceNumber, 5555);
        QVERIFY(w->WriteReport(protocol, [](const QString& failure) { QCOMPARE(failure, QString()); }));
        waitIdle(w);
        QCOMPARE(changedLines(protocol), QStringList());
        QVERIFY(pdfText(protocol).contains(QStringLiteral("ИТ4416 № 5555")));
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
        QCOMPARE(f.conn->pollAddressEdit->text(), QStringLiteral("3"));
        QCOMPARE(Find<QComboBox>(*f.w, "ComboBoxBaud1")->currentText(), QStringLiteral("19200"));
        QCOMPARE(f.m->Port().baud(), 19200);
        QCOMPARE(f.w->Ini().ReadInteger(settings::kConnection, settings::kSpeed, 0), 19200);

        // The protocol, made at the device's new address and speed, names the changes; the
        // numbers with their unit in its own column.
        const QString protocol = dir.filePath("line.pdf");
        QVERIFY(w->WriteReport(protocol, [](const QString& failure) { QCOMPARE(failure, QString()); }));
        waitIdle(w);
        const QStringList changed = changedLines(protocol);
        QCOMPARE(changed.mid(0, 2), (QStringList{"Изменено при наладке", "Параметр Было Стало Единица"}));
        QCOMPARE(changed.mid(2, 2), (QStringList{"Логический номер 1 3", "Скорость (Rs485_1) 9600 19200 бит/с"}));
        QVERIFY(changed.value(4).startsWith(QStringLiteral("Импульсный выход ")));
        QCOMPARE(changed.size(), 5);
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
        checkProtocol(path);
        QVERIFY(!QTest::currentTestFailed());
        // No write in this window: nothing to list as changed.
        QCOMPARE(changedLines(path), QStringList());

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
        checkProtocol(cliPath);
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

    void protocolLineAndNamesOnTheCommandLine() {
        // The settings file names another port, speed and object; the device answers only at
        // 19200 baud. The options give the rest, and the file stays as it was.
        SimFixture f;
        f.w.reset();
        f.sim.setRequiredSpeed(19200);
        TempConfig cfg;
        cfg.write(EncodeCp1251(QStringLiteral("[Соединение]\r\nПорт=2\r\nСкорость=9600\r\nПаритет=2\r\n"
                                              "ОжиданиеОтвета=500\r\n[Порты]\r\nCOM4=%1\r\n"
                                              "[Протокол]\r\nОбъект=Старый объект\r\nИнженер=Петров\r\n")
                                  .arg(f.sim.devicePath())));
        const QByteArray before = cfg.read();
        const QString path = dir.filePath("options.pdf");
        const QStringList names = {"--object", "Подстанция 7", "--engineer", "Иванов И. И."};
        ProgramRun run = runProgram(QStringList{"--settings", cfg.ini(), "--report", path, "--port", f.sim.devicePath(),
                                                "--speed", "19200", "--parity", "none"} + names);
        QCOMPARE(run.status, 0);
        checkProtocol(path, QStringLiteral("19200"));
        QVERIFY(!QTest::currentTestFailed());
        const QString text = pdfText(path);
        QVERIFY(text.contains(QRegularExpression(QStringLiteral(R"(Порт\s+%1\n)").arg(QRegularExpression::escape(f.sim.devicePath())))));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral(R"(Паритет\s+отключен\n)"))));
        QVERIFY(!text.contains(QStringLiteral("Старый объект")) && !text.contains(QStringLiteral("Петров")));
        QCOMPARE(cfg.read(), before);

        // A port by its number goes through the file's map; without --speed the file's speed
        // is used, at which this device does not answer.
        QFile::remove(path);
        run = runProgram(QStringList{"--settings", cfg.ini(), "--report", path, "--port", "COM4", "--speed", "19200",
                                     "--parity", "none"} + names);
        QCOMPARE(run.status, 0);
        QVERIFY(QFile::exists(path));
        QFile::remove(path);
        run = runProgram(QStringList{"--settings", cfg.ini(), "--report", path, "--port", "COM4", "--parity", "none"});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.errors.contains(QStringLiteral("Нет ответа от устройства")), qPrintable(run.errors));
        QVERIFY(!QFile::exists(path));
        QCOMPARE(cfg.read(), before);
    }

    void protocolOptionsRefused_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("speed not in the list") << QStringList{"--speed", "14400"} << "no speed '14400'";
        QTest::newRow("parity") << QStringList{"--parity", "mark"} << "no parity 'mark'";
        QTest::newRow("port number 17") << QStringList{"--port", "COM17"} << "port number must be 1 to 16";
        QTest::newRow("gateway without port") << QStringList{"--port", "tcp://host"} << "no gateway 'tcp://host'";
        QTest::newRow("empty port") << QStringList{"--port", ""} << "no port given";
        QTest::newRow("address") << QStringList{"--address", "248"} << "no address '248'";
    }
    void protocolOptionsRefused() {
        // Refused before the line is touched: status 2, the reason, no file; each option
        // without --report is refused as well.
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        TempConfig cfg;
        cfg.write(QByteArray());
        const QString path = dir.filePath("refused.pdf");
        ProgramRun run = runProgram(QStringList{"--settings", cfg.ini(), "--report", path} + arguments);
        QCOMPARE(run.status, 2);
        QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
        QVERIFY(!QFile::exists(path));
        run = runProgram(QStringList{"--settings", cfg.ini()} + arguments);
        QCOMPARE(run.status, 2);
        QVERIFY2(run.errors.contains(QStringLiteral("it4416: %1 is for --report").arg(arguments[0])), qPrintable(run.errors));
    }

    void helpNamesTheProtocolOptions() {
        QProcess p;
        p.start(QStringLiteral(IT4416_PROGRAM), {"--help"});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 0);
        const QString help = QString::fromUtf8(p.readAllStandardOutput());
        for (const char* option : {"--report <file>", "--address <n>", "--port <port>", "--speed <baud>",
                                   "--parity <parity>", "--object <text>", "--engineer <name>"})
            QVERIFY2(help.contains(QString::fromLatin1(option)), option);
    }
};

QTEST_MAIN(TestConfigWindow)
#include "tst_config_window.moc"
