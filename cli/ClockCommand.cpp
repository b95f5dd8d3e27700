// clock: the device clock as the window's clock tab shows it (the device's time, the PC's),
// and their difference with its sign and days; or as CSV with the difference in seconds.
// --set-now or --set writes the six clock words first, seconds first, as the tab's "Запись"
// does, and the clock is read back.
#include "Commands.h"
#include "Console.h"
#include "ExitStatus.h"
#include "Line.h"
#include "MachineFormats.h"
#include "device/ClockValues.h"
#include "device/CsvFormats.h"
#include "device/Registers.h"
#include "device/RequestKinds.h"
#include "port/ModbusMaster.h"

#include <QDateTime>

int RunClock(Line& line, const Options& o) {
    const uint16_t address = uint16_t(o.addresses.first());
    if (o.setNow || o.setTime) {
        const std::array<uint16_t, 6> words =
            ClockWordsOf(o.setTime.value_or(QDateTime::currentDateTime()));
        TInquiry q;
        q.Address = address;
        q.StartRegister = reg::Clock;
        q.RegisterCount = uint16_t(words.size());
        q.Values = words.data();
        Prepare(q, kind::BlockWrite);
        const Line::Result w = line.exchange([&q](ModbusMaster& m, ReplyHandler h) {
            return m.SendInquiryWrite16(q, std::move(h));
        });
        if (!w.answered()) return w.status;
        Err(QStringLiteral("Информация записана "));
    }
    TInquiry q;
    q.Address = address;
    Prepare(q, kind::ClockRead);
    const Line::Result r = line.exchange(
        [&q](ModbusMaster& m, ReplyHandler h) { return m.SendInquiry(q, std::move(h)); });
    if (!r.answered()) return r.status;
    const QDateTime now = QDateTime::currentDateTime();
    const std::array<uint16_t, 6> words = ClockWordsFrom(r.reply.data());
    const QDateTime device = ClockDateTime(words);
    if (o.csv) {
        const QString header = o.noHeader ? QString() : ClockCsvHeader(o.addressGiven);
        Out(CsvInDialect(o, header + ClockCsvRow(now, device, o.addressGiven ? o.addresses.first() : 0),
                         !o.noHeader));
        return status::Done;
    }
    if (o.json) {
        OutJson(ClockJson(o.addresses.first(), now, device));
        return status::Done;
    }
    Out(AlignedRows({
        {QStringLiteral("Прибор:"), ClockText(words)},
        {QStringLiteral("Текущее время:"), now.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))},
        {QStringLiteral("Разница:"),
         device.isValid() ? ClockOffsetText(ClockOffsetSeconds(now, device)) : QStringLiteral("—")},
    }));
    return status::Done;
}
