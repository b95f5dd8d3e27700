// profile: a power profile read as the energy page reads it (the device layer's
// ProfileDownload with the page's pauses, clear of interval boundaries), its progress on
// standard error at most once a second; then the rows read, as an aligned table on standard
// output or as the page's profile CSV. A stop or a failed request keeps the rows read so far.
// The CSV file is made ready before the first request, so a path that cannot take it costs
// no reading; an earlier file there stays whole until the rows replace it, and rows that
// cannot be saved after all go to standard output rather than being lost.
#include "Commands.h"
#include "Console.h"
#include "ExitStatus.h"
#include "Line.h"
#include "MachineFormats.h"
#include "device/CsvFormats.h"
#include "device/ProfileDownload.h"
#include "device/RequestKinds.h"
#include "platform/FileWriting.h"
#include "port/ModbusMaster.h"

#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>
#include <optional>

namespace {
constexpr qint64 kProgressEveryMs = 1000;

QString tableText(const QList<ProfileDownload::Row>& rows, bool withId) {
    QList<QStringList> cells = {ProfileCsvHeader().trimmed().split(u',')};
    for (const ProfileDownload::Row& r : rows) {
        QStringList line{r.start.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))};
        for (size_t i = 0; i < 4; ++i)
            line << FormatMeasured(3, r.record.values[i], r.record.noInfo[i]);
        cells << (line << ProfileNote(r.record.status, withId));
    }
    return AlignedRows(cells, {1, 2, 3, 4});
}

// Writes the rows where --csv says: into `file` (open), to standard output behind the CSV
// header already there, or as the table; Done or Failed.
int writeRows(const QList<ProfileDownload::Row>& rows, const Options& o,
              std::optional<WholeFile>& file) {
    const bool withId = !o.profile30min;
    if (o.csvFile.isEmpty()) return Out(tableText(rows, withId)) ? status::Done : status::Failed;
    QString csv;
    for (const ProfileDownload::Row& r : rows)
        csv += ProfileCsvRow(r.start, r.record, withId);
    csv = CsvInDialect(o, csv, false);
    if (!file) return Out(csv) ? status::Done : status::Failed;
    const QString header = o.noHeader ? QString() : CsvInDialect(o, ProfileCsvHeader(), true);
    if (file->commit([&](QTextStream& out) { out << header << csv; }))
        return status::Done;
    // What was read is not thrown away.
    Err(SaveFailedText(o.csvFile, file->error()) +
        QStringLiteral(" \rПрочитанные записи выведены в стандартный вывод."));
    Out(header + csv);
    return status::Failed;
}
} // namespace

int RunProfile(Line& line, const Options& o) {
    // The output is made ready before the first request: the file, or the CSV header on
    // standard output.
    std::optional<WholeFile> file;
    if (!o.csvFile.isEmpty() && o.csvFile != QLatin1String("-")) {
        file.emplace(o.csvFile);
        if (!file->open()) {
            Err(SaveFailedText(o.csvFile, file->error()) +
                QStringLiteral(" \rЧтение профиля не начато."));
            return status::Failed;
        }
    } else if (!o.csvFile.isEmpty() && !o.noHeader && !Out(CsvInDialect(o, ProfileCsvHeader(), true))) {
        return status::Failed;
    }
    ProfileDownload download;
    download.start(o.profile30min ? ProfileDownload::Profile::ThirtyMinute
                                  : ProfileDownload::Profile::ThreeMinute,
                   uint16_t(o.addresses.first()), QDateTime::currentDateTime());
    QList<ProfileDownload::Row> rows;
    QElapsedTimer clock;
    clock.start();
    TimeLeft timeLeft;
    timeLeft.Start();
    qint64 shownAt = -kProgressEveryMs;
    const auto progress = [&](bool now) {
        if (!now && clock.elapsed() - shownAt < kProgressEveryMs) return;
        shownAt = clock.elapsed();
        const int done = rows.isEmpty() ? 0 : rows.last().index + 1;
        const int total = download.step() == ProfileDownload::Step::ClearingDate
                              ? 0
                              : std::max(download.expectedRecords(), done);
        Err(ProfileProgressText(done, total, timeLeft.Seconds(total)));
    };
    progress(true);
    int result = status::Done;
    int pause = 0;
    while (download.running()) {
        if (!line.wait(pause)) break;
        // No request within a second of an interval boundary.
        while (const int wait = download.boundaryWait(QDateTime::currentDateTime()))
            if (!line.wait(wait)) break;
        if (line.stopped()) break;
        const bool clearingStep = download.step() == ProfileDownload::Step::ClearingDate;
        const TInquiry q = download.request(QDateTime::currentDateTime());
        const Line::Result r = line.send(q);
        if (line.stopped()) break;
        const QList<ProfileDownload::Row> got =
            download.take(r.reply, QDateTime::currentDateTime());
        if (!r.answered()) {
            result = r.status;
            break;
        }
        if (clearingStep) {
            Err(QStringLiteral("Дата очистки информации: ") +
                ClearingDateText(download.clearingWords()));
            progress(true);
        }
        rows += got;
        if (!got.isEmpty()) {
            timeLeft.Add(clock.elapsed(), got.last().index + 1);
            progress(!download.running());
        }
        pause = download.pauseAfter(clearingStep);
    }
    download.cancel();
    if (const QString text = ProfileEndText(download.end()); !text.isEmpty()) Err(text);
    Err(ProfileReadText(int(rows.size())));
    // The port is given back before the file is written.
    line.close();
    const int ended = line.stopped() ? line.stopStatus() : result;
    // A reading that ended before its first record leaves an earlier file as it was.
    if (rows.isEmpty() && ended != status::Done) return ended;
    const int written = writeRows(rows, o, file);
    return written != status::Done ? written : ended;
}
