// energy: the four energy counters (as the energy page reads them) and the date of the last
// clearing, as aligned text or as the page's counters CSV with the clearing date added.
#include "Commands.h"
#include "Console.h"
#include "ExitStatus.h"
#include "Line.h"
#include "MachineFormats.h"
#include "device/CsvFormats.h"
#include "device/ProfileValues.h"
#include "device/RegisterData.h"
#include "device/RequestKinds.h"
#include "platform/FormatFloat.h"
#include "port/ModbusMaster.h"

#include <QDateTime>

// Makes two reads from the first address, the counters and then the clearing date, each through
// `Line::exchange`. When either read fails, `Line` has already printed why and its status is
// returned at once, so nothing is output.
int RunEnergy(Line& line, const Options& o) {
    // Every call builds a fresh inquiry for the same address, prepared for the given kind.
    const auto read = [&line, &o](uint8_t kind) {
        TInquiry q;
        q.Address = uint16_t(o.addresses.first());
        Prepare(q, kind);
        return line.exchange(
            [&q](ModbusMaster& m, ReplyHandler h) { return m.SendInquiry(q, std::move(h)); });
    };
    const Line::Result counters = read(kind::EnergyCounters);
    if (!counters.answered()) return counters.status;
    // Taken right after the counters answered, so the time belongs to the counters rather than to
    // the date read that follows.
    const QDateTime readAt = QDateTime::currentDateTime();
    std::array<float, 4> values{};
    std::array<bool, 4> noInfo{};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = RegisterFloat(counters.reply.data(), int(i), noInfo[i]);
    const Line::Result date = read(kind::ClearingDate);
    if (!date.answered()) return date.status;
    const std::array<uint16_t, 7> words = ClearingWords(date.reply.data());
    if (o.csv) {
        // With `noHeader` the header is empty; the address column appears only when an address was
        // given, otherwise the row is passed 0.
        const QString header = o.noHeader ? QString() : CountersCsvHeader(true, o.addressGiven);
        Out(CsvInDialect(o, header + CountersCsvRow(readAt, values, ClearingDateTime(words),
                                                    o.addressGiven ? o.addresses.first() : 0),
                         !o.noHeader));
        return status::Done;
    }
    if (o.json) {
        OutJson(EnergyJson(o.addresses.first(), readAt, values, noInfo, ClearingDateTime(words)));
        return status::Done;
    }
    QList<QStringList> rows;
    for (size_t i = 0; i < values.size(); ++i)
        rows << QStringList{kCounterNames[i], FormatFloat(QStringLiteral("0.0000"), values[i])};
    rows << QStringList{QStringLiteral("Дата очистки"), ClearingDateText(words)};
    // Column 1 holds the values with four decimals; right alignment makes their decimal points
    // line up.
    Out(AlignedRows(rows, {1}));
    return status::Done;
}
