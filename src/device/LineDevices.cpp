/*
 * Turns a typed address list into ascending addresses without repeats and writes such a list back
 * with ranges. It also builds the line overview's column titles and a device's cell texts in the
 * same order. ParseAddressList stops at the first bad item and leaves its addresses empty, with
 * only the error text set.
 */
#include "device/LineDevices.h"

#include "device/DeviceErrors.h"
#include "device/SettingsTables.h"

#include <algorithm>
#include <set>

namespace {
// The bounds of a Modbus slave address, 1 to 247.
constexpr int kFirstAddress = 1;
constexpr int kLastAddress = 247;

// One address of the list (`text`, an end of `item`), or why it is none. Only digits make
// an address: no sign, no blanks inside.
std::optional<int> addressOf(const QString& text, const QString& item, QString& error) {
    const QString t = text.trimmed();
    const bool digits = !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); });
    if (!digits) {
        error = QStringLiteral(
                    "«%1» — не адрес: ожидаются числа и диапазоны через запятую, например 1-5, 9")
                    .arg(item.trimmed());
        return std::nullopt;
    }
    // More than three digits counts as out of range before toInt(), so a long digit string cannot
    // overflow. "0005" is refused as out of range even though its value is 5.
    const int a = t.size() > 3 ? kLastAddress + 1 : t.toInt();
    if (a < kFirstAddress || a > kLastAddress) {
        error = QStringLiteral("Адрес %1 вне пределов: от %2 до %3")
                    .arg(t)
                    .arg(kFirstAddress)
                    .arg(kLastAddress);
        return std::nullopt;
    }
    return a;
}
} // namespace

// Each comma-separated item is an address or a range a-b; a single address is a range with equal
// ends. "1-3, 9, 3" gives {1, 2, 3, 9}, while "5-" fails because its empty end is no address.
AddressList ParseAddressList(const QString& text) {
    AddressList result;
    if (text.trimmed().isEmpty()) {
        result.error = QStringLiteral("Список адресов пуст: введите адреса, например 1-5, 9");
        return result;
    }
    std::set<int> addresses;
    for (const QString& item : text.split(u',')) {
        if (item.trimmed().isEmpty()) {
            result.error =
                QStringLiteral("Пустой элемент в списке адресов «%1»").arg(text.trimmed());
            return result;
        }
        const QStringList ends = item.split(u'-');
        // "1-2-3" splits into three parts and is refused as a range.
        if (ends.size() > 2) {
            result.error =
                QStringLiteral("«%1» — не диапазон: ожидается, например, 1-5").arg(item.trimmed());
            return result;
        }
        const auto first = addressOf(ends.first(), item, result.error);
        if (!first) return result;
        const auto last = addressOf(ends.last(), item, result.error);
        if (!last) return result;
        if (*first > *last) {
            result.error = QStringLiteral("В диапазоне %1-%2 начальный адрес больше конечного")
                               .arg(*first)
                               .arg(*last);
            return result;
        }
        // The std::set both sorts the addresses and drops repeats from overlapping items.
        for (int a = *first; a <= *last; ++a)
            addresses.insert(a);
    }
    result.addresses = QList<int>(addresses.begin(), addresses.end());
    return result;
}

// Runs of three or more consecutive addresses become ranges, and runs of two stay separate. {1, 2,
// 3, 5, 6, 9} gives "1-3, 5, 6, 9". A run is found only where each address is one more than the
// one before it.
QString AddressListText(const QList<int>& addresses) {
    QStringList parts;
    for (qsizetype i = 0; i < addresses.size();) {
        qsizetype j = i;
        while (j + 1 < addresses.size() && addresses[j + 1] == addresses[j] + 1)
            ++j;
        if (j - i >= 2) {
            parts << QStringLiteral("%1-%2").arg(addresses[i]).arg(addresses[j]);
        } else {
            for (qsizetype k = i; k <= j; ++k)
                parts << QString::number(addresses[k]);
        }
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

// Built once at static initialization: three identity columns, one per kLineValueIndices, then the
// exchange and the answer time. LineDeviceCells() must give its cells in this order.
const QStringList kLineColumns = [] {
    QStringList columns = {QStringLiteral("Адрес"), QStringLiteral("Тип прибора"),
                           QStringLiteral("Версия")};
    for (int n : kLineValueIndices)
        columns << MeasuredValueName(n);
    columns << QStringLiteral("Обмен") << QStringLiteral("Последний ответ");
    return columns;
}();

QString LineExchangeText(const LineDevice& d) {
    switch (d.last) {
    case LineExchange::None:
        return QString();
    case LineExchange::Answered:
        return QStringLiteral("ответ");
    case LineExchange::Exception:
        return QStringLiteral("исключение: ") +
               DeviceErrorText(uint8_t(d.exceptionCode))
                   .value_or(QStringLiteral("код %1").arg(d.exceptionCode));
    case LineExchange::NoAnswer:
        return d.skipLeft > 0 ? QStringLiteral("нет ответа (пропуск: еще %1)").arg(d.skipLeft)
                              : QStringLiteral("нет ответа");
    }
    return QString();
}

QStringList LineDeviceCells(const LineDevice& d) {
    QStringList cells = {QString::number(d.address),
                         d.type >= 0 ? DeviceTypeText(uint16_t(d.type)) : QString(),
                         d.version >= 0 ? QString::number(d.version) : QString()};
    // Values show only when the last exchange answered with a reading, so a refusal or a silence
    // blanks the earlier values.
    const bool fresh = d.last == LineExchange::Answered && d.reading;
    for (int n : kLineValueIndices) {
        const size_t i = size_t(n);
        cells << (fresh ? FormatMeasured(MeasuredValueIndex[i].style, d.reading->values[i],
                                         d.reading->noInfo[i])
                        : QString());
    }
    cells << LineExchangeText(d)
          << (d.answeredAt.isValid() ? d.answeredAt.toString(QStringLiteral("hh:mm:ss"))
                                     : QString());
    return cells;
}
