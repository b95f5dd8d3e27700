/*
 * Keeps every record in rows but tells the view only of the first shown rows, plus an optional
 * trailing empty row. Set writes into rows and, when the list grows, starts a single-shot 200 ms
 * timer. ShowAppended then announces all new rows in one insert. RemoveEmptyRow first flushes
 * pending rows, then drops the trailer. Clear goes back to a single empty row and no records.
 */
#include "pages/energy/ProfileModel.h"

#include "device/MeasuredUnits.h"
#include "device/MeasuredValues.h"

#include <QTimer>
#include <algorithm>

namespace {
const char* const kTitles[7] = {"Дата", "Время", "А +", "А -", "Р +", "Р -", "Примечание"};
// The quantities of the value columns 2 to 5: active, then reactive power.
constexpr Quantity kColumnQuantities[4] = {Quantity::ActivePower, Quantity::ActivePower,
                                           Quantity::ReactivePower, Quantity::ReactivePower};
constexpr int kAppendMs = 200; // appended rows wait at most this long to be shown
} // namespace

ProfileModel::ProfileModel(bool withId, QObject* parent)
    : QAbstractTableModel(parent), withId(withId) {
    appendTimer = new QTimer(this);
    appendTimer->setSingleShot(true);
    appendTimer->setInterval(kAppendMs);
    connect(appendTimer, &QTimer::timeout, this, &ProfileModel::ShowAppended);
}

Quantity ProfileModel::ColumnQuantity(int column) {
    // Columns outside 2 to 5 are clamped, so column 0 maps to A+ and column 6 to R-, and the index
    // never leaves the array.
    return kColumnQuantities[size_t(std::clamp(column, 2, 5) - 2)];
}

int ProfileModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shown + (emptyRow ? 1 : 0);
}

int ProfileModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 7;
}

QString ProfileModel::Text(const Row& r, int column) const {
    // A row no record was read into shows blank in every column.
    if (!r.t.isValid()) return {};
    switch (column) {
    case 0: {
        const QDate d = r.t.date();
        return QStringLiteral("%1.%2")
            .arg(d.day(), 2, 10, QLatin1Char('0'))
            .arg(d.month(), 2, 10, QLatin1Char('0'));
    }
    case 1:
        return r.t.time().toString(QStringLiteral("HH:mm:ss"));
    case 6:
        return ProfileNote(r.record.status, withId);
    default: {
        const size_t i = size_t(column - 2);
        return FormatMeasured(3, r.record.values[i], r.record.noInfo[i]);
    }
    }
}

QVariant ProfileModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= shown) return {};
    switch (role) {
    case Qt::DisplayRole:
        return Text(rows[index.row()], index.column());
    case Qt::TextAlignmentRole:
        return int(Qt::AlignVCenter | (index.column() < 2 ? Qt::AlignLeft : Qt::AlignHCenter));
    default:
        return {};
    }
}

QVariant ProfileModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 7) {
        const QString title = QString::fromUtf8(kTitles[section]);
        // A value column says its unit: "А +, Вт".
        if (section < 2 || section > 5) return title;
        return title + QStringLiteral(", ") + QuantityUnit(ColumnQuantity(section));
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

void ProfileModel::Clear() {
    beginResetModel();
    appendTimer->stop();
    rows.clear();
    shown = 0;
    emptyRow = true;
    records = 0;
    endResetModel();
}

void ProfileModel::Set(int row, const Row& r) {
    if (row < 0) return;
    if (row >= rows.size()) {
        rows.resize(row + 1);
        if (!appendTimer->isActive()) appendTimer->start();
    }
    // Counts records by the change in validity: filling an empty row adds one, replacing a record
    // with another leaves the count unchanged, and writing an invalid row over a record subtracts
    // one.
    records += int(r.t.isValid()) - int(rows[row].t.isValid());
    rows[row] = r;
    // Rows the view does not yet know of need no dataChanged; it reads them when ShowAppended
    // announces them.
    if (row < shown) emit dataChanged(index(row, 0), index(row, 6));
}

void ProfileModel::ShowAppended() {
    appendTimer->stop();
    if (shown == rows.size()) return;
    // Inserted in front of the empty row, which moves to the end.
    const int added = int(rows.size()) - shown + (emptyRow ? 0 : 1);
    beginInsertRows({}, shown, shown + added - 1);
    shown = int(rows.size());
    emptyRow = true;
    endInsertRows();
}

void ProfileModel::RemoveEmptyRow() {
    ShowAppended();
    if (!emptyRow) return;
    // The empty row sits at index shown, directly after the last announced row.
    const int last = shown;
    beginRemoveRows({}, last, last);
    emptyRow = false;
    endRemoveRows();
}
