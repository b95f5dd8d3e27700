// The configurations of several devices from "Линия", in the real window against the
// simulator standing for four transducers: read into a folder, compared with a file, a file
// written with one device silent, one refusing a setting and one already set (the question
// asked once, "no" writing nothing), "Стоп" and closing the windows during a write, and the
// refusals while the overview's own poll has the line.
#include "SimFixture.h"
#include "device/ConfigFile.h"
#include "device/Registers.h"
#include "pages/line/LineConfigPanel.h"
#include "pages/line/LineWindow.h"
#include "device/DeviceErrors.h"
#include "widgets/MessageBoxes.h"

#include <QDir>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {
using Outcome = LineConfigRun::Outcome;

// The address of each write request (function 6 or 16) among `frames`.
QList<int> writtenAddresses(const QList<QByteArray>& frames) {
    QList<int> addresses;
    for (const QByteArray& f : frames)
        if (f.size() > 1 && (uint8_t(f[1]) == 0x06 || uint8_t(f[1]) == 0x10)) addresses << uint8_t(f[0]);
    return addresses;
}

struct LineConfigFixture : SimFixture {
    LineWindow* line = nullptr;
    LineConfigPanel* panel = nullptr;
    QTableWidget* table = nullptr;
    QTemporaryDir dir;
    QList<QByteArray> frames;
    QStringList questions;

    LineConfigFixture() {
        for (uint8_t a : {2, 3, 4}) sim.addDevice(a).setDrift(false);
        line = Find<LineWindow>(*w, "LineWindow");
        panel = Find<LineConfigPanel>(*line, "LineConfigPanel");
        table = Find<QTableWidget>(*panel, "TableLineConfig");
        Find<QPushButton>(*w, "BtnLine")->click();
        Find<QLineEdit>(*line, "EditLineAddresses")->setText(QStringLiteral("1-4"));
        QObject::connect(&sim, &sim::Simulator::requestReceived, &sim, [this](const QByteArray& f) { frames << f; });
        SetFolderChooser([this] { return dir.filePath(QStringLiteral("line")); });
        QDir().mkpath(dir.filePath(QStringLiteral("line")));
    }
    ~LineConfigFixture() {
        SetFolderChooser({});
        SetOpenFileChooser({});
        SetQuestionAnswerer({});
    }
    void click(const char* name) { Find<QPushButton>(*panel, name)->click(); }
    void waitIdle() { QTRY_VERIFY_WITH_TIMEOUT(!panel->Busy(), 30000); }
    QString cell(int row, int column) const {
        const QTableWidgetItem* item = table->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }
    QString state() const { return Find<QLabel>(*panel, "LabelLineConfigState")->text(); }
    QList<Outcome> outcomes() const {
        QList<Outcome> list;
        for (const auto& d : panel->Shown()) list << d.outcome;
        return list;
    }
    // Device 1's configuration with the brightness (and, with `pulse`, the pulse output)
    // changed, saved as a file the buttons then open.
    QString changedFile(bool pulse) {
        DeviceConfig c = *ParseConfigJson([&] {
                              QFile f(dir.filePath(QStringLiteral("line/it4416-a001-n1234.json")));
                              return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                          }())
                              .config;
        c.values[QStringLiteral("brightness")] = 2;
        if (pulse) c.values[QStringLiteral("pulseOutput")] = 3;
        const QString path = dir.filePath(QStringLiteral("file.json"));
        QFile out(path);
        if (out.open(QIODevice::WriteOnly)) out.write(ConfigJson(c));
        SetOpenFileChooser([path] { return path; });
        return path;
    }
    // Reads every device into the folder first (device 1's file is the one changed).
    void readAll() {
        line->SelectAll();
        click("BtnLineConfigRead");
        waitIdle();
    }
    void answer(bool yes) {
        SetQuestionAnswerer([this, yes](const QString& text) {
            questions << text;
            return yes;
        });
    }
};
} // namespace

class TestLineConfigWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void readsEveryChosenDeviceIntoTheFolder() {
        LineConfigFixture f;
        f.sim.setAddressFault(2, *sim::Fault::parse("drop"));
        QVERIFY(f.table->rowCount() == 0);
        f.readAll();
        QCOMPARE(f.outcomes(), (QList<Outcome>{Outcome::Read, Outcome::NoAnswer, Outcome::Read, Outcome::Read}));
        QCOMPARE(f.table->rowCount(), 4);
        for (int row = 0; row < 4; ++row) QCOMPARE(f.cell(row, 0), QString::number(row + 1));
        QCOMPARE(f.cell(0, 1), QStringLiteral("1234"));
        QCOMPARE(f.cell(0, 2), QStringLiteral("прочитано"));
        QCOMPARE(f.cell(1, 1), QString());
        QCOMPARE(f.cell(1, 2), QStringLiteral("нет ответа"));
        QCOMPARE(f.cell(1, 3), QStringLiteral("Нет ответа от устройства !"));
        QVERIFY2(f.cell(3, 3).contains(QStringLiteral("it4416-a004-n1238.json")), qPrintable(f.cell(3, 3)));
        const QStringList files = QDir(f.dir.filePath(QStringLiteral("line"))).entryList(QDir::Files, QDir::Name);
        QCOMPARE(files, (QStringList{"it4416-a001-n1234.json", "it4416-a003-n1237.json", "it4416-a004-n1238.json"}));
        QFile third(QDir(f.dir.filePath(QStringLiteral("line"))).filePath(files[1]));
        QVERIFY(third.open(QIODevice::ReadOnly));
        const ConfigParse parsed = ParseConfigJson(third.readAll());
        QVERIFY2(parsed.config, qPrintable(parsed.error));
        QCOMPARE(parsed.config->values.value(QStringLiteral("deviceNumber")), 1237.0);
        QCOMPARE(f.state(), QStringLiteral("Прочитано: 3 из 4"));
        QVERIFY(writtenAddresses(f.frames).isEmpty());
        QVERIFY(f.log.texts.isEmpty());

