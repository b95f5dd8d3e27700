// it4416-cli's commands against the simulator: what each prints reads back to the
// simulator's state, in the text for people and in the CSV formats of the window.
#include "CliRun.h"
#include "TimeZone.h"
#include "device/ClockValues.h"
#include "device/CsvFormats.h"
#include "device/DeviceScan.h"
#include "device/MeasuredValues.h"
#include "device/Registers.h"
#include "port/StatusTexts.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QtTest>
#include <cmath>

namespace {
// An ISO 8601 time with its offset from UTC, as the CSV files hold them.
bool IsCsvTime(const QString& field, bool withMs) {
    static const QRegularExpression withOffset(QStringLiteral(
        "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d{3})?(Z|[+-]\\d\\d:\\d\\d)$"));
    const QRegularExpressionMatch m = withOffset.match(field);
    return m.hasMatch() && m.hasCaptured(1) == withMs &&
           QDateTime::fromString(field, withMs ? Qt::ISODateWithMs : Qt::ISODate).isValid();
}

// The line of `lines` that starts with `caption`, without it.
QString ValueOf(const QStringList& lines, const QString& caption) {
    for (const QString& l : lines)
        if (l.startsWith(caption)) return l.mid(caption.size()).trimmed();
    return QStringLiteral("<no %1>").arg(caption);
}
} // namespace

class CliCommandsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<sim::Simulator> sim;
    CliRunner cli;
    QList<QByteArray> requests;

    CliResult run(const QStringList& args) { return cli.run(CliRunner::on(*sim, args)); }

    // Distinct values that keep still, and value 5 without information.
    void fixValues() {
        sim->device().setDrift(false);
        for (int n = 0; n < kMeasuredValueCount; ++n)
            sim->device().setMeasured(n, float(100 + 1.234567 * n));
        sim->device().setNoInfo(5, true);
    }

  private slots:
    // The program runs under C.UTF-8 unless a test says otherwise: what the test computes
    // to compare with is in the same format.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void init() {
        sim = StartedSim();
        QVERIFY(sim);
        requests.clear();
        connect(sim.get(), &sim::Simulator::requestReceived, this,
                [this](const QByteArray& f) { requests << f; });
    }
    void cleanup() { sim.reset(); }

    // The value log's format: its header, a time with milliseconds and offset, then each
    // value with the decimals the page shows, empty without information.
    void valuesCsv() {
        fixValues();
        const CliResult r = run({"values", "--count", "3", "--interval", "0", "--csv"});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.err, QString());
        QVERIFY(r.out.endsWith(u'\n'));
        const QStringList lines = r.outLines();
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0] + u'\n', MeasuredCsvHeader());
        const std::array<float, 29> expected = sim->device().measuredNow();
        for (int row = 1; row < 4; ++row) {
            const QStringList f = lines[row].split(u',');
            QCOMPARE(f.size(), 1 + kMeasuredValueCount);
            QVERIFY2(IsCsvTime(f[0], true), qPrintable(f[0]));
            for (int n = 0; n < kMeasuredValueCount; ++n) {
                const QString& cell = f[n + 1];
                if (n == 5) {
                    QCOMPARE(cell, QString());
                    continue;
                }
                const int decimals = MeasuredValueIndex[size_t(n)].style;
                QCOMPARE(cell.size() - cell.indexOf(u'.') - 1, decimals);
                QVERIFY2(std::abs(cell.toDouble() - expected[size_t(n)]) <=
                             0.5 * std::pow(10.0, -decimals) + 1e-9,
                         qPrintable(cell));
            }
        }
    }

    // For people: each value's name with its unit and the number as the page shows it.
    void valuesText() {
        fixValues();
        const CliResult r = run({"values"});
        QCOMPARE(r.status, 0);
        const QStringList lines = r.outLines();
        QCOMPARE(lines.size(), kMeasuredValueCount);
        const std::array<float, 29> v = sim->device().measuredNow();
        for (int n = 0; n < kMeasuredValueCount; ++n) {
            QVERIFY2(lines[n].startsWith(MeasuredValueName(n) + u' '), qPrintable(lines[n]));
            const QString shown =
                FormatMeasured(MeasuredValueIndex[size_t(n)].style, v[size_t(n)], n == 5);
            QVERIFY2(lines[n].endsWith(u' ' + shown),
                     qPrintable(lines[n] + QStringLiteral(" / ") + shown));
        }
    }

    // Text for people follows the user's regional settings: the decimal and grouping
    // characters change, the digits never do.
    void textInTheUsersFormat_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("hundred");
        QTest::addColumn<QString>("grouped");
        QTest::addColumn<QChar>("decimal");
        QTest::newRow("C") << "C.UTF-8" << "100.000" << "1,234.5679" << QChar(u'.');
        QTest::newRow("en_US") << "en_US.UTF-8" << "100.000" << "1,234.5679" << QChar(u'.');
        QTest::newRow("ru_RU") << "ru_RU.UTF-8" << "100,000" << "1\u00A0234,5679" << QChar(u',');
        QTest::newRow("de_DE") << "de_DE.UTF-8" << "100,000" << "1.234,5679" << QChar(u',');
    }
    void textInTheUsersFormat() {
        QFETCH(QString, locale);
        QFETCH(QString, hundred);
        QFETCH(QString, grouped);
        QFETCH(QChar, decimal);
        sim->device().setDrift(false);
        sim->device().setMeasured(0, 100.0f);
        sim->device().setMeasured(27, 1234.56789f);
        cli.locale = locale;
        const CliResult values = run({"values"});
        cli.locale = QStringLiteral("C.UTF-8");
        QCOMPARE(values.status, 0);
        const QStringList lines = values.outLines();
        QCOMPARE(lines.size(), kMeasuredValueCount);
        QVERIFY2(lines[0].endsWith(u' ' + hundred), qPrintable(lines[0]));
        QVERIFY2(lines[27].endsWith(u' ' + grouped), qPrintable(lines[27]));
        cli.locale = locale;
        const CliResult energy = run({"energy"});
        cli.locale = QStringLiteral("C.UTF-8");
        QCOMPARE(energy.status, 0);
        const QString counter = ValueOf(energy.outLines(), kCounterNames[0]);
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9\u00A0.,]*[0-9]\\%1[0-9]{4}$").arg(decimal))
                     .match(counter)
                     .hasMatch(),
                 qPrintable(counter));
    }

    // Several devices are polled in turn, each answer a row with its address; one that does
    // not answer is named on standard error and gives the no-answer status.
    void valuesOfSeveralDevices() {
        const CliResult r =
            run({"-a", "1,2", "values", "--count", "2", "--interval", "0", "--csv"});
        QCOMPARE(r.status, 4);
        const QStringList lines = r.outLines();
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0] + u'\n', MeasuredCsvHeader(true));
        for (int row = 1; row < 3; ++row)
            QCOMPARE(lines[row].split(u',').value(1), QStringLiteral("1"));
        QCOMPARE(r.errLines(), QStringList(2, QStringLiteral("Адрес 2: ") + kStatusNoAnswer.trimmed()));
        QCOMPARE(requests.size(), 4);
        QCOMPARE(uint8_t(requests[1][0]), uint8_t(2));
    }

    // Three transducers on one line, the one at 5 refusing: each answer is the row the
    // line window logs (the value log's row with the address), in the order of the list.
    void valuesOfTheLine() {
        fixValues(); // before the others: they keep still as the first does
        sim->addDevice(2);
        sim->addDevice(5);
        sim->setAddressFault(5, *sim::Fault::parse("exc:4"));
        const CliResult r =
            run({"--address", "1-2,5,2", "values", "--count", "2", "--interval", "0", "--csv"});
        QCOMPARE(r.status, 5);
        const QStringList lines = r.outLines();
        QCOMPARE(lines.size(), 1 + 2 * 2);
        QCOMPARE(lines[0] + u'\n', MeasuredCsvHeader(true));
        for (int row = 1; row < lines.size(); ++row) {
            const int address = row % 2 ? 1 : 2;
            sim::DeviceModel& d = *sim->deviceAt(uint8_t(address));
            std::array<bool, kMeasuredValueCount> noInfo{};
            for (int n = 0; n < kMeasuredValueCount; ++n) noInfo[size_t(n)] = d.isNoInfo(n);
            const QString expected =
                MeasuredCsvRow(QDateTime::currentDateTime(), d.measuredNow(), noInfo, address);
            QCOMPARE(lines[row].section(u',', 1), expected.section(u',', 1).trimmed());
        }
        QCOMPARE(r.errLines(), QStringList(2, QStringLiteral("Адрес 5: Невосстанавливаемая ошибка")));
        QCOMPARE(requests.size(), 6);
    }

    // Back-to-back polls keep the line's 3.5 characters of silence after each answer before
    // the next request.
    void pollsKeepTheSilence_data() {
        QTest::addColumn<int>("baud");
        QTest::addColumn<qint64>("silenceUs");
        QTest::newRow("1200 baud") << 1200 << qint64(29167);
        QTest::newRow("9600 baud") << 9600 << qint64(3646);
    }
    void pollsKeepTheSilence() {
        QFETCH(int, baud);
        QFETCH(qint64, silenceUs);
        QElapsedTimer clock;
        clock.start();
        QList<qint64> answered, asked;
        connect(sim.get(), &sim::Simulator::answerSent, this,
                [&] { answered << clock.nsecsElapsed(); });
        connect(sim.get(), &sim::Simulator::requestReceived, this,
                [&] { asked << clock.nsecsElapsed(); });
        const CliResult r = run(
            {"-b", QString::number(baud), "values", "--count", "4", "--interval", "0", "--csv"});
        QCOMPARE(r.status, 0);
        QCOMPARE(asked.size(), 4);
        QCOMPARE(answered.size(), 4);
        for (int i = 1; i < 4; ++i)
            QVERIFY2(asked[i] - answered[i - 1] >= 1000 * silenceUs,
                     qPrintable(QString::number(asked[i] - answered[i - 1])));
    }

    void info_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("secondChannel");
        QTest::newRow("one RS-485 channel") << 199 << false;
        QTest::newRow("two channels") << 200 << true;
    }
    void info() {
        QFETCH(int, version);
        QFETCH(bool, secondChannel);
        sim->device().setVersion(uint16_t(version));
        sim->device().setWord(reg::Scheme, 1);
        sim->device().setFloat(reg::Ratios, 10000 * 1.3f);
        sim->device().setFloat(reg::Ratios + 8, 100 * 1.3f);
        const CliResult r = run({"info"});
        QCOMPARE(r.status, 0);
        const QStringList lines = r.outLines();
        QCOMPARE(ValueOf(lines, QStringLiteral("Тип прибора:")), QStringLiteral("ИТ4416"));
        QCOMPARE(ValueOf(lines, QStringLiteral("Версия программы:")), QString::number(version));
        QCOMPARE(ValueOf(lines, QStringLiteral("Номер прибора:")), QStringLiteral("1234"));
        QCOMPARE(ValueOf(lines, QStringLiteral("Канал 1, скорость:")), QStringLiteral("9600"));
        QCOMPARE(ValueOf(lines, QStringLiteral("Канал 1, паритет:")), QStringLiteral("отключен"));
        QCOMPARE(r.out.contains(QStringLiteral("Канал 2, режим:")), secondChannel);
        QCOMPARE(ValueOf(lines, QStringLiteral("Строка индикации 2:")), QStringLiteral("Ток  Ia"));
        QCOMPARE(ValueOf(lines, QStringLiteral("Схема подключения:")),
                 QStringLiteral("трехпроводная"));
        QCOMPARE(ValueOf(lines, QStringLiteral("Коэфф. преобразования напряжения:")),
                 QStringLiteral("10000 / 100 B"));
        QCOMPARE(ValueOf(lines, QStringLiteral("Коэфф. преобразования тока:")),
                 QStringLiteral("100 / 5 A"));
        // Reads only: version, block, display rows, scheme, ratios.
        QCOMPARE(requests.size(), 5);
        for (const QByteArray& f : requests)
            QCOMPARE(uint8_t(f[1]), uint8_t(3));
    }

    void clockRead() {
        sim->device().freezeClock({5, 4, 3, 2, 1, 2020, 4});
        const CliResult r = run({"clock"});
        QCOMPARE(r.status, 0);
        QCOMPARE(ValueOf(r.outLines(), QStringLiteral("Прибор:")),
                 QStringLiteral("02.01.2020 03:04:05"));
        // Years behind: the whole days with the sign.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^-(\\d+) сут \\d\\d:\\d\\d:\\d\\d \\(прибор отстаёт\\)$"))
                .match(ValueOf(r.outLines(), QStringLiteral("Разница:")));
        QVERIFY2(m.hasMatch(), qPrintable(r.out));
        const qint64 days = QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)).secsTo(QDateTime::currentDateTime()) / 86400;
        QVERIFY2(std::abs(m.captured(1).toLongLong() - days) <= 1, qPrintable(m.captured(1)));
    }

    // The difference as it is: its sign (behind or ahead), its whole days; in the CSV the
    // seconds. The device counts whole seconds, and the PC's second may turn between the
    // answer and its reading: a second less is allowed for.
    void clockDifference_data() {
        QTest::addColumn<qint64>("offset"); // the device's clock minus the PC's, s
        QTest::newRow("30 s behind") << qint64(-30);
        QTest::newRow("30 s ahead") << qint64(30);
        QTest::newRow("1 day 2 h behind") << qint64(-26 * 3600);
        QTest::newRow("3 days 5 s ahead") << qint64(3 * 86400 + 5);
        QTest::newRow("in step") << qint64(0);
    }
    void clockDifference() {
        QFETCH(qint64, offset);
        sim->device().setClockOffset(offset * 1000);
        const CliResult text = run({"clock"});
        QCOMPARE(text.status, 0);
        const QString shown = ValueOf(text.outLines(), QStringLiteral("Разница:"));
        QVERIFY2(shown == ClockOffsetText(offset) || shown == ClockOffsetText(offset - 1), qPrintable(shown));
        const CliResult csv = run({"clock", "--csv"});
        QCOMPARE(csv.status, 0);
        const QStringList lines = csv.outLines();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0] + u'\n', ClockCsvHeader());
        const QStringList f = lines[1].split(u',');
        QCOMPARE(f.size(), 3);
        QVERIFY(IsCsvTime(f[0], false) && IsCsvTime(f[1], false));
        const qint64 seconds = f[2].toLongLong();
        QVERIFY2(seconds == offset || seconds == offset - 1, qPrintable(lines[1]));
        QCOMPARE(QDateTime::fromString(f[0], Qt::ISODate).secsTo(QDateTime::fromString(f[1], Qt::ISODate)), seconds);
    }

    // The six clock words go out in one write, seconds first; the clock is read back.
    void clockSet_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QDateTime>("set"); // invalid: the PC's clock
        const QDateTime t(QDate(2021, 5, 6), QTime(7, 8, 9));
        QTest::newRow("given time") << QStringList{"clock", "--set", "2021-05-06 07:08:09"} << t;
        QTest::newRow("PC clock") << QStringList{"clock", "--set-now"} << QDateTime();
    }
    void clockSet() {
        QFETCH(QStringList, args);
        QFETCH(QDateTime, set);
        sim->device().setClockOffset(-5 * 3600 * 1000);
        const QDateTime before = QDateTime::currentDateTime();
        const CliResult r = run(args);
        QCOMPARE(r.status, 0);
        QCOMPARE(r.err, QStringLiteral("Информация записана \n"));
        QCOMPARE(requests.size(), 2);
        const QByteArray w = requests[0];
        QCOMPARE(w.left(7), QByteArray::fromHex("0110090000060c"));
        const QDateTime want = set.isValid() ? set : before;
        const int words[6] = {want.time().second(), want.time().minute(), want.time().hour(),
                              want.date().day(),    want.date().month(),  want.date().year()};
        // The PC's clock may pass a second between `before` and the write.
        for (int i = set.isValid() ? 0 : 1; i < 6; ++i)
            QCOMPARE(int(uint8_t(w[7 + 2 * i])) << 8 | uint8_t(w[8 + 2 * i]), words[i]);
        const QDateTime device =
            QDateTime::fromString(ValueOf(r.outLines(), QStringLiteral("Прибор:")),
                                  QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        QVERIFY(device.isValid());
        QVERIFY2(std::abs(want.secsTo(device)) <= 2, qPrintable(device.toString()));
    }

    // CSV for a file that cron appends to: --no-header leaves the header out, and with -a
    // every row carries its address, one device or several.
    void csvWithoutHeader_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("fields");
        QTest::addColumn<QString>("header"); // the header the same run has without --no-header
        QTest::newRow("values") << QStringList{"values", "--csv"} << 1 << 30 << MeasuredCsvHeader();
        QTest::newRow("values, -a") << QStringList{"-a", "1", "values", "--csv"} << 1 << 31
                                    << MeasuredCsvHeader(true);
        QTest::newRow("energy") << QStringList{"energy", "--csv"} << 1 << 6 << CountersCsvHeader(true);
        QTest::newRow("energy, -a") << QStringList{"-a", "1", "energy", "--csv"} << 1 << 7
                                    << CountersCsvHeader(true, true);
        QTest::newRow("clock") << QStringList{"clock", "--csv"} << 1 << 3 << ClockCsvHeader();
        QTest::newRow("clock, -a") << QStringList{"-a", "1", "clock", "--csv"} << 1 << 4 << ClockCsvHeader(true);
        QTest::newRow("scan") << QStringList{"scan", "--quick", "--csv"} << 1 << 5
                              << kFoundDeviceColumns.join(u',') + u'\n';
        QTest::newRow("profile") << QStringList{"profile", "3min", "--csv", "-"} << 20 << 6 << ProfileCsvHeader();
    }
    void csvWithoutHeader() {
        QFETCH(QStringList, args);
        QFETCH(int, rows);
        QFETCH(int, fields);
        QFETCH(QString, header);
        const CliResult with = run(args);
        QCOMPARE(with.status, 0);
        QCOMPARE(with.outLines().value(0) + u'\n', header);
        QCOMPARE(with.outLines().size(), 1 + rows);
        const CliResult without = run(args + QStringList{"--no-header"});
        QCOMPARE(without.status, 0);
        const QStringList lines = without.outLines();
        QCOMPARE(lines.size(), rows);
        for (const QString& l : lines) {
            QVERIFY2(l.at(0).isDigit(), qPrintable(l)); // a time or an address, no title
            QCOMPARE(l.count(u',') + 1, fields);
            if (args.contains(QStringLiteral("-a"))) QCOMPARE(l.section(u',', 1, 1), QStringLiteral("1"));
        }
    }

    // Runs with one address and with several append to one file: the same columns.
    void runsShareAFile() {
        sim->addDevice(2);
        QString file; // what ">> values.csv" collects
        for (const QStringList& args : {QStringList{"-a", "1", "values", "--csv"},
                                        QStringList{"-a", "1,2", "values", "--csv", "--no-header"},
                                        QStringList{"-a", "2", "values", "--csv", "--no-header"}}) {
            const CliResult r = run(args);
            QCOMPARE(r.status, 0);
            file += r.out;
        }
        const QStringList lines = file.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1 + 1 + 2 + 1);
        QCOMPARE(lines[0] + u'\n', MeasuredCsvHeader(true));
        QStringList addresses;
        for (const QString& l : lines.mid(1)) {
            QCOMPARE(l.count(u','), lines[0].count(u','));
            addresses << l.section(u',', 1, 1);
        }
        QCOMPARE(addresses, (QStringList{"1", "1", "2", "2"}));
    }

    void energy_data() {
        QTest::addColumn<bool>("csv");
        QTest::newRow("text") << false;
        QTest::newRow("csv") << true;
    }
    void energy() {
        QFETCH(bool, csv);
        const QDateTime cleared(QDate::currentDate().addDays(-1), QTime(6, 30, 0));
        sim->device().setClearingDate(cleared);
        const CliResult r = run(csv ? QStringList{"energy", "--csv"} : QStringList{"energy"});
        QCOMPARE(r.status, 0);
        const std::array<float, 4> counters =
            sim->device().energyCounters(QDateTime::currentDateTime());
        const QStringList lines = r.outLines();
        QStringList shown;
        if (csv) {
            QCOMPARE(lines.size(), 2);
            QCOMPARE(lines[0] + u'\n', CountersCsvHeader(true));
            const QStringList f = lines[1].split(u',');
            QCOMPARE(f.size(), 6);
            QVERIFY(IsCsvTime(f[0], false));
            QCOMPARE(f[5], CsvTime(cleared));
            shown = f.mid(1, 4);
        } else {
            QCOMPARE(lines.size(), 5);
            for (int i = 0; i < 4; ++i)
                shown << ValueOf(lines, kCounterNames[size_t(i)]).remove(u',');
            QCOMPARE(ValueOf(lines, QStringLiteral("Дата очистки")),
                     cleared.toString(QStringLiteral("dd.MM.yyyy  hh:mm:ss")));
        }
        // The counters grow while they are read: a tenth of a per cent.
        for (int i = 0; i < 4; ++i)
            QVERIFY2(std::abs(shown[i].toDouble() - counters[size_t(i)]) <=
                         1e-3 * counters[size_t(i)] + 1e-3,
                     qPrintable(shown[i]));
    }

    // The 3-minute profile into a file, the 30-minute one back to a recent clearing to
    // standard output: the energy page's CSV, the intervals back from the present one.
    void profileCsv_data() {
        QTest::addColumn<bool>("thirty");
        QTest::newRow("3min to a file") << false;
        QTest::newRow("30min to standard output") << true;
    }
    void profileCsv() {
        QFETCH(bool, thirty);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("profile.csv"));
        const QDateTime now = QDateTime::currentDateTime();
        sim->device().setClearingDate(now.addSecs(-3 * 3600));
        const CliResult r =
            run({"profile", thirty ? "30min" : "3min", "--csv", thirty ? "-" : path});
        QCOMPARE(r.status, 0);
        QString text = r.out;
        if (!thirty) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            text = QString::fromUtf8(f.readAll());
        }
        const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
        const int step = thirty ? k30minStep : k3minStep;
        // Three hours back: the present interval, six or seven before it down to the clearing.
        const int records = thirty ? ExpectedRecords(now, now.addSecs(-3 * 3600)) : 20;
        QVERIFY2(std::abs(int(lines.size()) - 1 - records) <= 1, qPrintable(text));
        QCOMPARE(lines[0] + u'\n', ProfileCsvHeader());
        const QDateTime first = QDateTime::fromString(lines[1].section(u',', 0, 0), Qt::ISODate);
        QVERIFY(std::abs(first.secsTo(IntervalStart(now, step, 0))) <= step);
        for (int row = 1; row < lines.size(); ++row) {
            const QStringList f = lines[row].split(u',');
            QCOMPARE(f.size(), 6);
            QVERIFY(IsCsvTime(f[0], false));
            QCOMPARE(QDateTime::fromString(f[0], Qt::ISODate).secsTo(first),
                     qint64(step) * (row - 1));
            QCOMPARE(f[5].contains(QStringLiteral("id:")), !thirty);
        }
        QVERIFY(r.err.contains(QStringLiteral("Прочитано записей: %1").arg(lines.size() - 1)));
    }

    // Moscow time has no summer time: a 30-minute reading ends after the first interval that
    // starts earlier than the clearing plus an hour. The program inherits the zone.
    void profileEndWithoutSummerTime_data() {
        QTest::addColumn<int>("back"); // the clearing: the start of the interval this many back
        QTest::addColumn<int>("rows");
        QTest::newRow("half an hour back") << 1 << 1;
        QTest::newRow("an hour and a half back") << 3 << 3;
    }
    void profileEndWithoutSummerTime() {
        QFETCH(int, back);
        QFETCH(int, rows);
        const TimeZoneScope zone("Europe/Moscow");
        // Clear of an interval boundary while the program reads.
        const auto boundaryIn = [] {
            const QDateTime now = QDateTime::currentDateTime();
            return now.secsTo(IntervalStart(now, k30minStep, -1));
        };
        QTRY_VERIFY_WITH_TIMEOUT(boundaryIn() > 10, 15000);
        const QDateTime now = QDateTime::currentDateTime();
        sim->device().setClearingDate(IntervalStart(now, k30minStep, back));
        const CliResult r = run({"profile", "30min", "--csv", "-"});
        QCOMPARE(r.status, 0);
        const QStringList lines = r.outLines();
        QCOMPARE(lines.size(), 1 + rows);
        QVERIFY(lines.last().startsWith(CsvTime(IntervalStart(now, k30minStep, rows - 1)) + u','));
        QVERIFY(r.err.contains(QStringLiteral("Прочитано записей: %1").arg(rows)));
    }

    void scan_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("out");
        const QStringList found{"3", "9600", "отключен", "200", "ИТ4416"};
        QTest::newRow("text") << QStringList{"scan", "--addresses", "1-4", "--speeds",
                                             "9600", "--parities",  "none"}
                              << 0 << QStringList{kFoundDeviceColumns.join(u' '), found.join(u' ')};
        QTest::newRow("csv, quick")
            << QStringList{"scan", "--quick", "--csv"} << 0
            << QStringList{kFoundDeviceColumns.join(u','), found.join(u',')};
        QTest::newRow("nobody there")
            << QStringList{"scan", "--addresses", "5-6", "--speeds", "9600", "--parities", "none"}
            << 4 << QStringList{kFoundDeviceColumns.join(u' ')};
    }
    void scan() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QStringList, out);
        sim->device().setAddress(3);
        const CliResult r = run(args);
        QCOMPARE(r.status, status);
        QStringList lines = r.outLines();
        for (QString& l : lines)
            l = l.simplified();
        QCOMPARE(lines, out);
        QCOMPARE(r.err.trimmed(), ScanEndText(false, int(out.size()) - 1));
    }
};

QTEST_GUILESS_MAIN(CliCommandsTest)
#include "tst_cli_commands.moc"
