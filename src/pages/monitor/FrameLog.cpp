/*
 * Holds the monitor's frames as a flat four-column table model: time, direction, bytes and
 * outcome. append adds rows in batches and first trims the oldest rows when the capacity would be
 * passed. A received row added as Pending gets its outcome later through settleLast, which changes
 * only its last column. write puts out the same columns for the rows a caller's predicate accepts,
 * as aligned text or as CSV with full timestamps.
 */
#include "pages/monitor/FrameLog.h"

#include "widgets/TextFiles.h"

#include <QTextStream>

QString OutcomeText(FrameOutcome outcome) {
    switch (outcome) {
    case FrameOutcome::Request: return QStringLiteral("запрос");
    case FrameOutcome::Answer: return QStringLiteral("ответ");
    case FrameOutcome::Exception: return QStringLiteral("исключение");
    case FrameOutcome::CrcError: return QStringLiteral("ошибка CRC");
    case FrameOutcome::NoAnswer: return QStringLiteral("нет ответа");
    case FrameOutcome::Foreign: return QStringLiteral("чужой кадр");
    case FrameOutcome::InfoFrame: return QStringLiteral("информационный кадр");
    case FrameOutcome::Indicator: return QStringLiteral("индикатор");
    case FrameOutcome::Pending: return QStringLiteral("…");
    }
    // Reached only for a value outside the enumerators, which gives an empty cell.
    return {};
}

namespace {
const char* const kHeaders[4] = {"Время", "Напр.", "Байты", "Итог"};

QString timeText(const QDateTime& t) { return t.toString(QStringLiteral("HH:mm:ss.zzz")); }
QString direction(const FrameEntry& e) {
    // A time-out carries no frame, so its row shows no arrow.
    if (e.outcome == FrameOutcome::NoAnswer) return QString();
    return e.sent ? QStringLiteral("→") : QStringLiteral("←");
}
QString outcome(const FrameEntry& e) {
    return e.detail.isEmpty() ? OutcomeText(e.outcome) : OutcomeText(e.outcome) + QStringLiteral(": ") + e.detail;
}
} // namespace

FrameLog::FrameLog(int capacity, QObject* parent) : QAbstractTableModel(parent), capacity(capacity) {}

int FrameLog::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(entries.size()); }
int FrameLog::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

QVariant FrameLog::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    const FrameEntry& e = entries[index.row()];
    switch (index.column()) {
    case 0: return timeText(e.time);
    case 1: return direction(e);
    // Shows the bytes as uppercase hex pairs split by blanks, so 0x01 0x03 gives "01 03".
    case 2: return QString::fromLatin1(e.bytes.toHex(' ').toUpper());
    default: return outcome(e);
    }
}

QVariant FrameLog::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only the four horizontal titles are given; a row header or any other section is empty.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section > 3) return {};
    return QString::fromUtf8(kHeaders[section]);
}

void FrameLog::append(FrameEntry entry) { append(QList<FrameEntry>{std::move(entry)}); }

void FrameLog::append(const QList<FrameEntry>& more) {
    if (more.isEmpty()) return;
    if (entries.size() + more.size() > capacity) {
        // At least the oldest tenth goes at once, so the list is not shifted on every frame.
        const int drop = int(std::min<qsizetype>(entries.size(),
                                                 std::max<qsizetype>(capacity / 10, entries.size() + more.size() - capacity)));
        // With a full capacity of 20000 and one frame coming, drop is max(2000, 1) = 2000, which
        // leaves 18001 rows. drop never exceeds the rows held, so the incoming rows themselves are
        // never trimmed.
        if (drop > 0) {
            // The removal sits between the begin and end calls so that views and proxies drop the
            // same rows in step.
            beginRemoveRows({}, 0, drop - 1);
            entries.remove(0, drop);
            endRemoveRows();
        }
    }
    beginInsertRows({}, int(entries.size()), int(entries.size() + more.size()) - 1);
    entries.append(more);
    endInsertRows();
}

void FrameLog::settleLast(FrameOutcome outcome, const QString& detail) {
    // Searches from the newest row back, skipping sent frames and settled ones; if no received row
    // is still pending, nothing changes.
    for (int row = int(entries.size()) - 1; row >= 0; --row) {
        FrameEntry& e = entries[row];
        if (e.sent || e.outcome != FrameOutcome::Pending) continue;
        e.outcome = outcome;
        e.detail = detail;
        emit dataChanged(index(row, 3), index(row, 3));
        return;
    }
}

void FrameLog::clear() {
    // A reset tells views that every row went at once.
    beginResetModel();
    entries.clear();
    endResetModel();
}

void FrameLog::write(QTextStream& out, bool csv, const std::function<bool(const FrameEntry&)>& shown) const {
    if (csv) out << "Время,Направление,Байты,Итог\n";
    for (const FrameEntry& e : entries) {
        // Rows the predicate rejects, such as those hidden by the monitor's filter, are left out
        // of both formats.
        if (!shown(e)) continue;
        const QString bytes = QString::fromLatin1(e.bytes.toHex(' ').toUpper());
        // CSV takes the full date and time with milliseconds, and its byte field holds only hex
        // and blanks. Text keeps only the time of day and puts a blank where a time-out has no
        // arrow, so the columns stay aligned.
        if (csv)
            out << e.time.toString(Qt::ISODateWithMs) << ',' << direction(e) << ',' << bytes << ',' << CsvField(outcome(e)) << '\n';
        else
            out << timeText(e.time) << ' ' << (direction(e).isEmpty() ? QStringLiteral(" ") : direction(e)) << ' ' << bytes
                << "  " << outcome(e) << '\n';
    }
}
