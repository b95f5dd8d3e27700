// The protocol of a line against the simulator standing for three transducers, one of them
// silent: from "Протокол линии…" of the line overview as one document and as a PDF per
// device in a folder, refused while the overview polls; and from the command line with a
// list of addresses, with the devices that gave nothing named and the lists that are none
// refused before the line is used.
#include "SimFixture.h"
#include "device/ConfigFile.h"
#include "device/Registers.h"
#include "pages/LineTarget.h"
#include "pages/config/ConfigWindow.h"
#include "pages/line/LineReportButton.h"
#include "pages/line/LineReportRun.h"
#include "pages/line/LineWindow.h"

#include <QCheckBox>
#include <QDir>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>

namespace {
// The text lines of a PDF as its words stand (pdftotext -bbox): the words of one line are
// those with the same top on a page, left to right. A table's row is one line: every cell's
// first line starts at the row's top.
QStringList pdfLines(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    if (!p.waitForFinished(20000) || p.exitCode() != 0) return {};
    static const QRegularExpression word(
        QStringLiteral(R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re"));
    struct Word {
        int page;
        double top, left;
        QString text;
    };
    QList<Word> words;
    int page = 0;
    for (const QRegularExpressionMatch& m : word.globalMatch(QString::fromUtf8(p.readAllStandardOutput()))) {
        if (m.captured(0).startsWith(QStringLiteral("<page"))) ++page;
        else words << Word{page, m.captured(2).toDouble(), m.captured(1).toDouble(), m.captured(3)};
    }
    std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
        if (a.page != b.page) return a.page < b.page;
        if (qAbs(a.top - b.top) > 0.5) return a.top < b.top;
        return a.left < b.left;
    });
    QStringList lines;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const bool sameLine = i > 0 && words[i].page == words[i - 1].page && qAbs(words[i].top - words[i - 1].top) <= 0.5;
        if (sameLine) lines.last() += u' ' + words[i].text;
        else lines << words[i].text;
    }
    return lines;
}
// A number as the protocol prints it in the user's format, read back; NaN when it is none.
double numberOf(const QString& text) {
    bool ok = false;
    const double v = QLocale().toDouble(text, &ok);
    return ok ? v : qQNaN();
}
// The row of the device at `address` in the line's table, or an empty text.
QString deviceRow(const QStringList& lines, int address) {
    const QRegularExpression row(QStringLiteral(R"(^%1 (\d+ \d{4} |— — ))").arg(address));
    for (const QString& line : lines)
        if (row.match(line).hasMatch()) return line;
    return {};
}
// Checks the row of an answering device: its number, year, scheme, ratios, display rows, then
// Ua, Ia and F near `volts`, `amps` and 50 Hz, no write, and "ответ".
void checkAnsweringRow(const QString& row, int number, double volts, double amps) {
    static const QRegularExpression shape(QStringLiteral(
        R"(^\d+ (\d+) 2008 четырехпроводная U: \S+/\S+ В Ua / Ia / Pa (\S+) (\S+) (\S+) — ответ$)"));
    const QRegularExpressionMatch m = shape.match(row);
    QVERIFY2(m.hasMatch(), qPrintable(row));
    QCOMPARE(m.captured(1).toInt(), number);
    QVERIFY2(qAbs(numberOf(m.captured(2)) - volts) < 1.0, qPrintable(row));
    QVERIFY2(qAbs(numberOf(m.captured(3)) - amps) < 0.1, qPrintable(row));
    QVERIFY2(qAbs(numberOf(m.captured(4)) - 50.0) < 0.1, qPrintable(row));
    // The decimal character is the user's.
    QVERIFY2(m.captured(2).contains(QLocale().decimalPoint()), qPrintable(row));
}
// Checks the head and the footer of every page of the line's document.
void checkLineDocument(const QStringList& lines, const QString& addresses) {
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    QVERIFY(lines.contains(QStringLiteral("Протокол настройки линии преобразователей ИТ4416")));
    QVERIFY(lines.contains(QStringLiteral("Адреса приборов ") + addresses));
    const QRegularExpression footer(
        QStringLiteral(R"(^Протокол настройки линии \S+ \(адреса %1\) от %2 стр\. (\d+) из (\d+)$)")
            .arg(QRegularExpression::escape(addresses), QRegularExpression::escape(today)));
    int pages = 0;
    for (const QString& line : lines)
        if (const QRegularExpressionMatch m = footer.match(line); m.hasMatch()) {
            ++pages;
            QCOMPARE(m.captured(1).toInt(), pages);
        }
    QVERIFY(pages >= 1);
}

