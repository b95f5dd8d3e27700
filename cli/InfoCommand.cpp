// info: the device's identity and main parameters as the settings tab reads them (program
// version, the main-parameter block, the display rows), then the connection scheme and the
// transformer ratios as the scheme group reads them.
#include "Commands.h"
#include "Console.h"
#include "ExitStatus.h"
#include "Line.h"
#include "MachineFormats.h"
#include "device/ConfigRead.h"
#include "device/LineSettings.h"
#include "device/MainParamRead.h"
#include "device/RegisterData.h"
#include "device/RequestKinds.h"
#include "device/SchemeValues.h"
#include "device/SettingsTables.h"
#include "port/ModbusMaster.h"

namespace {
// The item of a list the device's word selects, or the word itself when it selects none.
QString itemOf(const QStringList& items, int word) {
    // `value` returns the fallback for an index outside the list: with three items, word 5 gives
    // "5".
    return items.value(word, QString::number(word));
}

// Builds label/value rows in the settings tab's order; the channel 2 rows appear only when
// `secondChannel` is set.
QList<QStringList> paramRows(const MainParams& p) {
    QList<QStringList> rows = {
        {QStringLiteral("Тип прибора:"), DeviceTypeText(p.deviceType)},
        {QStringLiteral("Версия программы:"), QString::number(p.programVersion)},
        {QStringLiteral("Количество измеряемых параметров:"), QString::number(p.measuredCount)},
        {QStringLiteral("Логический номер:"), QString::number(p.logicalAddress)},
        {QStringLiteral("Номер прибора:"), QString::number(p.deviceNumber)},
        {QStringLiteral("Год выпуска:"), QString::number(p.year)},
        {QStringLiteral("Яркость:"), itemOf(kBrightnessItems, p.brightness)},
        {QStringLiteral("Канал 1, скорость:"), QString::number(p.channel1Rate)},
        {QStringLiteral("Канал 1, паритет:"), itemOf(kParityItems, p.channel1Parity)},
    };
    if (p.secondChannel)
        rows << QStringList{QStringLiteral("Канал 2, режим:"),
                            itemOf(kChannel2ModeItems, p.channel2Mode)}
             << QStringList{QStringLiteral("Канал 2, скорость:"), QString::number(p.channel2Rate)}
             << QStringList{QStringLiteral("Канал 2, паритет:"),
                            itemOf(kParityItems, p.channel2Parity)};
    for (size_t r = 0; r < p.displayRows.size(); ++r) {
        // A negative selection means no parameter is shown on that row, printed as a dash.
        const int item = IndRowSelection(p.displayRows[r]);
        // Rows are numbered from 1 for the reader, although the index starts at 0.
        rows << QStringList{QStringLiteral("Строка индикации %1:").arg(r + 1),
                            item >= 0 ? kIndicatorParamItems[item] : QStringLiteral("—")};
    }
    return rows;
}
} // namespace

// `MainParamRead` is driven step by step: after `start`, each request it hands out is sent and its
// reply fed back through `take` until it stops running. A failed exchange returns its status at
// once. Ending on a step other than `Done` means the answers did not form valid information, so
// the command prints a message and returns `Failed`. The scheme and ratio reads follow, reusing
// one inquiry re-prepared for each kind while its address stays set.
int RunInfo(Line& line, const Options& o) {
    const uint16_t address = uint16_t(o.addresses.first());
    MainParamRead read;
    read.start(address);
    while (read.running()) {
        const Line::Result r = line.send(read.request());
        if (!r.answered()) return r.status;
        read.take(r.reply);
    }
    if (read.step() != MainParamRead::Step::Done) {
        Err(QStringLiteral("Информация не корректна"));
        return status::Failed;
    }
    QList<QStringList> rows = paramRows(read.params());

    TInquiry q;
    q.Address = address;
    Prepare(q, kind::ReadScheme);
    // The scheme is read only after the main parameters succeeded, so a failure here leaves
    // nothing printed.
    const Line::Result scheme = line.send(q);
    if (!scheme.answered()) return scheme.status;
    rows << QStringList{QStringLiteral("Схема подключения:"),
                        SchemeText(IsThreeWire(RegisterWord(scheme.reply.data(), 0)))};
    Prepare(q, kind::ReadRatios);
    const Line::Result ratios = line.send(q);
    if (!ratios.answered()) return ratios.status;
    const TransformerRatios t = DecodeRatios(ratios.reply.data());
    // The JSON output does not use the text rows; it uses the same reads converted into a
    // configuration.
    if (o.json) {
        // The settings as a configuration read holds them, the scheme as its own read gave it.
        DeviceConfig config;
        PutMainParams(config, read.params());
        auto& v = config.values;
        // One stands for a three-wire scheme and zero for any other, the same test the text row
        // uses.
        v[setting::Scheme] = IsThreeWire(RegisterWord(scheme.reply.data(), 0)) ? 1 : 0;
        PutRatios(config, ratios.reply.data());
        OutJson(InfoJson(address, QDateTime::currentDateTime(), config, read.params().measuredCount));
        return status::Done;
    }
    // Each ratio is printed as "primary / secondary" followed by the unit.
    rows << QStringList{QStringLiteral("Коэфф. преобразования напряжения:"),
                        QStringLiteral("%1 / %2 B")
                            .arg(RatioText(t.primaryU()), RatioText(t.secondaryU))}
         << QStringList{
                QStringLiteral("Коэфф. преобразования тока:"),
                QStringLiteral("%1 / %2 A").arg(RatioText(t.primaryI()), RatioText(t.secondaryI))};
    // No column is right-aligned here, because the values are mixed text.
    Out(AlignedRows(rows));
    return status::Done;
}
