#include "pages/TimeChart.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QEvent>
#include <QLocale>
#include <QValueAxis>
#include <utility>

namespace {
// Keeps a chart in the look of the skin: a dark theme under a dark palette, a light one
// otherwise, redone whenever the view's palette changes (a skin applies the application's).
class ChartSkin : public QObject {
public:
    ChartSkin(QChartView* view, QChart* chart, std::function<void()> themed)
        : QObject(view), view(view), chart(chart), themed(std::move(themed)) {
        view->installEventFilter(this);
        follow();
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == view && e->type() == QEvent::PaletteChange) follow();
        return false;
    }

private:
    void follow() {
        const QPalette& p = view->palette();
        const bool dark = p.color(QPalette::Window).lightness() < 128;
        const QChart::ChartTheme theme = dark ? QChart::ChartThemeDark : QChart::ChartThemeLight;
        if (chart->theme() != theme) {
            chart->setTheme(theme);
            if (themed) themed();
        }
        chart->setBackgroundBrush(p.brush(QPalette::Base));
        view->setBackgroundBrush(p.brush(QPalette::Window));
    }
    QChartView* view;
    QChart* chart;
    std::function<void()> themed;
};
} // namespace

TimeChart NewTimeChart(QChartView* view, const QString& timeFormat, std::function<void()> themed) {
    TimeChart t;
    t.chart = new QChart;
    // Numbers as in the tables: the decimal separator of the user's regional settings.
    t.chart->setLocalizeNumbers(true);
    t.chart->setLocale(QLocale());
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
    new ChartSkin(view, t.chart, std::move(themed));
    return t;
}
