#include "pages/energy/ProfileView.h"

#include "pages/TimeChart.h"
#include "pages/energy/IndentedCells.h"
#include "pages/measure/MeasuredValues.h"
#include "platform/Controls.h"
#include "platform/TextFiles.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QHeaderView>
#include <QLineSeries>
#include <QPushButton>
#include <QTableWidget>
#include <QTextStream>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
const char* const kTitles[7] = {"Дата", "Время", "А +", "А -", "Р +", "Р -", "Примечание"};
constexpr int kDefaultRowHeight = 20;
constexpr int kDateTimeIndent = 10;

} // namespace

ProfileView::ProfileView(const Names& names, int columnWidth, bool withId, QWidget* parent)
    : QTabWidget(parent), withId(withId) {
    Named(this, names.tabs);
    setTabPosition(QTabWidget::South);
    chart = Named(new QChartView, names.chart);
    auto* tablePage = new QWidget;
    auto* column = new QVBoxLayout(tablePage);
    column->setContentsMargins(2, 2, 2, 2);
    table = Named(new QTableWidget(tablePage), names.table);
    saveButton = NewButton(tablePage, names.save, QStringLiteral("Сохранить в CSV…"));
    column->addWidget(table, 1);
    column->addWidget(saveButton, 0, Qt::AlignRight);
    addTab(chart, QStringLiteral("График"));
    addTab(tablePage, QStringLiteral("Таблица"));
    setCurrentWidget(tablePage);
    SetUpTable(columnWidth);
    SetUpChart();
}

void ProfileView::SetUpTable(int columnWidth) {
    table->setColumnCount(7);
    table->setRowCount(1);
    QStringList titles;
    for (const char* t : kTitles) titles << QString::fromUtf8(t);
    table->setHorizontalHeaderLabels(titles);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QHeaderView* header = table->horizontalHeader();
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    header->setFixedHeight(kDefaultRowHeight * 5 / 3);
    header->setDefaultSectionSize(columnWidth);
    header->setStretchLastSection(true);
    table->setColumnWidth(0, 50);
    table->setColumnWidth(1, 70);
    // Date and time 10 pixels from the cell's left edge.
    auto* indented = new IndentedCells(kDateTimeIndent, table);
    table->setItemDelegateForColumn(0, indented);
    table->setItemDelegateForColumn(1, indented);
}

void ProfileView::SetUpChart() {
    const TimeChart t = NewTimeChart(chart, QStringLiteral("dd.MM HH:mm"));
    QChart* c = t.chart;
    timeAxis = t.time;
    valueAxis = t.values;
    for (int i = 0; i < 4; ++i) {
        auto* s = new QLineSeries;
        s->setName(QString::fromUtf8(kTitles[2 + i]));
        c->addSeries(s);
        s->attachAxis(timeAxis);
        s->attachAxis(valueAxis);
        series << s;
    }
}

void ProfileView::StartReading() {
    rows.clear();
    table->clearContents();
    table->setRowCount(1);
    Redraw();
}

void ProfileView::SetRecord(int row, const QDateTime& t, const ProfileRecord& record) {
    if (row < 0) return;
    if (row >= table->rowCount()) table->setRowCount(row + 1);
    const QString texts[7] = {
        QStringLiteral("%1.%2").arg(t.date().day(), 2, 10, QLatin1Char('0')).arg(t.date().month(), 2, 10, QLatin1Char('0')),
        t.time().toString(QStringLiteral("HH:mm:ss")),
        FormatMeasured(3, record.values[0], record.noInfo[0]),
        FormatMeasured(3, record.values[1], record.noInfo[1]),
        FormatMeasured(3, record.values[2], record.noInfo[2]),
        FormatMeasured(3, record.values[3], record.noInfo[3]),
        ProfileNote(record.status, withId),
    };
    for (int c = 0; c < 7; ++c) {
        auto* item = new QTableWidgetItem(texts[c]);
        item->setTextAlignment(Qt::AlignVCenter | (c < 2 ? Qt::AlignLeft : Qt::AlignHCenter));
        table->setItem(row, c, item);
    }
    const bool appended = row == rows.size();
    if (row >= rows.size()) rows.resize(row + 1);
    rows[row] = {t, record};
    if (row == table->rowCount() - 1) table->setRowCount(row + 2);
    // A reading adds rows in order: their points are appended; anything else redraws.
    if (appended) AddPoints(rows[row]);
    else Redraw();
}

bool ProfileView::Shown(const Row& r, int i) {
    return r.t.isValid() && !r.record.noInfo[size_t(i)] && (r.record.status & 0xFF) != 0xFF &&
           std::isfinite(r.record.values[size_t(i)]);
}

void ProfileView::AddPoints(const Row& r) {
    if (!r.t.isValid()) return;
    const double x = double(r.t.toMSecsSinceEpoch());
    for (int i = 0; i < 4; ++i) {
        if (!Shown(r, i)) continue;
        const double v = r.record.values[size_t(i)];
        series[i]->append(x, v);
        low = hasValues ? std::min(low, v) : std::min(v, 0.0);
        high = hasValues ? std::max(high, v) : v;
        hasValues = true;
    }
    first = first.isValid() && first < r.t ? first : r.t;
    last = last.isValid() && last > r.t ? last : r.t;
    timeAxis->setRange(first, last > first ? last : first.addSecs(60));
    if (hasValues) valueAxis->setRange(low, high > low ? high * 1.05 : low + 1);
}

void ProfileView::EndReading() {
    if (table->rowCount() > rows.size() && table->rowCount() > 0) table->setRowCount(table->rowCount() - 1);
}

void ProfileView::Redraw() {
    // The chart shows exactly the rows of the table; a value without information is left
    // out of its line rather than drawn as a false zero.
    for (QLineSeries* line : series) line->clear();
    first = last = QDateTime();
    low = high = 0;
    hasValues = false;
    for (const Row& r : rows) AddPoints(r);
}

int ProfileView::RecordCount() const {
    return int(std::count_if(rows.begin(), rows.end(), [](const Row& r) { return r.t.isValid(); }));
}

QString CsvTime(const QDateTime& t) { return t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODate); }

void ProfileView::WriteCsv(QTextStream& out) const {
    out << "Дата и время,А +,А -,Р +,Р -,Примечание\n";
    for (const Row& r : rows) {
        if (!r.t.isValid()) continue;
        out << CsvTime(r.t);
        for (int i = 0; i < 4; ++i)
            out << ',' << (r.record.noInfo[size_t(i)] ? QString() : QString::number(r.record.values[size_t(i)], 'f', 3));
        out << ',' << CsvField(ProfileNote(r.record.status, withId)) << '\n';
    }
}
