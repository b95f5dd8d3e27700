// A profile reading of the energy page against the simulator while something else happens:
// an interval boundary passes, the stop button, a failed request, another request of the
// page in the reading's pause or in place of its own request, the address field emptied.
#include "EnergyTestKit.h"
#include "SimFixture.h"
#include "TimeZone.h"
#include "device/DeviceErrors.h"
#include "device/ProfileDownload.h"
#include "port/StatusTexts.h"
#include "pages/energy/ProfileView.h"
#include "platform/TTimer.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {
// A 30-minute reading back to a clearing in the sixth interval has ended with its six rows.
void checkSixRecords(SimFixture& f, const QDateTime& now) {
    ProfileView* v = profileView(f, 1);
    QCOMPARE(v->RecordCount(), 6);
    QCOMPARE(tableRows(v), 6);
    for (int row = 0; row < 6; ++row)
        QCOMPARE(cell(v, row, 1), IntervalStart(now, k30minStep, row).time().toString(QStringLiteral("HH:mm:ss")));
    QVERIFY(Find<QPushButton>(*f.energy, "sBitBtn4")->isEnabled());
    QVERIFY(!Find<QPushButton>(*f.energy, "sBitBtnStopReadEn")->isEnabled());
}
} // namespace

class TestEnergyReading : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale::c());
        // Where a 30-minute reading ends depends on summer time: Moscow time has none.
        UseTimeZone("Europe/Moscow");
        QCOMPARE(QDateTime(QDate(2026, 1, 15), QTime(12, 0)).offsetFromUtc(), 3 * 3600);
    }

    // Without summer time a 30-minute reading ends after the first interval that starts
    // earlier than the clearing plus an hour.
    void endWithoutSummerTime_data() {
        QTest::addColumn<int>("back"); // the clearing: the start of the interval this many back
        QTest::addColumn<int>("rows");
        QTest::newRow("half an hour back") << 1 << 1;
        QTest::newRow("an hour and a half back") << 3 << 3;
    }
    void endWithoutSummerTime() {
        QFETCH(int, back);
        QFETCH(int, rows);
        SimFixture f;
        openEnergy(f);
        // The PC's clock and the device's ten minutes into an interval: no boundary passes
        // while the reading runs.
        const QDateTime real = QDateTime::currentDateTime();
        const qint64 offset = real.msecsTo(IntervalStart(real, k30minStep, -1).addSecs(600));
        f.sim.device().setClockOffset(offset);
        f.energy->SetPcClock([offset] { return QDateTime::currentDateTime().addMSecs(offset); });
        const QDateTime now = real.addMSecs(offset);
        f.sim.device().setClearingDate(IntervalStart(now, k30minStep, back));
        Find<QTabWidget>(*f.energy, "sPageControlEn")->setCurrentIndex(1);
        Find<QPushButton>(*f.energy, "sBitBtn4")->click();
        waitReadingEnd(f);
        ProfileView* v = profileView(f, 1);
        QCOMPARE(v->RecordCount(), rows);
        QCOMPARE(tableRows(v), rows);
        const QDateTime last = IntervalStart(now, k30minStep, rows - 1);
        QCOMPARE(cell(v, rows - 1, 1), last.time().toString(QStringLiteral("HH:mm:ss")));
        QCOMPARE(Find<QProgressBar>(*f.energy, "ProgressBarProfile")->format(), ProfileReadText(rows));
        QCOMPARE(f.sim.requestCount(), 1 + rows);
    }

    // An interval boundary passes while a reading runs (the device's clock and the PC's both
    // moved to just before one): the device then numbers its records from the new interval,
    // and still every interval is shown once, with the record the device held for it.
    void boundaryDuringAReading_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("beforeMs"); // from the start of the reading to the boundary
        QTest::addColumn<int>("rows");
        QTest::newRow("3-minute, between the two blocks") << 0 << 300 << 20;
        QTest::newRow("30-minute, amid the records") << 1 << 1500 << 31;
    }
    void boundaryDuringAReading() {
        QFETCH(int, tab);
        QFETCH(int, beforeMs);
        QFETCH(int, rows);
        SimFixture f;
        openEnergy(f);
        const int step = tab == 0 ? k3minStep : k30minStep;
        const int file = tab == 0 ? reg::Profile3min : reg::Profile30min;
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime boundary = IntervalStart(now.addSecs(2 * step), step, 0);
        const qint64 offset = now.msecsTo(boundary) - beforeMs;
        f.sim.device().setClockOffset(offset);
        const auto pcClock = [offset] { return QDateTime::currentDateTime().addMSecs(offset); };
        f.energy->SetPcClock(pcClock);
        const QDateTime started = pcClock();
        f.sim.device().setClearingDate(ClearingForRecords(started, rows));
        Find<QTabWidget>(*f.energy, "sPageControlEn")->setCurrentIndex(tab);
        Find<QPushButton>(*f.energy, "sBitBtn4")->click();
        waitReadingEnd(f);
        QVERIFY(pcClock() > boundary);
        ProfileView* v = profileView(f, tab);
        QCOMPARE(v->RecordCount(), rows);
        QCOMPARE(tableRows(v), rows);
        QCOMPARE(points(v), rows);
        for (int row = 0; row < rows; ++row) {
            const QDateTime t = IntervalStart(started, step, row);
            QCOMPARE(cell(v, row, 0), t.toString(QStringLiteral("dd.MM")));
            QCOMPARE(cell(v, row, 1), t.time().toString(QStringLiteral("HH:mm:ss")));
            const auto held = f.sim.device().profileRecord(file, row, started);
            for (int value = 0; value < 4; ++value) QCOMPARE(cell(v, row, 2 + value), number(held.value(value)));
        }
        QTemporaryDir dir;
        const QStringList lines = SavedLines(saveButton(v), dir.filePath(QStringLiteral("p.csv")));
        QCOMPARE(lines.size(), rows + 1);
        for (int row = 0; row < rows; ++row)
            QVERIFY(lines[row + 1].startsWith(CsvTime(IntervalStart(started, step, row)) + u','));
    }

    // A stop ends the reading where it stands: the answer that comes next is not shown, the
    // empty last row goes and the reading is complete as far as it went.
    void stopEndsWhereItStands() {
        SimFixture f;
        f.shortTimeOut();
        openEnergy(f);
        f.sim.device().setClearingDate(QDateTime::currentDateTime().addDays(-3));
        Find<QTabWidget>(*f.energy, "sPageControlEn")->setCurrentIndex(1);
        ProfileView* v = profileView(f, 1);
        QObject::connect(f.m, &ModbusMaster::answerHandled, [&](uint8_t kind) {
            if (kind == 36 && v->RecordCount() == 2) f.energy->stopProfileRead();
        });
        Find<QPushButton>(*f.energy, "sBitBtn4")->click();
        waitReadingEnd(f);
        QCOMPARE(v->RecordCount(), 2);
        QCOMPARE(tableRows(v), 2);
        QVERIFY(!Find<QPushButton>(*f.energy, "sBitBtnStopReadEn")->isEnabled());
        QVERIFY(Find<QPushButton>(*f.energy, "sBitBtn4")->isEnabled());
        QCOMPARE(Find<QProgressBar>(*f.energy, "ProgressBarProfile")->format(), ProfileReadText(2));
        QVERIFY(!Find<QLabel>(*f.energy, "LabelProfileEnd")->isVisibleTo(f.w.get()));
    }

    // A failure of a reading's request breaks the reading off where it stands, in either
    // profile: the rows read stay with the empty row after them, "Стоп" stays enabled, the
    // progress bar stays where the reading broke off, and the page says that it broke off
    // and why, in a text a screen reader reads. The line is free for the next reading.
    void failureBreaksTheReadingOff_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("failing");  // the request that fails, 1 the first
        QTest::addColumn<int>("kind");     // sim::Fault::Kind
        QTest::addColumn<int>("rows");     // rows that stay
        QTest::addColumn<QString>("why");
        const QString silent = kStatusNoAnswer.trimmed(), crc = kStatusBadCrc.trimmed();
        const QString refused = *DeviceErrorText(4);
        QTest::newRow("3-minute, no answer") << 0 << 2 << int(sim::Fault::Drop) << 10 << silent;
        QTest::newRow("3-minute, bad CRC") << 0 << 2 << int(sim::Fault::BadCrc) << 10 << crc;
        QTest::newRow("3-minute, exception") << 0 << 1 << int(sim::Fault::Exception) << 0 << refused;
        QTest::newRow("30-minute, clearing date refused") << 1 << 1 << int(sim::Fault::Exception) << 0 << refused;
        QTest::newRow("30-minute, no answer") << 1 << 4 << int(sim::Fault::Drop) << 2 << silent;
        QTest::newRow("30-minute, 10th record no answer") << 1 << 11 << int(sim::Fault::Drop) << 9 << silent;
        QTest::newRow("30-minute, bad CRC") << 1 << 4 << int(sim::Fault::BadCrc) << 2 << crc;
        QTest::newRow("30-minute, exception") << 1 << 4 << int(sim::Fault::Exception) << 2 << refused;
    }
    void failureBreaksTheReadingOff() {
        QFETCH(int, tab);
        QFETCH(int, failing);
        QFETCH(int, kind);
        QFETCH(int, rows);
        QFETCH(QString, why);
        SimFixture f;
        f.shortTimeOut();
        openEnergy(f);
        f.sim.device().setClearingDate(QDateTime::currentDateTime().addDays(-3));
        Find<QTabWidget>(*f.energy, "sPageControlEn")->setCurrentIndex(tab);
        f.sim.failAfterRequests(failing, {sim::Fault::Kind(kind), 4, {}, 0, 0});
        Find<QPushButton>(*f.energy, "sBitBtn4")->click();
        waitReadingEnd(f);
        ProfileView* v = profileView(f, tab);
        QCOMPARE(v->RecordCount(), rows);
        QCOMPARE(tableRows(v), rows + 1);
        QCOMPARE(cell(v, rows, 1), QString());
        QCOMPARE(points(v), rows);
        QCOMPARE(f.sim.requestCount(), failing);
        QVERIFY(Find<QPushButton>(*f.energy, "sBitBtn4")->isEnabled());
        auto* stop = Find<QPushButton>(*f.energy, "sBitBtnStopReadEn");
        QVERIFY(stop->isEnabled());
        auto* bar = Find<QProgressBar>(*f.energy, "ProgressBarProfile");
        QVERIFY2(bar->value() < bar->maximum(), qPrintable(bar->text()));
        QVERIFY(bar->format() != ProfileReadText(rows));
        auto* said = Find<QLabel>(*f.energy, "LabelProfileEnd");
        QVERIFY(said->isVisibleTo(f.w.get()));
        QVERIFY2(said->text().contains(QStringLiteral("прервано")) && said->text().contains(why),
                 qPrintable(said->text()));
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(said);
        QVERIFY(read);
        QCOMPARE(read->text(QAccessible::Name), said->text());
        // "Стоп" now has nothing to stop: it goes off, and what was read stays.
        stop->click();
        QVERIFY(!stop->isEnabled());
        QCOMPARE(tableRows(v), rows + 1);
        QVERIFY(said->isVisibleTo(f.w.get()));
        // The next reading starts afresh.
        Find<QPushButton>(*f.energy, "sBitBtn4")->click();
        QVERIFY(!said->isVisibleTo(f.w.get()));
        QVERIFY(stop->isEnabled());
        f.energy->stopProfileRead();
        waitReadingEnd(f);
    }

    // Another request of the page in the pause before the next record of a 30-minute
    // reading: the reading goes on to the clearing date all the same and ends.
    void requestInThePauseOfAReading() {
        SimFixture f;
        f.shortTimeOut();
        openEnergy(f);
        const QDateTime now = QDateTime::currentDateTime();
        f.sim.device().setClearingDate(ClearingForRecords(now, 6));
        Find<QTabWidget>(*f.energy, "sPageControlEn")->setCurrentIndex(1);
        ProfileView* v = profileView(f, 1);
        QObject::connect(f.m, &ModbusMaster::answerHandled, [&](uint8_t kind) {
            if (kind == 36 && v->RecordCount() == 2)
                Find<QPushButton>(*f.energy, "sBitBtnReadEnergy")->click();
        });
        Find<QPushButton>(*f.energy, "sBitBtn4")->click();
        waitReadingEnd(f);
        checkSixRecords(f, now);
        QVERIFY(!Find<QLabel>(*f.energy, "sLabelsEnergyAp")->text().isEmpty());
    }

    // "Авто опрос" ticked while a 30-minute reading runs: the reading's counted request arms
    // the poll, which reads only the measured values; the reading ends whole, with no refusal.
    void autoPollDuringAReading() {
        SimFixture f;
        openEnergy(f);
        const QDateTime now = QDateTime::currentDateTime();
        f.sim.device().setClearingDate(ClearingForRecords(now, 6));
        Find<QTabWidget>(*f.energy, "sPageControlEn")->setCurrentIndex(1);
        QList<QByteArray> reads;
        QObject::connect(&f.sim, &sim::Simulator::requestReceived, [&](const QByteArray& r) {
            if (r[1] == 0x03) reads << r.left(6);
        });
        Find<QCheckBox>(*f.poll, "CheckBoxAuto")->setChecked(true);
        Find<QPushButton>(*f.energy, "sBitBtn4")->click();
        waitReadingEnd(f);
        checkSixRecords(f, now);
        QCOMPARE(f.log.texts, QStringList());
        QVERIFY(reads.count(QByteArray::fromHex("01030000003A")) > 0);
        for (const QByteArray& r : reads)
            QVERIFY2(r == QByteArray::fromHex("01030000003A") || r == QByteArray::fromHex("0103090E0007"), r.toHex().constData());
        Find<QCheckBox>(*f.poll, "CheckBoxAuto")->setChecked(false);
    }

    // Another request of the page sent in place of a record's request in flight: the record
    // is asked for again once the line is free, and the reading goes on to the clearing date.
    void requestReplacingTheRequestOfAReading() {
        SimFixture f;
        f.shortTimeOut();
        openEnergy(f);
        const QDateTime now = QDateTime::currentDateTime();
        f.sim.device().setClearingDate(ClearingForRecords(now, 6));
        Find<QTabWidget>(*f.energy, "sPageControlEn")->setCurrentIndex(1);
        bool replaced = false;
        QObject::connect(f.m, &ModbusMaster::frameSent, [&](const QByteArray& rq) {
            if (!replaced && uint8_t(rq[1]) == 0x14 && rq[6] == 4) {
                replaced = true;
                Find<QPushButton>(*f.energy, "sBitBtnReadClrEnergyTime")->click();
            }
        });
        Find<QPushButton>(*f.energy, "sBitBtn4")->click();
        waitReadingEnd(f);
        QVERIFY(replaced);
        checkSixRecords(f, now);
    }

    // The address field emptied while a reading runs: the next request cannot be made, and
    // the reading ends where it stands with the default error report.
    void addressEmptiedDuringAReading() {
        SimFixture f;
        openEnergy(f);
        f.sim.device().setClearingDate(QDateTime::currentDateTime().addDays(-3));
        Find<QTabWidget>(*f.energy, "sPageControlEn")->setCurrentIndex(1);
        ProfileView* v = profileView(f, 1);
        QObject::connect(f.m, &ModbusMaster::answerHandled, [&](uint8_t kind) {
            if (kind == 36 && v->RecordCount() == 2) f.conn->energyAddressEdit->setText(QString());
        });
        Find<QPushButton>(*f.energy, "sBitBtn4")->click();
        waitReadingEnd(f, 5000);
        QCOMPARE(v->RecordCount(), 2);
        QCOMPARE(tableRows(v), 2);
        QCOMPARE(f.log.texts.size(), 1);
        QVERIFY(Find<QPushButton>(*f.energy, "sBitBtn4")->isEnabled());
        QVERIFY(!Find<QPushButton>(*f.energy, "sBitBtnStopReadEn")->isEnabled());
    }
};

QTEST_MAIN(TestEnergyReading)
#include "tst_energy_reading.moc"
