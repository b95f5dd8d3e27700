// "Линия" in the real window against the simulator standing for three transducers: the
// table of the devices, a silent and a refusing device, opening a device from the table,
// the CSV log of the line, the list taken from the last search, and the refusals (a list
// that is none, a device kept by the auto poll).
#include "SimFixture.h"
#include "device/CsvFormats.h"
#include "device/DeviceScan.h"
#include "device/LineDevices.h"
#include "pages/LineTarget.h"
#include "pages/RowLog.h"
#include "pages/line/LineWindow.h"
#include "pages/scan/DeviceScanDialog.h"
#include "platform/Settings.h"
#include "platform/TComPort.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace {
struct LineFixture : SimFixture {
    LineWindow* line = nullptr;
    QTableWidget* table = nullptr;
    LineFixture() {
        sim.addDevice(2);
        sim.addDevice(5);
        line = Find<LineWindow>(*w, "LineWindow");
        table = Find<QTableWidget>(*line, "TableLine");
        Find<QPushButton>(*w, "BtnLine")->click();
        Find<QSpinBox>(*line, "SpinLinePeriod")->setValue(1);
        Find<QSpinBox>(*line, "SpinLineMargin")->setValue(20);
        Find<QLineEdit>(*line, "EditLineAddresses")->setText(QStringLiteral("1-2, 5"));
    }
    // Starts the poll and waits for `rounds` rounds.
    void runPoll(int rounds = 2) {
        Find<QPushButton>(*line, "BtnLineStart")->click();
        QVERIFY(line->Poll()->running());
        QTRY_VERIFY_WITH_TIMEOUT(line->Poll()->rounds() >= rounds, 10000);
    }
    QString cell(int row, int column) const {
        const QTableWidgetItem* item = table->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }
};
constexpr int kExchangeColumn = 11;
} // namespace

