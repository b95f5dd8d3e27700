#include "pages/TimeChart.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QValueAxis>

TimeChart NewTimeChart(QChartView* view, const QString& timeFormat) {
    TimeChart t;
    t.chart = new QChart;
    t.chart->legend()->setAlignment(Qt::AlignBottom);
    t.time = new QDateTimeAxis;
    t.time->setFormat(timeFormat);
    t.time->setTitleText(QStringLiteral("Время"));
    const QDateTime now = QDateTime::currentDateTime();
    t.time->setRange(now.addSecs(-60), now);
    t.values = new QValueAxis;
    t.chart->addAxis(t.time, Qt::AlignBottom);
    t.chart->addAxis(t.values, Qt::AlignLeft);
    view->setChart(t.chart);
    view->setRenderHint(QPainter::Antialiasing);
    return t;
}
