#include "pages/energy/ProfileView.h"

#include "pages/TimeChart.h"
#include "pages/energy/IndentedCells.h"
#include "widgets/Controls.h"
#include "widgets/Keyboard.h"
#include "widgets/TextFiles.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QHeaderView>
#include <QLineSeries>
#include <QPushButton>
#include <QTableView>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
constexpr int kDefaultRowHeight = 20;
constexpr int kDateTimeIndent = 10;
// The chart is redrawn at most this often while records come in, and never spends more
// than about a tenth of the time: each update redraws every point of the four lines.
constexpr int kChartUpdateMs = 250;
constexpr int kChartShare = 10;
} // namespace

ProfileView::ProfileView(const Names& names, int columnWidth, bool withId, QWidget* parent)
    : QTabWidget(parent) {
    const QString caption = QString::fromUtf8(names.caption);
    Named(this, names.tabs, caption);
    tabBar()->setAccessibleName(caption);
    setTabPosition(QTabWidget::South);
    chart = Named(new QChartView, names.chart, caption + QStringLiteral(", график"));
    SetAccessibleRole(chart, QAccessible::Chart);
    auto* tablePage = new QWidget;
    auto* column = new QVBoxLayout(tablePage);
    column->setContentsMargins(2, 2, 2, 2);
    table = Named(new QTableView(tablePage), names.table, caption + QStringLiteral(", таблица"));
    LeaveByTab(table);
    model = new ProfileModel(withId, this);
    saveButton = NewButton(tablePage, names.save, QStringLiteral("Сохранить в CSV…"));
    NameWhich(saveButton, caption);
    column->addWidget(table, 1);
    column->addWidget(saveButton, 0, Qt::AlignRight);
    addTab(chart, QStringLiteral("График"));
    addTab(tablePage, QStringLiteral("Таблица"));
    setCurrentWidget(tablePage);
    SetUpTable(columnWidth);
    SetUpChart();
}

void ProfileView::SetUpTable(int columnWidth) {
    table->setModel(model);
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
    // Active power on the left axis, reactive power on the right, each titled with its unit.
    const TimeChart t = NewTimeChart(chart, QuantityTitle(Quantity::ActivePower));
    timeAxis = t.time;
    valueAxes[0] = t.values;
    valueAxes[1] = AddValueAxis(chart, Qt::AlignRight, QuantityTitle(Quantity::ReactivePower));
    for (int i = 0; i < 4; ++i) {
        auto* s = new QLineSeries;
        s->setName(model->headerData(2 + i, Qt::Horizontal, Qt::DisplayRole).toString());
        t.chart->addSeries(s);
        s->attachAxis(timeAxis);
        s->attachAxis(valueAxes[size_t(AxisOf(i))]);
        series << s;
    }
    chartTimer = new QTimer(this);
    chartTimer->setSingleShot(true);
    connect(chartTimer, &QTimer::timeout, this, [this] {
        if (chart->isVisible()) UpdateChart();
    });
    // A chart that is not shown is left as it is until it is shown.
    chart->installEventFilter(this);
}

bool ProfileView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == chart && event->type() == QEvent::Show && chartBehind) UpdateChart();
    return QTabWidget::eventFilter(watched, event);
}

void ProfileView::StartReading() {
    model->Clear();
    Rebuild();
}

void ProfileView::SetRecord(int row, const QDateTime& t, const ProfileRecord& record) {
    if (row < 0) return;
    const bool appended = row >= model->Rows().size();
    model->Set(row, {t, record});
    // A reading adds rows in order: their points are appended; anything else redraws.
    if (appended) AddPoints(model->Rows()[row]);
    else Rebuild();
}

int ProfileView::AxisOf(int value) {
    return ProfileModel::ColumnQuantity(2 + value) == Quantity::ActivePower ? 0 : 1;
}

bool ProfileView::Shown(const ProfileModel::Row& r, int i) {
    return r.t.isValid() && !r.record.noInfo[size_t(i)] && (r.record.status & 0xFF) != 0xFF &&
           std::isfinite(r.record.values[size_t(i)]);
}

void ProfileView::AddPoints(const ProfileModel::Row& r) {
    if (!r.t.isValid()) return;
    const double x = double(r.t.toMSecsSinceEpoch());
    for (int i = 0; i < 4; ++i) {
        if (!Shown(r, i)) continue;
        const double v = r.record.values[size_t(i)];
        points[size_t(i)].append({x, v});
        // Each axis from zero: the powers are read against it.
        Range& range = ranges[size_t(AxisOf(i))];
        range.low = std::min(range.low, v);
        range.high = std::max(range.high, v);
    }
    first = first.isValid() && first < r.t ? first : r.t;
    last = last.isValid() && last > r.t ? last : r.t;
    ScheduleChart();
}

void ProfileView::Rebuild() {
    // The chart shows exactly the rows of the table; a value without information is left
    // out of its line rather than drawn as a false zero.
    for (QList<QPointF>& line : points) line.clear();
    first = last = QDateTime();
    ranges = {};
    for (const ProfileModel::Row& r : model->Rows()) AddPoints(r);
    ScheduleChart();
}

void ProfileView::ScheduleChart() {
    chartBehind = true;
    if (chartTimer->isActive()) return;
    chartTimer->start(std::max<qint64>(kChartUpdateMs, kChartShare * lastUpdateMs));
}

void ProfileView::UpdateChart() {
    chartTimer->stop();
    chartBehind = false;
    QElapsedTimer took;
    took.start();
    // The axes first, then each line replaced at once: appending point by point would lay
    // out every point of the line again for each one.
    if (first.isValid())
        SetTimeRange(chart->chart(), timeAxis, first.toMSecsSinceEpoch(),
                     (last > first ? last : first.addSecs(60)).toMSecsSinceEpoch());
    for (size_t a = 0; a < valueAxes.size(); ++a) FitValueAxis(valueAxes[a], ranges[a].low, ranges[a].high);
    // No more points than the plot has pixel columns to show them: a year of records would
    // otherwise cost each update thousands of points per line.
    const int columns = std::max(100, int(chart->chart()->plotArea().width()));
    const double from = timeAxis->min(), to = timeAxis->max();
    for (int i = 0; i < 4; ++i) series[i]->replace(LinePoints(points[size_t(i)], from, to, columns));
    lastUpdateMs = took.elapsed();
}

void ProfileView::EndReading(bool brokenOff) {
    if (brokenOff) model->ShowAppended();
    else model->RemoveEmptyRow();
    UpdateChart();
}

void ProfileView::WriteCsv(QTextStream& out) const {
    out << ProfileCsvHeader();
    for (const ProfileModel::Row& r : model->Rows())
        if (r.t.isValid()) out << ProfileCsvRow(r.t, r.record, model->WithId());
}
