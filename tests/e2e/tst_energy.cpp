// The energy page against the simulator: counters, clearing date and the confirmed
// clearing; both profile readings with their rows, times, notes, chart and CSV; an interval
// boundary during a reading; the stop button, a failure in the middle of a download, an
// invalid clearing date and the end of the record numbers.
#include "SimFixture.h"
#include "port/StatusTexts.h"
#include "pages/energy/ProfileView.h"
#include "platform/FormatFloat.h"
#include "platform/TTimer.h"

#include <QChartView>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

namespace {
void openEnergy(SimFixture& f) {
    f.w->ShowAllPages();
    f.w->PageControl1->setCurrentIndex(4);
}
void waitIdle(SimFixture& f) { QTRY_VERIFY_WITH_TIMEOUT(!f.m->AwaitingAnswer(), 12000); }
void waitReadingEnd(SimFixture& f, int ms = 15000) { QTRY_VERIFY_WITH_TIMEOUT(!f.energy->ReadingRunning(), ms); }
// The profile of tab 0 (3-minute) or 1 (30-minute), and its table, chart and CSV button.
ProfileView* profileView(SimFixture& f, int tab) {
    return Find<ProfileView>(*f.energy, tab == 0 ? "sPageControl3min" : "sPageControl30min");
}
bool threeMinute(ProfileView* v) { return v->objectName() == QLatin1String("sPageControl3min"); }
QTableView* table(ProfileView* v) {
    return Find<QTableView>(*v, threeMinute(v) ? "StringGrid3min" : "StringGrid30min");
}
QChartView* chart(ProfileView* v) {
    return Find<QChartView>(*v, threeMinute(v) ? "Chart3min" : "Chart2");
}
QPushButton* saveButton(ProfileView* v) {
    return Find<QPushButton>(*v, threeMinute(v) ? "BtnSave3minCsv" : "BtnSave30minCsv");
}
// The text of a table cell as the table shows it.
QString text(ProfileView* v, int row, int column) {
    return table(v)->model()->index(row, column).data().toString();
}
QString cell(ProfileView* v, int row, int column) { return text(v, row, column).trimmed(); }
int tableRows(ProfileView* v) { return table(v)->model()->rowCount(); }
int points(ProfileView* v) {
    return int(static_cast<QLineSeries*>(chart(v)->chart()->series().value(0))->count());
}
QString number(float v) { return FormatFloat(QStringLiteral("#,##0.000"), double(v)); }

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

// Answers every question with `yes` while it lives.
struct Answer {
    explicit Answer(bool yes) { SetQuestionAnswerer([yes](const QString&) { return yes; }); }
    ~Answer() { SetQuestionAnswerer({}); }
};
} // namespace

