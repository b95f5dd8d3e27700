/*
 * Shows the master's line traffic in a separate window. While the window is visible, each frame
 * signal becomes a FrameEntry in a pending batch. A single-shot 100 ms timer then moves that batch
 * into the FrameLog as one insert. A received frame starts as Pending, and a later check signal
 * settles the newest pending one, in the batch or else in the log. A proxy asks Shown about every
 * row, so the outcome combo filters both the table and the saved file.
 */
#include "pages/monitor/FrameMonitor.h"

#include "pages/PageHost.h"
#include "widgets/Controls.h"
#include "widgets/Handlers.h"
#include "widgets/Keyboard.h"
#include "widgets/ScreenFit.h"
#include "widgets/MessageBoxes.h"
#include "widgets/TextFiles.h"
#include "device/DeviceErrors.h"
#include "device/GatewayErrors.h"
#include "port/ModbusMaster.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Same order as the combo's items after "Все кадры", so item k shows kFilters[k - 1]. Pending is
// absent, so a row still pending passes only when every frame is shown.
constexpr FrameOutcome kFilters[] = {FrameOutcome::Request,  FrameOutcome::Answer,   FrameOutcome::Exception,
                                     FrameOutcome::CrcError, FrameOutcome::NoAnswer, FrameOutcome::Foreign,
                                     FrameOutcome::InfoFrame, FrameOutcome::Indicator};

// Rows of the log that pass the monitor's filter.
class OutcomeFilter : public QSortFilterProxyModel {
public:
    explicit OutcomeFilter(FrameMonitor* monitor) : QSortFilterProxyModel(monitor), monitor(monitor) {}
    // Called when the combo changes, because the proxy's rule reads the combo and the proxy cannot
    // see that change itself.
    void refresh() { invalidateFilter(); }

protected:
    bool filterAcceptsRow(int row, const QModelIndex&) const override {
        return monitor->Shown(static_cast<FrameLog*>(sourceModel())->entry(row));
    }

private:
    FrameMonitor* monitor;
};
} // namespace

// Qt::Window makes it a top-level window that the main window owns, not a child widget.
FrameMonitor::FrameMonitor(PageHost& host) : QWidget(&host.Window(), Qt::Window), master(host.Master()) {
    Named(this, "FrameMonitor", QStringLiteral("Монитор линии"));
    SetAccessibleRole(this, QAccessible::Window);
    KeepOnScreen(this);
    setWindowTitle(QStringLiteral("Монитор линии"));
    resize(760, 480);
    frameLog = new FrameLog(20000, this);
    filter = new OutcomeFilter(this);
    filter->setSourceModel(frameLog);

    auto* column = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    CheckPause = Named(new QCheckBox(QStringLiteral("Пауза"), this), "CheckPause");
    BtnClear = NewButton(this, "BtnClear", QStringLiteral("Очистить"));
    QStringList filters{QStringLiteral("Все кадры")};
    for (FrameOutcome o : kFilters) filters << OutcomeText(o);
    ComboFilter = NewCombo(this, "ComboFilter", QStringLiteral("Показывать"), filters);
    ComboFilter->setCurrentIndex(0);
    BtnSave = NewButton(this, "BtnSave", QStringLiteral("Сохранить…"));
    bar->addWidget(CheckPause);
    bar->addWidget(BtnClear);
    bar->addWidget(NewCaption(this, QStringLiteral("Показывать:"), ComboFilter));
    bar->addWidget(ComboFilter);
    bar->addStretch(1);
    bar->addWidget(BtnSave);
    column->addLayout(bar);

    FrameTable = Named(new QTableView(this), "FrameTable", QStringLiteral("Кадры линии"));
    LeaveByTab(FrameTable);
    FrameTable->setModel(filter);
    FrameTable->verticalHeader()->hide();
    FrameTable->verticalHeader()->setDefaultSectionSize(18);
    FrameTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    FrameTable->horizontalHeader()->setStretchLastSection(true);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    FrameTable->setFont(mono);
    const QFontMetrics m(mono);
    FrameTable->setColumnWidth(0, m.horizontalAdvance(QStringLiteral("00:00:00.000")) + 12);
    FrameTable->setColumnWidth(1, m.horizontalAdvance(QStringLiteral("Напр.")) + 12);
    FrameTable->setColumnWidth(2, 420);
    column->addWidget(FrameTable, 1);

    // Single-shot: Add starts it with the first frame of a batch, so frames arriving in the next
    // 100 ms are flushed together.
    pendingTimer = new QTimer(this);
    pendingTimer->setSingleShot(true);
    pendingTimer->setInterval(100);
    On(pendingTimer, &QTimer::timeout, this, [this] { FlushPending(); });
    On(BtnClear, &QPushButton::clicked, this, [this] {
        // The buffered batch goes as well, or frames from before the click would appear after it.
        pending.clear();
        frameLog->clear();
    });
    On(ComboFilter, &QComboBox::currentIndexChanged, this, [this] { static_cast<OutcomeFilter*>(filter)->refresh(); });
    On(BtnSave, &QPushButton::clicked, this, [this] { Save(); });
    // New rows keep the view at the bottom when it was there.
    On(filter, &QAbstractItemModel::rowsInserted, this, [this] {
        QScrollBar* s = FrameTable->verticalScrollBar();
        // Follows new rows only when the view was within two default row heights, in scroll-bar
        // units, of the end, so a user reading older rows stays where they are.
        if (s->value() >= s->maximum() - 2 * FrameTable->verticalHeader()->defaultSectionSize()) FrameTable->scrollToBottom();
    });

    OrderTabsByLayout(this);
    openButton = host.AddTopStripButton("BtnFrameMonitor", QStringLiteral("Монитор линии"));
    On(openButton, &QPushButton::clicked, this, [this] {
        // Show, raise and activate bring the window forward also when it is already open behind
        // the main window.
        show();
        raise();
        activateWindow();
    });
    auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+M")), &host.Window());
    // The shortcut belongs to the main window and clicks the button, so both ways of opening
    // behave the same.
    On(shortcut, &QShortcut::activated, this, [this] { openButton->click(); });
}