        // Only the rows chosen are read.
        f.frames.clear();
        f.line->SelectAll();
        auto* lineTable = Find<QTableWidget>(*f.line, "TableLine");
        lineTable->clearSelection();
        lineTable->selectRow(2);
        f.click("BtnLineConfigRead");
        f.waitIdle();
        QCOMPARE(f.table->rowCount(), 1);
        QCOMPARE(f.cell(0, 0), QStringLiteral("3"));
        for (const QByteArray& frame : f.frames) QCOMPARE(uint8_t(frame[0]), uint8_t(3));
    }

    void comparesEveryDeviceWithTheFile() {
        LineConfigFixture f;
        f.readAll();
        // The file is device 1's as it was read; device 3 has another brightness since.
        SetOpenFileChooser([&f] { return f.dir.filePath(QStringLiteral("line/it4416-a001-n1234.json")); });
        f.sim.deviceAt(3)->setWord(reg::Brightness, 2);
        f.frames.clear();
        f.click("BtnLineConfigCompare");
        f.waitIdle();
        QCOMPARE(f.outcomes(), (QList<Outcome>{Outcome::Same, Outcome::Same, Outcome::Differs, Outcome::Same}));
        QCOMPARE(f.cell(0, 2), QStringLiteral("совпадает с файлом"));
        QCOMPARE(f.cell(2, 2), QStringLiteral("отличается"));
        QVERIFY2(f.cell(2, 3).startsWith(QStringLiteral("отличается: 1 (Яркость: ")), qPrintable(f.cell(2, 3)));
        QCOMPARE(f.state(), QStringLiteral("Отличаются от файла: 1, совпадают: 3, не сравнены: 0"));
        QVERIFY(writtenAddresses(f.frames).isEmpty());
        QVERIFY(f.log.texts.isEmpty());
    }

    // Device 2 silent, device 3 refusing the pulse output, device 4 already set as the file:
    // the list of what changes on each is asked about once; yes writes the others and reads
    // them back, no writes nothing.
    void writesAfterOneQuestion_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void writesAfterOneQuestion() {
        QFETCH(bool, yes);
        LineConfigFixture f;
        f.readAll();
        f.changedFile(true);
        f.sim.setAddressFault(2, *sim::Fault::parse("drop"));
        f.sim.setAddressFault(3, *sim::Fault::parse(QStringLiteral("refuse:%1:3").arg(reg::PulseOutput)));
        f.sim.deviceAt(4)->setWord(reg::Brightness, 2);
        f.sim.deviceAt(4)->setWord(reg::PulseOutput, 3);
        const int brightness = f.sim.device().word(reg::Brightness);
        QVERIFY(brightness != 2);
        f.answer(yes);
        f.frames.clear();
        f.line->SelectAll();
        f.click("BtnLineConfigWrite");
        f.waitIdle();
        QCOMPARE(f.questions.size(), 1);
        const QString& question = f.questions[0];
        QVERIFY2(question.startsWith(QStringLiteral("Будут записаны в приборы (2):\rАдрес 1: будет записано: 2 (Яркость: ")),
                 qPrintable(question));
        QVERIFY(question.contains(QStringLiteral("\rАдрес 2: Нет ответа от устройства !\r")));
        QVERIFY(question.contains(QStringLiteral("\rАдрес 3: будет записано: 2 (")));
        QVERIFY(question.contains(QStringLiteral("\rАдрес 4: записывать нечего\r")));
        if (!yes) {
            QVERIFY(writtenAddresses(f.frames).isEmpty());
            QCOMPARE(f.state(), QStringLiteral("Запись отменена: ничего не записано"));
            QCOMPARE(f.sim.device().word(reg::Brightness), brightness);
            QCOMPARE(f.outcomes(), (QList<Outcome>{Outcome::Planned, Outcome::NoAnswer, Outcome::Planned,
                                                   Outcome::Planned}));
            return;
        }
        QCOMPARE(f.outcomes(), (QList<Outcome>{Outcome::Written, Outcome::NotWritten, Outcome::Refused,
                                               Outcome::Unchanged}));
        QCOMPARE(f.cell(0, 2), QStringLiteral("записано"));
        QVERIFY2(f.cell(0, 3).startsWith(QStringLiteral("записано: 2 (Яркость: ")), qPrintable(f.cell(0, 3)));
        QCOMPARE(f.cell(1, 2), QStringLiteral("не записано"));
        QVERIFY2(f.cell(1, 3).startsWith(QStringLiteral("не записано: не прочитан перед записью (")),
                 qPrintable(f.cell(1, 3)));
        QCOMPARE(f.cell(2, 2), QStringLiteral("отказ"));
        // The device's own text, and what was written before the refusal.
        QVERIFY2(f.cell(2, 3).startsWith(QStringLiteral("отказ: ")) && f.cell(2, 3).contains(QStringLiteral("Записано: ")),
                 qPrintable(f.cell(2, 3)));
        QCOMPARE(f.cell(3, 2), QStringLiteral("без изменений"));
        // Written and read back: device 1 holds the file's settings, device 3 the brightness.
        QCOMPARE(f.sim.device().word(reg::Brightness), 2);
        QCOMPARE(f.sim.device().word(reg::PulseOutput), 3);
        QCOMPARE(f.sim.deviceAt(3)->word(reg::Brightness), 2);
        QVERIFY(f.sim.deviceAt(3)->word(reg::PulseOutput) != 3);
        const QList<int> written = writtenAddresses(f.frames);
        QVERIFY(!written.contains(2) && !written.contains(4));
        QCOMPARE(written.count(1), 2);
        // Each written device read back after its last write.
        const qsizetype lastWrite = [&] {
            for (qsizetype i = f.frames.size() - 1; i >= 0; --i)
                if (uint8_t(f.frames[i][0]) == 1 && (uint8_t(f.frames[i][1]) == 0x06 || uint8_t(f.frames[i][1]) == 0x10))
                    return i;
            return qsizetype(-1);
        }();
        QVERIFY(lastWrite >= 0);
        QVERIFY(std::any_of(f.frames.begin() + lastWrite + 1, f.frames.end(),
                            [](const QByteArray& fr) { return uint8_t(fr[0]) == 1 && uint8_t(fr[1]) == 0x03; }));
        QCOMPARE(f.state(), QStringLiteral("Записано: 1, без изменений: 1, не записано или с ошибкой: 2"));
        // The one question is the only box: device 3's refusal is its outcome in the table,
        // in the words the window gives a refusal, not a box about the pages' device.
        QCOMPARE(f.log.texts.size(), 1);
        QVERIFY2(f.cell(2, 3).startsWith(QStringLiteral("отказ: ") + *DeviceErrorText(3)), qPrintable(f.cell(2, 3)));
    }

    // "Стоп", or closing the overview or the main window, during the first device's write:
    // that device is written and read back, the others are not reached.
    void stopsAfterTheDeviceBeingWritten_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Стоп") << "stop";
        QTest::newRow("closing the overview") << "overview";
        QTest::newRow("closing the main window") << "main window";
    }
    void stopsAfterTheDeviceBeingWritten() {
        QFETCH(QString, how);
        LineConfigFixture f;
        f.readAll();
        f.changedFile(true);
        f.answer(true);
        f.frames.clear();
        bool stopped = false;
        QObject::connect(&f.sim, &sim::Simulator::requestReceived, f.panel, [&](const QByteArray& fr) {
            if (stopped || (uint8_t(fr[1]) != 0x06 && uint8_t(fr[1]) != 0x10)) return;
            stopped = true;
            // While it writes, the line is the run's: the poll, the protocol and the
            // configuration window wait for it.
            QCOMPARE(f.line->LineUse(), QStringLiteral("идет работа с конфигурациями линии"));
            QVERIFY(!f.w->LineInUse().isEmpty());
            QVERIFY(!Find<QPushButton>(*f.line, "BtnLineStart")->isEnabled());
            QVERIFY(!Find<QPushButton>(*f.line, "BtnLineReport")->isEnabled());
            if (how == u"stop") f.click("BtnLineConfigStop");
            else if (how == u"overview") Find<QPushButton>(*f.line, "BtnLineClose")->click();
            else f.w->close();
        });
        f.line->SelectAll();
        f.click("BtnLineConfigWrite");
        f.waitIdle();
        QVERIFY(stopped);
        QCOMPARE(f.outcomes(), (QList<Outcome>{Outcome::Written, Outcome::NotReached, Outcome::NotReached,
                                               Outcome::NotReached}));
        QCOMPARE(f.cell(1, 2), QStringLiteral("не выполнено"));
        QCOMPARE(f.state(), QStringLiteral("Остановлено. Сделано: адреса 1. Не выполнено: адреса 2, 3, 4."));
        QCOMPARE(writtenAddresses(f.frames), (QList<int>{1, 1}));
        QCOMPARE(f.sim.device().word(reg::PulseOutput), 3);
        if (how == u"main window") QTRY_VERIFY(!f.w->isVisible());
    }

    // While the overview's own poll has the line, and with no device chosen, nothing starts.
    void refusals() {
        LineConfigFixture f;
        Find<QSpinBox>(*f.line, "SpinLinePeriod")->setValue(1);
        Find<QPushButton>(*f.line, "BtnLineStart")->click();
        QVERIFY(f.line->Poll()->running());
        f.line->SelectAll();
        f.frames.clear();
        QVERIFY(!f.panel->ReadConfigs(f.dir.filePath(QStringLiteral("line"))));
        QCOMPARE(f.log.texts.size(), 1);
        QCOMPARE(f.log.texts[0], QStringLiteral("Идет опрос линии. \rОстановите опрос и повторите."));
        QVERIFY(!f.panel->Busy());
        Find<QPushButton>(*f.line, "BtnLineStop")->click();
        Find<QTableWidget>(*f.line, "TableLine")->clearSelection();
        f.click("BtnLineConfigRead");
        QCOMPARE(f.log.texts.size(), 2);
        QVERIFY2(f.log.texts[1].startsWith(QStringLiteral("Приборы не выбраны.")), qPrintable(f.log.texts[1]));
        QVERIFY(!f.panel->Busy());
        QCOMPARE(f.table->rowCount(), 0);
    }
};

QTEST_MAIN(TestLineConfigWindow)
#include "tst_line_config_window.moc"
