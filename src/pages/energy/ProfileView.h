#pragma once
// One power profile on the energy page: the tabs "График" and "Таблица" (at the bottom,
// the table active), the table of records with its seven columns, the chart of the four
// powers against time drawn from the same rows, and the export of those rows as CSV.
#include "pages/energy/ProfileValues.h"

#include <QDateTime>
#include <QList>
#include <QTabWidget>

class QChart;
class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QPushButton;
class QTableWidget;
class QTextStream;
class QValueAxis;

// A date and time in ISO 8601 with its offset from UTC, as the CSV files hold them.
QString CsvTime(const QDateTime& t);

class ProfileView : public QTabWidget {
    Q_OBJECT
public:
    struct Names {
        const char* tabs;
        const char* table;
        const char* chart;
        const char* save;
    };
    // `columnWidth`: the default width of the four value columns.
    ProfileView(const Names& names, int columnWidth, bool withId, QWidget* parent = nullptr);

    QTableWidget* table = nullptr;
    QChartView* chart = nullptr;
    QPushButton* saveButton = nullptr; // the CSV export

    // One empty row, no records: the state at the start of a reading.
    void StartReading();
    // Fills data row `row` (0 is the first below the titles) with the record of the interval
    // that starts at `t`, and adds the next empty row when it was the last.
    void SetRecord(int row, const QDateTime& t, const ProfileRecord& record);
    // Removes the empty last row at the end of a reading.
    void EndReading();
    // How many rows hold a record.
    int RecordCount() const;
    // The records as CSV: a header row, ISO dates with their offset from UTC (the repeated
    // hour of autumn stays apart), one line per table row with a record.
    void WriteCsv(QTextStream& out) const;

private:
    struct Row {
        QDateTime t;
        ProfileRecord record;
    };
    void SetUpTable(int columnWidth);
    void SetUpChart();
    void Redraw();
    void AddPoints(const Row& r);
    static bool Shown(const Row& r, int value);

    bool withId;
    QList<Row> rows; // by table row
    QList<QLineSeries*> series;
    QDateTimeAxis* timeAxis = nullptr;
    QValueAxis* valueAxis = nullptr;
    QDateTime first, last; // the time axis' range
    double low = 0, high = 0; // the value axis' range
    bool hasValues = false;
};