class TestEnergy : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void countersAndClearingDate() {
        SimFixture f;
        openEnergy(f);
        f.sim.device().setClearingDate(QDateTime(QDate(2024, 9, 3), QTime(14, 7, 5)));
        Find<QPushButton>(*f.energy, "sBitBtnReadEnergy")->click();
        waitIdle(f);
        const float ap = f.sim.device().readFloat(2560);
        QVERIFY(ap > 0);
        QVERIFY(std::abs(Find<QLabel>(*f.energy, "sLabelsEnergyAp")->text().toDouble() - ap) / ap <
                0.01);
        QCOMPARE(Find<QLabel>(*f.energy, "sLabelsEnergyAm")->text(), QStringLiteral("0.0000"));
        Find<QPushButton>(*f.energy, "sBitBtnReadClrEnergyTime")->click();
        waitIdle(f);
        QCOMPARE(Find<QLabel>(*f.energy, "sLabelClrEnergyTime")->text(),
                 QStringLiteral("03.09.2024  14:07:05"));
        QCOMPARE(f.status(), kStatusDone);
    }

    void clearingAsksFirst() {
        SimFixture f;
        openEnergy(f);
        {
            Answer no(false);
            Find<QPushButton>(*f.energy, "sBitBtnEnClear")->click();
        }
        QCOMPARE(f.sim.requestCount(), 0);
        QVERIFY(Find<QPushButton>(*f.energy, "sBitBtnEnClear")->isEnabled());
        QVERIFY(f.log.texts.value(0).contains(QStringLiteral("Очистить")));

        Answer yes(true);
        // A device that takes longer than the usual 3 s is still waited for.
        f.sim.queueFault({sim::Fault::Delay, 0, {}, 3500, 0});
        Find<QPushButton>(*f.energy, "sBitBtnEnClear")->click();
        QCOMPARE(f.status(), QStringLiteral("  Ждите. Идет очистка информации..."));
        QVERIFY(!Find<QPushButton>(*f.energy, "sBitBtnEnClear")->isEnabled());
        QCOMPARE(f.m->answerWait(), 10000);
        waitIdle(f);
        QCOMPARE(f.sim.device().clearings(), 1);
        QVERIFY(Find<QPushButton>(*f.energy, "sBitBtnEnClear")->isEnabled());
        QVERIFY(f.log.texts.contains(QStringLiteral("Информация записана ")));
        QCOMPARE(f.m->answerWait(), 3000);
        QCOMPARE(f.m->NoAnswerCount, uint16_t(0));

        // Refused: the button stays disabled until a later time-out gives it back.
        f.shortTimeOut();
        f.sim.queueFault({sim::Fault::Exception, 4, {}, 0, 0});
        Find<QPushButton>(*f.energy, "sBitBtnEnClear")->click();
        waitIdle(f);
        QVERIFY(!Find<QPushButton>(*f.energy, "sBitBtnEnClear")->isEnabled());
        f.sim.queueFault({sim::Fault::Drop, 0, {}, 0, 0});
        Find<QPushButton>(*f.energy, "sBitBtnReadEnergy")->click();
        QTRY_VERIFY_WITH_TIMEOUT(Find<QPushButton>(*f.energy, "sBitBtnEnClear")->isEnabled(), 4000);
    }

    void threeMinuteProfile() {
        SimFixture f;
        openEnergy(f);
        QList<QByteArray> requests;
        QObject::connect(&f.sim, &sim::Simulator::requestReceived, [&](const QByteArray& r) { requests << r; });
        Find<QTabWidget>(*f.energy, "sPageControlEn")->setCurrentIndex(0);
        const QDateTime started = QDateTime::currentDateTime();
        Find<QPushButton>(*f.energy, "sBitBtn4")->click();
        QVERIFY(Find<QPushButton>(*f.energy, "sBitBtnStopReadEn")->isEnabled());
        QVERIFY(!Find<QPushButton>(*f.energy, "sBitBtn4")->isEnabled());
        waitReadingEnd(f);
        ProfileView* v = profileView(f, 0);
        QCOMPARE(tableRows(v), 20);
        QCOMPARE(v->RecordCount(), 20);
        QCOMPARE(points(v), 20);
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].left(9), QByteArray::fromHex("0114" "0C" "0000" "0000" "0050"));
        QCOMPARE(requests[1].left(9), QByteArray::fromHex("0114" "0C" "0000" "000A" "0050"));
        for (int row : {0, 1, 19}) {
            const QDateTime t = IntervalStart(started, k3minStep, row);
            QCOMPARE(cell(v, row, 1), t.time().toString(QStringLiteral("HH:mm:ss")));
            QCOMPARE(cell(v, row, 0), t.toString(QStringLiteral("dd.MM")));
            // The cell holds the text alone; its indent is drawn.
            QCOMPARE(text(v, row, 0), t.toString(QStringLiteral("dd.MM")));
            QCOMPARE(text(v, row, 1), t.time().toString(QStringLiteral("HH:mm:ss")));
            const auto sent = f.sim.device().profileRecord(0, row, started);
            QCOMPARE(cell(v, row, 2), number(sent.value(0)));
            QCOMPARE(cell(v, row, 4), number(sent.value(2)));
            QCOMPARE(cell(v, row, 6).trimmed(), ProfileNote(sent.status, true).trimmed());
        }
        QVERIFY(!Find<QPushButton>(*f.energy, "sBitBtnStopReadEn")->isEnabled());
        QVERIFY(Find<QPushButton>(*f.energy, "sBitBtn4")->isEnabled());
        QCOMPARE(Find<QLabel>(*f.energy, "sLabelTimeReadEn")->text(),
                 IntervalStart(started, k3minStep, 19).time().toString(QStringLiteral("HH:mm:ss")));

        // A stop during the first block still shows that block, and ends the reading.
        Find<QPushButton>(*f.energy, "sBitBtn4")->click();
        Find<QPushButton>(*f.energy, "sBitBtnStopReadEn")->click();
        waitReadingEnd(f);
        QCOMPARE(tableRows(v), 10);
    }

    void thirtyMinuteProfileToTheClearing() {
        SimFixture f;
        openEnergy(f);
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime clearing = IntervalStart(now, k30minStep, 3).addSecs(600); // inside the 4th interval back
        f.sim.device().setClearingDate(clearing);
        f.sim.device().setProfileNoInfo(10, 1);
        Find<QTabWidget>(*f.energy, "sPageControlEn")->setCurrentIndex(1);
        Find<QPushButton>(*f.energy, "sBitBtn4")->click();
        waitReadingEnd(f);
        ProfileView* v = profileView(f, 1);
        // Back to the interval that holds the clearing: k = 0 .. 3.
        QCOMPARE(tableRows(v), 4);
        QCOMPARE(cell(v, 0, 1), IntervalStart(now, k30minStep, 0).time().toString(QStringLiteral("HH:mm:ss")));
        QCOMPARE(cell(v, 3, 1), IntervalStart(now, k30minStep, 3).time().toString(QStringLiteral("HH:mm:ss")));
        QCOMPARE(cell(v, 1, 2), QStringLiteral("нет информ."));
        QVERIFY(cell(v, 0, 6).contains(QStringLiteral("сезон:")) && !cell(v, 0, 6).contains(QStringLiteral("id:")));
        QCOMPARE(points(v), 3); // the record without information is left out
        QCOMPARE(Find<QProgressBar>(*f.energy, "ProgressBarProfile")->value(),
                 Find<QProgressBar>(*f.energy, "ProgressBarProfile")->maximum());
        QVERIFY(!Find<QLabel>(*f.energy, "sLabelClrEnergyTime")->text().isEmpty());

        // CSV: a header row, ISO dates, exactly the rows of the table.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p30.csv"));
        const QStringList lines = SavedLines(saveButton(v), path);
        QCOMPARE(lines.size(), 5);
        QVERIFY(lines[0].startsWith(QStringLiteral("Дата и время,А +")));
        QVERIFY(lines[1].startsWith(CsvTime(IntervalStart(now, k30minStep, 0)) + u','));
        QVERIFY(lines[2].contains(QStringLiteral(",,"))); // no information: an empty field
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
        f.sim.device().setClearingDate(IntervalStart(started, k30minStep, rows - 1).addSecs(60));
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

    void stopAndFailureEndWhereTheyStand() {
        SimFixture f;
        f.shortTimeOut();
        openEnergy(f);
        f.sim.device().setClearingDate(QDateTime::currentDateTime().addDays(-3));
        Find<QTabWidget>(*f.energy, "sPageControlEn")->setCurrentIndex(1);
        int answered = 0;
        QObject::connect(f.m, &ModbusMaster::answerHandled, [&](uint8_t kind) {
            if (kind == 36 && ++answered == 3) f.sim.setAnswering(false);
        });
        Find<QPushButton>(*f.energy, "sBitBtn4")->click();
        waitReadingEnd(f);
        ProfileView* v = profileView(f, 1);
        QCOMPARE(tableRows(v), 3);
        QCOMPARE(v->RecordCount(), 3);
        QCOMPARE(points(v), 3);
        QVERIFY(!Find<QPushButton>(*f.energy, "sBitBtnStopReadEn")->isEnabled());
        QVERIFY(Find<QPushButton>(*f.energy, "sBitBtn4")->isEnabled());

        // A stop discards the answer that comes next.
        f.sim.setAnswering(true);
        answered = 100;
        QObject::connect(f.m, &ModbusMaster::answerHandled, [&](uint8_t kind) {
            if (kind == 36 && v->RecordCount() == 2) f.energy->sBitBtnStopReadEnClick();
        });
        Find<QPushButton>(*f.energy, "sBitBtn4")->click();
        waitReadingEnd(f);
        QCOMPARE(v->RecordCount(), 2);
        QCOMPARE(tableRows(v), 2);
    }

    // A failure of a reading's request ends the reading where it stands, in either profile.
    void failureEndsTheReading_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("failing");  // the request that fails, 1 the first
        QTest::addColumn<int>("kind");     // sim::Fault::Kind
        QTest::addColumn<int>("rows");     // rows that stay
        QTest::newRow("3-minute, no answer") << 0 << 2 << int(sim::Fault::Drop) << 10;
        QTest::newRow("3-minute, bad CRC") << 0 << 2 << int(sim::Fault::BadCrc) << 10;
        QTest::newRow("3-minute, exception") << 0 << 1 << int(sim::Fault::Exception) << 0;
        QTest::newRow("30-minute, clearing date refused") << 1 << 1 << int(sim::Fault::Exception) << 0;
        QTest::newRow("30-minute, no answer") << 1 << 4 << int(sim::Fault::Drop) << 2;
        QTest::newRow("30-minute, bad CRC") << 1 << 4 << int(sim::Fault::BadCrc) << 2;
        QTest::newRow("30-minute, exception") << 1 << 4 << int(sim::Fault::Exception) << 2;
    }
    void failureEndsTheReading() {
        QFETCH(int, tab);
        QFETCH(int, failing);
        QFETCH(int, kind);
        QFETCH(int, rows);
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
        QCOMPARE(tableRows(v), rows);
        QCOMPARE(points(v), rows);
        QVERIFY(Find<QPushButton>(*f.energy, "sBitBtn4")->isEnabled());
        QVERIFY(!Find<QPushButton>(*f.energy, "sBitBtnStopReadEn")->isEnabled());
        QCOMPARE(f.sim.requestCount(), failing);
    }

    void invalidClearingDateAndLastRecordNumber() {
        SimFixture f;
        openEnergy(f);
        Find<QTabWidget>(*f.energy, "sPageControlEn")->setCurrentIndex(1);
        f.sim.device().setClearingWords({0, 0, 0, 0, 0, 0, 0});
        Find<QPushButton>(*f.energy, "sBitBtn4")->click();
        waitReadingEnd(f);
        QCOMPARE(profileView(f, 1)->RecordCount(), 1);
        QCOMPARE(f.log.texts.size(), 1);
        QVERIFY(f.log.texts[0].contains(QStringLiteral("Дата очистки")));

        // The record numbers end at 32767: the reading stops there, on row 32768.
        f.sim.device().setClearingDate(QDateTime::currentDateTime().addYears(-3));
        QObject::connect(f.m, &ModbusMaster::answerHandled, [&](uint8_t kind) {
            if (kind == 36 && f.energy->Download().rowsRead() == 1) f.energy->Download().setNextRow(32766);
        });
        Find<QPushButton>(*f.energy, "sBitBtn4")->click();
        waitReadingEnd(f);
        QCOMPARE(f.log.texts.size(), 2);
        QVERIFY(f.log.texts[1].contains(QStringLiteral("32768")));
        QCOMPARE(tableRows(profileView(f, 1)), 32768);
        QVERIFY(!cell(profileView(f, 1), 32767, 1).isEmpty());
    }

    // A 3-minute answer whose byte 3 counts more records than were asked for: only the
    // records asked for are in the answer, so only they are shown.
    void threeMinuteAnswerCountingTooManyRecords() {
        SimFixture f;
        openEnergy(f);
        Find<QTabWidget>(*f.energy, "sPageControlEn")->setCurrentIndex(0);
        f.sim.setAnswering(false);
        // What an earlier exchange left behind the answer in the receive buffer.
        std::fill(f.m->RxFrame.begin() + 187, f.m->RxFrame.end(), uint8_t(0x41));
        const QDateTime started = QDateTime::currentDateTime();
        QObject::connect(f.m, &ModbusMaster::frameSent, [&](const QByteArray& rq) {
            if (uint8_t(rq[1]) != 0x14) return;
            const int first = uint8_t(rq[5]) << 8 | uint8_t(rq[6]);
            QByteArray a = QByteArray::fromHex("0114" "0C" "FF" "06");
            for (int i = 0; i < 10; ++i) a += f.sim.device().profileRecord(0, first + i, started).bytes();
            f.sim.sendRaw(sim::WithCrc(a));
        });
        Find<QPushButton>(*f.energy, "sBitBtn4")->click();
        waitReadingEnd(f);
        ProfileView* v = profileView(f, 0);
        QCOMPARE(tableRows(v), 20);
        QCOMPARE(v->RecordCount(), 20);
        QCOMPARE(points(v), 20);
    }

    // Another request of the page in the pause before the next record of a 30-minute
    // reading: the reading goes on to the clearing date all the same and ends.
    void requestInThePauseOfAReading() {
        SimFixture f;
        f.shortTimeOut();
        openEnergy(f);
        const QDateTime now = QDateTime::currentDateTime();
        f.sim.device().setClearingDate(IntervalStart(now, k30minStep, 5).addSecs(60));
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

    // Another request of the page sent in place of a record's request in flight: the record
    // is asked for again once the line is free, and the reading goes on to the clearing date.
    void requestReplacingTheRequestOfAReading() {
        SimFixture f;
        f.shortTimeOut();
        openEnergy(f);
        const QDateTime now = QDateTime::currentDateTime();
        f.sim.device().setClearingDate(IntervalStart(now, k30minStep, 5).addSecs(60));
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
            if (kind == 36 && v->RecordCount() == 2) f.conn->Edit12->setText(QString());
        });
        Find<QPushButton>(*f.energy, "sBitBtn4")->click();
        waitReadingEnd(f, 5000);
        QCOMPARE(v->RecordCount(), 2);
        QCOMPARE(tableRows(v), 2);
        QCOMPARE(f.log.texts.size(), 1);
        QVERIFY(Find<QPushButton>(*f.energy, "sBitBtn4")->isEnabled());
        QVERIFY(!Find<QPushButton>(*f.energy, "sBitBtnStopReadEn")->isEnabled());
    }

    // A clearing that cannot be addressed sends nothing and leaves the page as it was.
    void clearingWithAnAddressThatIsNoNumber() {
        SimFixture f;
        openEnergy(f);
        f.conn->Edit12->setText(QString());
        Answer yes(true);
        Find<QPushButton>(*f.energy, "sBitBtnEnClear")->click();
        QCOMPARE(f.sim.requestCount(), 0);
        QVERIFY(!f.m->AwaitingAnswer());
        QCOMPARE(f.log.texts.size(), 2); // the question, then the error report
        QVERIFY(Find<QPushButton>(*f.energy, "sBitBtnEnClear")->isEnabled());
        QVERIFY(f.status() != QStringLiteral("  Ждите. Идет очистка информации..."));
        QCOMPARE(f.m->answerWait(), 3000);
    }

    void csvThatCannotBeWritten() {
        SimFixture f;
        openEnergy(f);
        Find<QPushButton>(*f.energy, "sBitBtnReadEnergy")->click();
        waitIdle(f);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("energy.csv"));
        const QStringList lines =
            SavedLines(Find<QPushButton>(*f.energy, "BtnSaveEnergyCsv"), path);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[1].split(u',').size(), 5);
        {
            SaveTo to(dir.filePath(QStringLiteral("missing/energy.csv")));
            Find<QPushButton>(*f.energy, "BtnSaveEnergyCsv")->click();
        }
        QVERIFY(f.log.texts.value(0).startsWith(QStringLiteral("Не удалось сохранить файл")));
    }
};

QTEST_MAIN(TestEnergy)
#include "tst_energy.moc"