struct ProgramRun {
    int status = -1;
    QString errors;
};
// it4416 without a display, as a script runs it, while the event loop (and so the
// simulator) runs.
ProgramRun runProgram(const QStringList& arguments) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(IT4416_PROGRAM), arguments);
    if (!p.waitForStarted() || !QTest::qWaitFor([&p] { return p.state() == QProcess::NotRunning; }, 60000)) return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}

// Three transducers at 1 to 3, the second silent, held still: 221, 222 and 223 V.
struct LineFixture : SimFixture {
    LineWindow* line = nullptr;
    LineReportButton* report = nullptr;
    LineFixture() {
        sim.device().setNominal(221.0f, 5.25f);
        sim.addDevice(2).setDrift(false);
        sim.addDevice(3).setDrift(false);
        sim.setAddressFault(2, *sim::Fault::parse(QStringLiteral("drop")));
        shortTimeOut(300);
        line = Find<LineWindow>(*w, "LineWindow");
        report = Find<LineReportButton>(*line, "LineReport");
        Find<QPushButton>(*w, "BtnLine")->click();
        Find<QLineEdit>(*line, "EditLineAddresses")->setText(QStringLiteral("1-3"));
    }
    void waitIdle() { QTRY_VERIFY_WITH_TIMEOUT(!report->busy(), 20000); }
};
const QString kSilentTail = QStringLiteral(" \rПриборы без данных (1 из 3):\r2: нет ответа");
} // namespace

