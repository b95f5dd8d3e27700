#pragma once
// One power profile on the energy page: the tabs "График" and "Таблица" (at the bottom,
// the table active), the table of records with its seven columns, the chart of the four
// powers against time drawn from the same rows (the active powers against an axis at the
// left, the reactive ones against one at the right, each from zero), and the export of
// those rows as CSV.
#include "device/CsvFormats.h"
#include "pages/energy/ProfileModel.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QPointF>
#include <QTabWidget>
#include <array>

class QCategoryAxis;
class QChartView;
class QLineSeries;
class QPushButton;
class QTableView;
class QTextStream;
class QTimer;

class ProfileView : public QTabWidget {
    Q_OBJECT
public:
    struct Names {
        const char* tabs;
        const char* table;
        const char* chart;
        const char* save;
        const char* caption; // what the profile is, for the accessibility interface
    };
    // `columnWidth`: the default width of the four value columns.
    ProfileView(const Names& names, int columnWidth, bool withId, QWidget* parent = nullptr);

    // The CSV export.
    QPushButton* SaveButton() const { return saveButton; }
    // One empty row, no records: the state at the start of a reading.
    void StartReading();
    // Fills data row `row` (0 is the first below the titles) with the record of the interval
    // that starts at `t`, and adds the next empty row when it was the last.
    void SetRecord(int row, const QDateTime& t, const ProfileRecord& record);
    // At the end of a reading shows every row read and brings the chart up to date; removes
    // the empty last row, unless the reading broke off: then it stays where the next record
    // would have come.
    void EndReading(bool brokenOff = false);
    // How many rows hold a record.
    int RecordCount() const { return model->Records(); }
    // The records as CSV: a header row, ISO dates with their offset from UTC (the repeated
    // hour of autumn stays apart), one line per table row with a record.
    void WriteCsv(QTextStream& out) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetUpTable(int columnWidth);
    void SetUpChart();
    void AddPoints(const ProfileModel::Row& r);
    void Rebuild();
    void ScheduleChart();
    // Brings the chart up to date with the points.
    void UpdateChart();
    static bool Shown(const ProfileModel::Row& r, int value);
    // The value axis of value 0 to 3 (A+, A-, R+, R-): 0 the active, 1 the reactive power's.
    static int AxisOf(int value);

    QTableView* table = nullptr;
    ProfileModel* model = nullptr; // the table's rows
    QChartView* chart = nullptr;
    QPushButton* saveButton = nullptr;    // the CSV export
    std::array<QList<QPointF>, 4> points; // every point of the four lines
    QList<QLineSeries*> series;
    QCategoryAxis* timeAxis = nullptr;
    std::array<QCategoryAxis*, 2> valueAxes{}; // active power at the left, reactive at the right
    QDateTime first, last; // the time axis' range
    struct Range {
        double low = 0, high = 0; // from zero to the values drawn
    };
    std::array<Range, 2> ranges{}; // by value axis
    bool chartBehind = false; // the chart does not show all points yet
    QTimer* chartTimer = nullptr;
    qint64 lastUpdateMs = 0; // what the last update of the chart took
};
