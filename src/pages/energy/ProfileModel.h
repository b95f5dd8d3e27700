#pragma once
// The rows of a profile table: one record per row, row 0 the latest interval, and while a
// reading runs one empty row after the last record. Records read in order are appended as
// new rows; the rows already there are not touched, so a reading of thousands of records
// costs the same per record at its end as at its start. The table learns of appended rows a
// few times a second (each change of the row count lays the table out and paints it anew),
// and makes the cell texts of the rows it shows.
#include "device/MeasuredUnits.h"
#include "device/ProfileValues.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QList>

class QTimer;

class ProfileModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    struct Row {
        QDateTime t; // the interval's start; invalid for a row no record was read into
        ProfileRecord record;
    };

    ProfileModel(bool withId, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // One empty row, no records.
    void Clear();
    // Puts `r` into row `row`; past the last record it is appended (rows between stay empty)
    // and an empty row follows it.
    void Set(int row, const Row& r);
    // Gives the table the rows appended since it last learnt of them.
    void ShowAppended();
    // Shows every row and removes the empty last row.
    void RemoveEmptyRow();
    // The quantity of value column 2 to 5 (A+, A-, R+, R-): active or reactive power.
    static Quantity ColumnQuantity(int column);
    const QList<Row>& Rows() const { return rows; }
    int Records() const { return records; }
    bool WithId() const { return withId; }

  private:
    QString Text(const Row& r, int column) const;

    bool withId;
    QList<Row> rows;      // by table row
    int shown = 0;        // the first rows of `rows`, the ones the table knows of
    bool emptyRow = true; // an empty row follows the rows shown
    QTimer* appendTimer = nullptr;
    int records = 0; // rows that hold a record
};
