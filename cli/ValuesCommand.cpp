// values: the 29 measured values of each device, once or in rounds, as aligned text or as
// the value log's CSV.
#include "Commands.h"
#include "Console.h"
#include "ExitStatus.h"
#include "Line.h"
#include "MachineFormats.h"
#include "device/CsvFormats.h"
#include "device/MeasuredValues.h"
#include "device/RequestKinds.h"
#include "port/ModbusMaster.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <algorithm>

namespace {
// A failing port is tried again no sooner than this, however short the interval.
constexpr int kPortRetryMs = 1000;

QString readingText(const MeasuredReading& r, const QString& title) {
    QList<QStringList> rows;
    for (int n = 0; n < kMeasuredValueCount; ++n) {
        const size_t i = size_t(n);
        rows << QStringList{MeasuredValueName(n),
                            FormatMeasured(MeasuredValueIndex[i].style, r.values[i], r.noInfo[i])};
    }
    const QString table = AlignedRows(rows, {1});
    return title.isEmpty() ? table : title + u'\n' + table + u'\n';
}
} // namespace

int RunValues(Line& line, const Options& o) {
    const bool several = o.addresses.size() > 1;
    // A title over each reading unless there is just one.
    const bool titled = several || o.count != 1;
    line.setRepeating(titled);
    // Standard output that takes nothing ends the poll: main() says why.
    // The rows carry their address whenever -a was given, so runs with one address or
    // several can share a file.
    if (o.csv && !o.noHeader && !Out(CsvInDialect(o, MeasuredCsvHeader(o.addressGiven), true)))
        return status::Failed;
    int result = status::Done;
    QElapsedTimer clock;
    clock.start();
    qint64 nextRoundMs = 0;
    for (qint64 round = 0; o.count == 0 || round < o.count; ++round) {
        if (round > 0 && !line.wait(int(std::clamp<qint64>(nextRoundMs - clock.elapsed(), 0,
                                                           o.intervalMs + kPortRetryMs))))
            break;
        nextRoundMs = clock.elapsed() + o.intervalMs;
        // The poll ends with the status of its last round: a failure of an earlier round
        // that the next one got past is not the poll's.
        int roundResult = status::Done;
        for (int address : o.addresses) {
            TInquiry q;
            q.Address = uint16_t(address);
            Prepare(q, kind::MeasuredValues);
            const QString context = several ? QStringLiteral("Адрес %1: ").arg(address) : QString();
            const Line::Result r = line.exchange(
                [&q](ModbusMaster& m, ReplyHandler h) { return m.SendInquiry(q, std::move(h)); },
                context);
            if (line.stopped()) break;
            const auto reading =
                r.answered() ? DecodeMeasured(r.reply.data()) : std::nullopt;
            if (!reading) {
                roundResult = r.answered() ? status::Failed : r.status;
                if (r.status == status::Port)
                    nextRoundMs = std::max(nextRoundMs, clock.elapsed() + kPortRetryMs);
                continue;
            }
            const QDateTime now = QDateTime::currentDateTime();
            const QString title = QStringLiteral("Адрес %1  %2")
                                      .arg(address)
                                      .arg(now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
            if (o.json) {
                if (!OutJson(ValuesJson(address, round + 1, now, *reading))) return status::Failed;
                continue;
            }
            if (!Out(o.csv ? CsvInDialect(o, MeasuredCsvRow(now, reading->values, reading->noInfo,
                                                            o.addressGiven ? address : 0), false)
                           : readingText(*reading, titled ? title : QString())))
                return status::Failed;
        }
        if (line.stopped()) break;
        result = roundResult;
    }
    // Polling until interrupted ends with the interruption.
    if (line.stopped()) return o.count == 0 ? result : line.stopStatus();
    return result;
}