class TestLineWindow : public QObject {
    Q_OBJECT
  private slots:
    // The values are compared as the C locale writes them; the C library's own locale
    // stays the environment's.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void pollSettingsKeptInTheSettingsFile() {
        // The last poll's period, skip and margin come back with the window.
        SimFixture f(QStringLiteral("[Линия]\r\nПериод=250\r\nПропуск=3\r\nЗапас=80\r\n"));
        auto* line = Find<LineWindow>(*f.w, "LineWindow");
        auto* period = Find<QSpinBox>(*line, "SpinLinePeriod");
        auto* skip = Find<QSpinBox>(*line, "SpinLineSkip");
        auto* margin = Find<QSpinBox>(*line, "SpinLineMargin");
        QCOMPARE(period->value(), 250);
        QCOMPARE(skip->value(), 3);
        QCOMPARE(margin->value(), 80);
        Find<QPushButton>(*f.w, "BtnLine")->click();
        period->setValue(400);
        skip->setValue(1);
        margin->setValue(30);
        Find<QPushButton>(*line, "BtnLineStart")->click();
        QTRY_VERIFY_WITH_TIMEOUT(line->Poll()->rounds() >= 1, 10000);
        Find<QPushButton>(*line, "BtnLineStop")->click();
        const auto kept = [&f](const QString& key) { return f.w->Ini().ReadInteger(settings::kLine, key, 0); };
        QCOMPARE(kept(settings::kLinePeriod), 400);
        QCOMPARE(kept(settings::kLineSkip), 1);
        QCOMPARE(kept(settings::kLineMargin), 30);
    }

    void tableShowsEachDevice() {
        LineFixture f;
        QVERIFY(f.line->isVisible());
        f.runPoll();
        QCOMPARE(f.table->rowCount(), 3);
        QCOMPARE(f.table->columnCount(), int(kLineColumns.size()));
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(f.cell(row, 0), QString::number(QList<int>{1, 2, 5}[row]));
            QCOMPARE(f.cell(row, 1), QStringLiteral("ИТ4416"));
            QCOMPARE(f.cell(row, 2), QStringLiteral("200"));
            QCOMPARE(f.cell(row, kExchangeColumn), QStringLiteral("ответ"));
            QVERIFY(!f.cell(row, kExchangeColumn + 1).isEmpty());
        }
        // Each device's own current: 5 A + a quarter of its address (the first is 5 A).
        QCOMPARE(f.cell(0, 6), QStringLiteral("5.0000"));
        QCOMPARE(f.cell(1, 6), QStringLiteral("5.5000"));
        QCOMPARE(f.cell(2, 6), QStringLiteral("6.2500"));
        QVERIFY(Find<QLabel>(*f.line, "LabelLineState")
                    ->text()
                    .contains(QStringLiteral("отвечают 3 из 3")));
        // The list is kept in the settings file; the poll went through the pages' port.
        QCOMPARE(f.w->Ini().ReadString(settings::kLine, settings::kLineAddresses, {}),
                 QStringLiteral("1, 2, 5"));
        QVERIFY(f.m->Port().isOpen());
        Find<QPushButton>(*f.line, "BtnLineStop")->click();
        QVERIFY(!f.line->Poll()->running());
        QVERIFY(f.log.texts.isEmpty());
    }

    void silentAndRefusingDevices() {
        LineFixture f;
        f.sim.setAddressFault(2, *sim::Fault::parse("drop"));
        f.sim.setAddressFault(5, *sim::Fault::parse("exc:4"));
        f.runPoll(3);
        QCOMPARE(f.cell(0, kExchangeColumn), QStringLiteral("ответ"));
        QCOMPARE(f.cell(1, kExchangeColumn), QStringLiteral("нет ответа"));
        QCOMPARE(f.cell(1, 3), QString());
        QCOMPARE(f.cell(1, kExchangeColumn + 1), QString());
        QCOMPARE(f.cell(2, kExchangeColumn),
                 QStringLiteral("исключение: Невосстанавливаемая ошибка"));
        QVERIFY(Find<QLabel>(*f.line, "LabelLineState")
                    ->text()
                    .contains(QStringLiteral("отвечают 1 из 3")));
        // A device's failure is shown in its row, never as a message box per round.
        QVERIFY(f.log.texts.isEmpty());
        // Back on the line, the silent device is read again in the next round.
        f.sim.setAddressFault(2, sim::Fault{});
        QTRY_COMPARE_WITH_TIMEOUT(f.cell(1, kExchangeColumn), QStringLiteral("ответ"), 5000);
        QCOMPARE(f.cell(1, 6), QStringLiteral("5.5000"));
    }

    void openDevice_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Enter") << "enter";
        QTest::newRow("double click") << "double click";
        QTest::newRow("button") << "button";
    }
    void openDevice() {
        QFETCH(QString, how);
        LineFixture f;
        f.runPoll(1);
        f.table->selectRow(2);
        if (how == u"enter") {
            QTest::keyClick(f.table, Qt::Key_Return);
        } else if (how == u"double click") {
            const QRect cell = f.table->visualItemRect(f.table->item(2, 1));
            QTest::mouseClick(f.table->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(f.table->viewport(), Qt::LeftButton, {}, cell.center());
        } else {
            Find<QPushButton>(*f.line, "BtnLineOpen")->click();
        }
        // The window stays open and its poll goes on.
        QVERIFY(f.line->isVisible());
        QVERIFY(f.line->Poll()->running());
        QCOMPARE(f.conn->pollAddressEdit->text(), QStringLiteral("5"));
        QCOMPARE(f.w->Target().DeviceAddressText(), QStringLiteral("5"));
        QCOMPARE(f.status(), QStringLiteral("Прибор: адрес 5"));
        // The pages now talk to the device at 5: its own voltage, 225 V.
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_COMPARE(f.field(0), QStringLiteral("225.000"));
        QVERIFY(f.log.texts.isEmpty());
        const int rounds = f.line->Poll()->rounds();
        QTRY_VERIFY_WITH_TIMEOUT(f.line->Poll()->rounds() > rounds, 5000);
    }

    // A device is not opened under a running auto poll: the poll keeps its address.
    void openRefusedWhileLineInUse() {
        LineFixture f;
        f.runPoll(1);
        Find<QPushButton>(*f.line, "BtnLineClose")->click();
        Find<QCheckBox>(*f.poll, "CheckBoxAuto")->setChecked(true);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        Find<QPushButton>(*f.w, "BtnLine")->click();
        f.table->selectRow(2);
        QTest::keyClick(f.table, Qt::Key_Return);
        QVERIFY(f.line->isVisible());
        QCOMPARE(f.log.texts.size(), 1);
        QVERIFY2(f.log.texts[0].startsWith(
                     QStringLiteral("Прибор сейчас нельзя открыть: включен автоопрос")),
                 qPrintable(f.log.texts[0]));
        QCOMPARE(f.conn->pollAddressEdit->text(), QStringLiteral("1"));
        QCOMPARE(f.w->Target().DeviceAddressText(), QStringLiteral("1"));
    }

    void csvLogOfTheLine() {
        QLocale::setDefault(QLocale::c());
        LineFixture f;
        f.sim.setAddressFault(2, *sim::Fault::parse("drop"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("line.csv"));
        {
            SaveTo to(path);
            Find<QPushButton>(*f.line, "BtnLineLog")->click();
        }
        QVERIFY(f.line->Log()->Logging());
        f.runPoll(3);
        Find<QPushButton>(*f.line, "BtnLineStop")->click();
        Find<QPushButton>(*f.line, "BtnLineClose")->click(); // closing ends the log too
        QVERIFY(!f.line->Log()->Logging());
        const QStringList lines = ReadLines(path);
        QVERIFY(lines.size() >= 1 + 2 * 3);
        QCOMPARE(lines[0] + u'\n', MeasuredCsvHeader(true));
        // One row per answering device per round, in the poll's order; the silent one has none.
        for (int i = 1; i < lines.size(); ++i) {
            const QStringList fields = lines[i].split(u',');
            QCOMPARE(fields.size(), 2 + kMeasuredValueCount);
            QCOMPARE(fields[1], i % 2 ? QStringLiteral("1") : QStringLiteral("5"));
            QCOMPARE(fields[2 + 3],
                     fields[1] == u"1" ? QStringLiteral("5.0000") : QStringLiteral("6.2500")); // Ia
            QVERIFY(QDateTime::fromString(fields[0], Qt::ISODateWithMs).isValid());
        }
        QCOMPARE(f.line->Log()->LinesWritten(), int(lines.size()) - 1);
    }

    void listFromTheLastSearch() {
        LineFixture f;
        auto* search = Find<DeviceScanDialog>(*f.w, "DeviceScanDialog");
        Find<QPushButton>(*f.line, "BtnLineFromScan")->click();
        QCOMPARE(f.log.texts.size(), 1); // nothing searched yet
        QVERIFY(f.log.texts[0].contains(QStringLiteral("не нашел")));
        Find<QPushButton>(*f.line, "BtnLineClose")->click();
        search->open();
        Find<QSpinBox>(*search, "SpinMargin")->setValue(15);
        QVERIFY(search->StartQuick());
        QTRY_VERIFY_WITH_TIMEOUT(!search->Scan()->running(), 20000);
        Find<QPushButton>(*search, "BtnCloseScan")->click();
        QCOMPARE(search->Scan()->found().size(), 3);
        Find<QPushButton>(*f.w, "BtnLine")->click();
        Find<QPushButton>(*f.line, "BtnLineFromScan")->click();
        QCOMPARE(Find<QLineEdit>(*f.line, "EditLineAddresses")->text(), QStringLiteral("1, 2, 5"));
        QCOMPARE(f.w->Ini().ReadString(settings::kLine, settings::kLineAddresses, {}),
                 QStringLiteral("1, 2, 5"));
        QCOMPARE(f.log.texts.size(), 1);
    }

    void refusals_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("autoPoll");
        QTest::addColumn<QString>("message"); // a part of it
        QTest::newRow("no list") << "1-x" << false << "«1-x» — не адрес";
        QTest::newRow("above 247") << "5, 300" << false << "Адрес 300 вне пределов";
    }
    void refusals() {
        QFETCH(QString, list);
        QFETCH(bool, autoPoll);
        QFETCH(QString, message);
        LineFixture f;
        Find<QPushButton>(*f.line, "BtnLineClose")->click();
        if (autoPoll) {
            Find<QCheckBox>(*f.poll, "CheckBoxAuto")->setChecked(true);
            Find<QPushButton>(*f.poll, "BitBtnStart")->click();
            QVERIFY(!f.w->LineInUse().isEmpty());
        }
        Find<QPushButton>(*f.w, "BtnLine")->click();
        Find<QLineEdit>(*f.line, "EditLineAddresses")->setText(list);
        const int before = f.sim.requestCount();
        QVERIFY(!f.line->StartPoll());
        QVERIFY(!f.line->Poll()->running());
        QCOMPARE(f.log.texts.size(), 1);
        QVERIFY2(f.log.texts[0].contains(message), qPrintable(f.log.texts[0]));
        QVERIFY(Find<QPushButton>(*f.line, "BtnLineStart")->isEnabled());
        if (!autoPoll) QCOMPARE(f.sim.requestCount(), before);
        QCOMPARE(f.w->Ini().ReadString(settings::kLine, settings::kLineAddresses, {}), QString());
    }
};

QTEST_MAIN(TestLineWindow)
#include "tst_line_window.moc"
