// The energy page against the simulator: counters, clearing date and the confirmed
// clearing, also with an address that is no number; both profile readings with their rows,
// times, notes, chart and CSV; an invalid clearing date, the end of the record numbers, an
// answer counting too many records, and a CSV file that cannot be written.
#include "EnergyTestKit.h"
#include "SimFixture.h"
#include "TimeZone.h"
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
void waitIdle(SimFixture& f) { QTRY_VERIFY_WITH_TIMEOUT(!f.m->AwaitingAnswer(), 12000); }

// Answers every question with `yes` while it lives.
struct Answer {
    explicit Answer(bool yes) { SetQuestionAnswerer([yes](const QString&) { return yes; }); }
    ~Answer() { SetQuestionAnswerer({}); }
};
} // namespace

class TestEnergy : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale::c());
        // Where a 30-minute reading ends depends on summer time: Moscow time has none.
        UseTimeZone("Europe/Moscow");
    }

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
        QCOMPARE(f.m->statistics().noAnswers, uint16_t(0));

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
        awayFromBoundary(k3minStep);
        const QDateTime started = QDateTime::currentDateTime();
        Find<QPushButton>(*f.energy, "sBitBtn4")->click();
        QVERIFY(Find<QPushButton>(*f.energy, "sBitBtnStopReadEn")->isEnabled());
        QVERIFY(!Find<QPushButton>(*f.energy, "sBitBtn4")->isEnabled());
        waitReadingEnd(f);
        ProfileView* v = profileView(f, 0);
        QCOMPARE(tableRows(v), 20);
        QCOMPARE(v->RecordCount(), 20);
        QCOMPARE(points(v), 20);
        // 57 minutes: the time every 10 minutes.
        checkProfileChart(v, 10 * 60000, QStringLiteral("HH:mm"));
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
        const QDateTime clearing = ClearingForRecords(now, 4);
        f.sim.device().setClearingDate(clearing);
        f.sim.device().setProfileNoInfo(10, 1);
        Find<QTabWidget>(*f.energy, "sPageControlEn")->setCurrentIndex(1);
        Find<QPushButton>(*f.energy, "sBitBtn4")->click();
        waitReadingEnd(f);
        ProfileView* v = profileView(f, 1);
        // Back to the interval that holds the clearing plus an hour: k = 0 .. 3.
        QCOMPARE(tableRows(v), 4);
        QCOMPARE(cell(v, 0, 1), IntervalStart(now, k30minStep, 0).time().toString(QStringLiteral("HH:mm:ss")));
        QCOMPARE(cell(v, 3, 1), IntervalStart(now, k30minStep, 3).time().toString(QStringLiteral("HH:mm:ss")));
        QCOMPARE(cell(v, 1, 2), QStringLiteral("нет информ."));
        QVERIFY(cell(v, 0, 6).contains(QStringLiteral("сезон:")) && !cell(v, 0, 6).contains(QStringLiteral("id:")));
        QCOMPARE(points(v), 3); // the record without information is left out
        // An hour and a half: the time every quarter of an hour.
        checkProfileChart(v, 15 * 60000, QStringLiteral("HH:mm"));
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
        // The reply holds the answer's bytes alone: nothing of an earlier exchange can follow
        // them, so the records beyond the answer cannot be shown from old bytes.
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

    // A clearing that cannot be addressed sends nothing and leaves the page as it was.
    void clearingWithAnAddressThatIsNoNumber() {
        SimFixture f;
        openEnergy(f);
        f.conn->energyAddressEdit->setText(QString());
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