class TestLineReport : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

  private slots:
    void cleanup() {
        SetQuestionAnswerer({});
        SetFolderChooser({});
        SetSaveFileChooser({});
    }

    void windowWritesTheLineDocument() {
        LineFixture f;
        const QString path = dir.filePath(QStringLiteral("line.pdf"));
        auto* button = Find<QPushButton>(*f.line, "BtnLineReport");
        QCOMPARE(button->text(), QStringLiteral("Протокол линии…"));
        QSignalSpy started(f.report->Run(), &LineReportRun::deviceStarted);
        {
            SaveTo save(path);
            button->click();
            QVERIFY(f.report->busy());
            QVERIFY(!button->isEnabled());
            QCOMPARE(Find<QLabel>(*f.line, "LabelLineState")->text(), QStringLiteral("Протокол линии: прибор 1 из 3 (адрес 1)"));
            // The overview's poll waits for it: its own master would take the port.
            QVERIFY(!Find<QPushButton>(*f.line, "BtnLineStart")->isEnabled());
            f.waitIdle();
        }
        QVERIFY(button->isEnabled());
        QVERIFY(Find<QPushButton>(*f.line, "BtnLineStart")->isEnabled());
        // Progress device by device, then the outcome naming the silent device.
        QCOMPARE(started.size(), 3);
        QCOMPARE(started.at(1), (QList<QVariant>{1, 3, 2}));
        QCOMPARE(f.log.texts.last(), QStringLiteral("Протокол линии записан: %1").arg(QDir::toNativeSeparators(path)) + kSilentTail);
        QCOMPARE(Find<QLabel>(*f.line, "LabelLineState")->text(),
                 QStringLiteral("Протокол линии записан: %1").arg(QDir::toNativeSeparators(path)));

        const QStringList lines = pdfLines(path);
        checkLineDocument(lines, QStringLiteral("1-3"));
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(lines.contains(QStringLiteral("Прочитаны полностью 2 из 3")));
        checkAnsweringRow(deviceRow(lines, 1), 1234, 221.0, 5.25);
        QVERIFY(!QTest::currentTestFailed());
        checkAnsweringRow(deviceRow(lines, 3), 1237, 223.0, 5.75);
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(deviceRow(lines, 2), QStringLiteral("2 — — — — — — — — — нет ответа"));
    }

    void theLastWriteOfTheSessionInItsRow() {
        // A configuration write to device 3 in "Конфигурация": its row says what it did, the
        // others show none.
        LineFixture f;
        f.w->Target().SetDeviceAddressText(QStringLiteral("3"));
        DeviceConfig target;
        target.values = {{"brightness", 1}};
        const QString file = dir.filePath(QStringLiteral("brightness.json"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(ConfigJson(target));
        out.close();
        auto* config = Find<ConfigWindow>(*f.w, "ConfigWindow");
        QVERIFY(config->OpenFile(file));
        SetQuestionAnswerer([](const QString&) { return true; });
        QVERIFY(config->WriteToDevice());
        QTRY_VERIFY_WITH_TIMEOUT(!config->busy(), 20000);
        SetQuestionAnswerer({});
        QCOMPARE(f.sim.deviceAt(3)->word(reg::Brightness), 1);

        const QString path = dir.filePath(QStringLiteral("written.pdf"));
        QVERIFY(f.report->WriteReport(path, false));
        f.waitIdle();
        const QStringList lines = pdfLines(path);
        const QString row = deviceRow(lines, 3);
        QVERIFY2(row.endsWith(QStringLiteral(" 50") + QLocale().decimalPoint() + QStringLiteral("000 записано: 1 ответ")), qPrintable(row));
        QVERIFY2(deviceRow(lines, 1).endsWith(QStringLiteral(" — ответ")), qPrintable(deviceRow(lines, 1)));
    }

    void windowWritesAProtocolPerDevice() {
        LineFixture f;
        const QString folder = dir.filePath(QStringLiteral("each"));
        SetFolderChooser([folder] { return folder; });
        Find<QCheckBox>(*f.line, "CheckLineReportEach")->setChecked(true);
        Find<QPushButton>(*f.line, "BtnLineReport")->click();
        f.waitIdle();
        QCOMPARE(f.log.texts.last(),
                 QStringLiteral("Протоколы приборов записаны в %1: 2").arg(QDir::toNativeSeparators(folder)) + kSilentTail);
        // Each answering device's own protocol, named by its address and number; none for
        // the silent one.
        QCOMPARE(QDir(folder).entryList(QDir::Files),
                 (QStringList{"protocol-a001-n1234.pdf", "protocol-a003-n1237.pdf"}));
        const QString text = pdfLines(QDir(folder).filePath(QStringLiteral("protocol-a003-n1237.pdf"))).join(u'\n');
        QVERIFY(text.contains(QStringLiteral("Протокол настройки преобразователя ИТ4416")));
        QVERIFY(text.contains(QStringLiteral("Логический номер 3")));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral(R"(Протокол настройки ИТ4416 № 1237 от \S+ стр\. 1 из \d)"))));
    }

    void refusedWhileTheOverviewPollsOrTheListIsNone() {
        LineFixture f;
        const QString path = dir.filePath(QStringLiteral("refused.pdf"));
        SaveTo save(path);
        auto* button = Find<QPushButton>(*f.line, "BtnLineReport");
        Find<QPushButton>(*f.line, "BtnLineStart")->click();
        QVERIFY(f.line->Poll()->running());
        button->click();
        QCOMPARE(f.log.texts.last(), QStringLiteral("Протокол линии сейчас невозможен: идет опрос линии. \r"
                                                    "Остановите опрос и повторите."));
        QVERIFY(!f.report->busy());
        Find<QPushButton>(*f.line, "BtnLineStop")->click();

        QSignalSpy requests(&f.sim, &sim::Simulator::requestReceived);
        Find<QLineEdit>(*f.line, "EditLineAddresses")->setText(QStringLiteral("1-"));
        button->click();
        QVERIFY2(f.log.texts.last().contains(QStringLiteral("«1-»")), qPrintable(f.log.texts.last()));
        QVERIFY(!f.report->busy());
        QCOMPARE(requests.size(), 0);
        QVERIFY(!QFile::exists(path));
    }

    void commandLineWritesTheLineDocument() {
        LineFixture f;
        const QString ini = f.cfg.ini();
        f.w.reset(); // the port is the program's now
        const QString path = dir.filePath(QStringLiteral("cli-line.pdf"));
        ProgramRun run = runProgram({"--settings", ini, "--report", path, "--address", "1-3", "--object", "Подстанция 7"});
        // One device gave nothing: the document is written all the same, the status says so.
        QCOMPARE(run.status, 1);
        QVERIFY2(run.errors.contains(QStringLiteral("Прибор 2: нет ответа")), qPrintable(run.errors));
        QVERIFY2(run.errors.contains(QStringLiteral("без данных приборы: 2")), qPrintable(run.errors));
        QStringList lines = pdfLines(path);
        checkLineDocument(lines, QStringLiteral("1-3"));
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(lines.contains(QStringLiteral("Объект Подстанция 7")));
        checkAnsweringRow(deviceRow(lines, 3), 1237, 223.0, 5.75);
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(deviceRow(lines, 2), QStringLiteral("2 — — — — — — — — — нет ответа"));

        // Every device answers: status 0.
        f.sim.setAddressFault(2, sim::Fault());
        run = runProgram({"--settings", ini, "--report", path, "--address", "1,2,3"});
        QCOMPARE(run.status, 0);
        lines = pdfLines(path);
        checkAnsweringRow(deviceRow(lines, 2), 1236, 222.0, 5.5);
        QVERIFY(!QTest::currentTestFailed());

        // A folder ending in /: each device's protocol in it.
        const QString folder = dir.filePath(QStringLiteral("cli-each")) + u'/';
        run = runProgram({"--settings", ini, "--report", folder, "--address", "2-3"});
        QCOMPARE(run.status, 0);
        QCOMPARE(QDir(folder).entryList(QDir::Files),
                 (QStringList{"protocol-a002-n1236.pdf", "protocol-a003-n1237.pdf"}));
    }

    void commandLineRefusesWhatDoesNotFit_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("addresses");
        QTest::addColumn<QString>("message");
        QTest::newRow("open range") << "x.pdf" << "1-" << "no address list '1-'";
        QTest::newRow("address 0") << "x.pdf" << "0-3" << "no address list '0-3'";
        QTest::newRow("address 248") << "x.pdf" << "1,248" << "no address list '1,248'";
        QTest::newRow("backwards") << "x.pdf" << "5-2" << "no address list '5-2'";
        QTest::newRow("a folder as the file") << "folder" << "1-3" << "is a folder";
        QTest::newRow("a folder for one device") << "folder" << "1" << "is a folder";
        QTest::newRow("one bad address into a folder") << "each/" << "300" << "no address '300'";
    }
    void commandLineRefusesWhatDoesNotFit() {
        // Refused before the line is touched: status 2, the reason, nothing written.
        QFETCH(QString, file);
        QFETCH(QString, addresses);
        QFETCH(QString, message);
        TempConfig cfg;
        cfg.write(QByteArray());
        QTemporaryDir here;
        QVERIFY(QDir(here.path()).mkdir(QStringLiteral("folder")));
        const QString path = here.filePath(file);
        const ProgramRun run = runProgram({"--settings", cfg.ini(), "--report", path, "--address", addresses});
        QCOMPARE(run.status, 2);
        QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
        QCOMPARE(QDir(here.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"folder"});
        QVERIFY(QDir(here.filePath("folder")).isEmpty());
    }
};

QTEST_MAIN(TestLineReport)
#include "tst_line_report.moc"