bool FrameMonitor::Shown(const FrameEntry& e) const {
    const int k = ComboFilter->currentIndex();
    // Index 0 means every frame, and a negative index, with no item chosen, shows all frames too.
    return k <= 0 || e.outcome == kFilters[k - 1];
}

void FrameMonitor::showEvent(QShowEvent* event) {
    Listen(true);
    QWidget::showEvent(event);
}

void FrameMonitor::hideEvent(QHideEvent* event) {
    Listen(false);
    // Frames still buffered reach the list before the window goes.
    FlushPending();
    QWidget::hideEvent(event);
}

void FrameMonitor::Listen(bool on) {
    // Drops the earlier connections first, so showing the window twice never doubles the rows.
    for (const auto& c : connections) disconnect(c);
    connections.clear();
    if (!on) return;
    ModbusMaster* m = &master;
    connections << connect(m, &ModbusMaster::frameSent, this, [this](const QByteArray& f) {
        // The indicator's frames carry no Modbus function.
        indicatorExchange = f.size() > 1 && f[1] == 0;
        // The flag stays until the next sent frame, so the answer handled after an indicator
        // request is labelled Indicator too.
        Add(true, f, indicatorExchange ? FrameOutcome::Indicator : FrameOutcome::Request);
    });
    // A received frame waits as Pending until crcError, answerHandled or exceptionAnswer settles
    // it.
    connections << connect(m, &ModbusMaster::frameReceived, this, [this](const QByteArray& f) { Add(false, f, FrameOutcome::Pending); });
    connections << connect(m, &ModbusMaster::crcError, this, [this] { Settle(FrameOutcome::CrcError); });
    connections << connect(m, &ModbusMaster::answerHandled, this, [this] {
        Settle(indicatorExchange ? FrameOutcome::Indicator : FrameOutcome::Answer);
    });
    connections << connect(m, &ModbusMaster::exceptionAnswer, this, [this](uint8_t, uint8_t code) {
        // Uses the device's text for the code when known, otherwise "код" followed by the number.
        Settle(FrameOutcome::Exception, ExceptionText(master.Port(), code).value_or(QStringLiteral("код %1").arg(code)));
    });
    connections << connect(m, &ModbusMaster::frameIgnored, this, [this](const QByteArray& f) { Add(false, f, FrameOutcome::Foreign); });
    // A time-out adds a row of its own with no bytes and settles no pending frame.
    connections << connect(m, &ModbusMaster::timedOut, this, [this] { Add(false, {}, FrameOutcome::NoAnswer); });
    connections << connect(m, &ModbusMaster::infoFrameReceived, this, [this](const QByteArray& f) { Add(false, f, FrameOutcome::InfoFrame); });
    connections << connect(m, &ModbusMaster::infoFrameCrcError, this,
                           [this] { Add(false, {}, FrameOutcome::CrcError, QStringLiteral("информационный поток")); });
}

void FrameMonitor::Add(bool sent, const QByteArray& bytes, FrameOutcome outcome, const QString& detail) {
    // While paused, frames are dropped, not buffered, so unpausing does not replay them.
    if (CheckPause->isChecked()) return;
    pending.append({QDateTime::currentDateTime(), sent, bytes, outcome, detail});
    if (!pendingTimer->isActive()) pendingTimer->start();
}

void FrameMonitor::Settle(FrameOutcome outcome, const QString& detail) {
    if (CheckPause->isChecked()) return;
    // Newest first, since the frame just received is most likely still in the batch.
    for (auto e = pending.rbegin(); e != pending.rend(); ++e) {
        if (e->sent || e->outcome != FrameOutcome::Pending) continue;
        e->outcome = outcome;
        e->detail = detail;
        return;
    }
    // If the timer has already flushed the frame, the log settles its own newest pending row.
    frameLog->settleLast(outcome, detail);
}

void FrameMonitor::FlushPending() {
    // Stopping the timer keeps a direct call from being followed by a timed one; an empty batch
    // adds no rows.
    pendingTimer->stop();
    frameLog->append(pending);
    pending.clear();
}

void FrameMonitor::Save() {
    // Flushes first so the file holds every frame received before the click.
    FlushPending();
    const QString path = ChooseSaveFile(QStringLiteral("Сохранить кадры"), QStringLiteral("frames.txt"),
                                        QStringLiteral("Текст (*.txt);;CSV (*.csv)"));
    if (path.isEmpty()) return;
    // The extension decides the format, ignoring case; anything else than .csv is written as text,
    // and only the rows passing the current filter go in.
    const bool csv = path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
    WriteTextFile(path, [this, csv](QTextStream& out) {
        frameLog->write(out, csv, [this](const FrameEntry& e) { return Shown(e); });
    });
}
