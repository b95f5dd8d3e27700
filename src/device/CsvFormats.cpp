/*
 * Builds the header and row texts of each CSV file the tool writes. Each header lists its columns
 * in the order that the matching row fills them. Optional columns, such as the address or the
 * clearing date, appear in a row under the same condition as in its header. Values without
 * information are left as empty cells.
 */
#include "device/CsvFormats.h"

#include "device/ClockValues.h"
#include "platform/FileWriting.h"

namespace {
QString isoWithOffset(const QDateTime& t, Qt::DateFormat format) {
    // Converts to a fixed offset equal to the time's own offset at that instant. The wall-clock
    // time stays the same, and the text carries the offset.
    return t.toOffsetFromUtc(t.offsetFromUtc()).toString(format);
}
} // namespace

QString CsvTime(const QDateTime& t) {
    return isoWithOffset(t, Qt::ISODate);
}

QString MeasuredCsvHeader(bool withAddress) {
    QString header = QStringLiteral("Время");
    if (withAddress) header += QStringLiteral(",Адрес");
    for (const MeasuredValueDef& v : MeasuredValueIndex)
        header += u',' + QString::fromLatin1(v.field).mid(4);
    return header + u'\n';
}

QString MeasuredCsvRow(const QDateTime& t, const std::array<float, kMeasuredValueCount>& values,
                       const std::array<bool, kMeasuredValueCount>& noInfo, int address) {
    QString line = isoWithOffset(t, Qt::ISODateWithMs);
    // An address of 0 or less adds no column.
    if (address > 0) line += u',' + QString::number(address);
    for (size_t n = 0; n < values.size(); ++n) {
        line += u',';
        // An empty cell keeps the columns aligned. The decimals come from the value's style.
        if (!noInfo[n])
            line += QString::number(double(values[n]), 'f', MeasuredValueIndex[n].style);
    }
    return line + u'\n';
}

const std::array<QString, 4> kCounterNames = {
    QStringLiteral("А+ (Втч)"), QStringLiteral("А- (Втч)"), QStringLiteral("Р+ (варч)"),
    QStringLiteral("Р- (варч)")};

QString CountersCsvHeader(bool withClearing, bool withAddress) {
    QString header = QStringLiteral("Время чтения");
    if (withAddress) header += QStringLiteral(",Адрес");
    for (const QString& name : kCounterNames)
        header += u',' + name;
    if (withClearing) header += QStringLiteral(",Дата очистки");
    return header + u'\n';
}

QString CountersCsvRow(const QDateTime& readAt, const std::array<float, 4>& counters,
                       std::optional<QDateTime> clearing, int address) {
    QString line = CsvTime(readAt);
    if (address > 0) line += u',' + QString::number(address);
    for (float v : counters)
        line += u',' + QString::number(double(v), 'f', 4);
    // A clearing date that is present but invalid leaves an empty cell, so the row still matches a
    // header made withClearing.
    if (clearing) line += u',' + (clearing->isValid() ? CsvTime(*clearing) : QString());
    return line + u'\n';
}

QString ProfileCsvHeader() {
    return QStringLiteral("Дата и время,А +,А -,Р +,Р -,Примечание\n");
}

QString ProfileCsvRow(const QDateTime& start, const ProfileRecord& record, bool withId) {
    QString line = CsvTime(start);
    // Each power has 3 decimals, or an empty cell when there is no information.
    for (size_t i = 0; i < 4; ++i)
        line += u',' +
                (record.noInfo[i] ? QString() : QString::number(double(record.values[i]), 'f', 3));
    return line + u',' + CsvField(ProfileNote(record.status, withId)) + u'\n';
}

QString ClockCsvHeader(bool withAddress) {
    return withAddress ? QStringLiteral("Текущее время,Адрес,Время прибора,Разница (с)\n")
                       : QStringLiteral("Текущее время,Время прибора,Разница (с)\n");
}

QString ClockCsvRow(const QDateTime& now, const QDateTime& device, int address) {
    QString line = CsvTime(now);
    if (address > 0) line += u',' + QString::number(address);
    // Two empty cells keep the device time and difference columns in place.
    if (!device.isValid()) return line + QStringLiteral(",,\n");
    return line + u',' + CsvTime(device) + u',' + QString::number(ClockOffsetSeconds(now, device)) + u'\n';
}
