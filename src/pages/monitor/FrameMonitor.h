#pragma once
// The frame monitor: a window that lists every frame the master sends and receives, with
// a millisecond timestamp, direction, bytes and outcome; it can pause, clear, filter by
// outcome and save as text or CSV. It listens to the master only while it is shown, so it
// costs nothing closed. Reached from the window's top strip ("Монитор линии", Ctrl+M).
#include "pages/monitor/FrameLog.h"

#include <QList>
#include <QMetaObject>
#include <QWidget>

class ModbusMaster;
class QCheckBox;
class QComboBox;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class QTimer;
class PageHost;

class FrameMonitor : public QWidget {
    Q_OBJECT
public:
    // Creates the window (hidden) and its button in the main window's top strip.
    explicit FrameMonitor(PageHost& host);

    // The frames listed, the ones the filter hides included.
    const FrameLog& Frames() const { return *frameLog; }
    // Puts the frames gathered since the last update into the list. The list is updated ten
    // times a second at most, so a fast line does not make the window repaint per frame.
    void FlushPending();
    // Whether a frame passes the filter chosen.
    bool Shown(const FrameEntry& e) const;
    void Save();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Listen(bool on);
    void Add(bool sent, const QByteArray& bytes, FrameOutcome outcome, const QString& detail = QString());
    void Settle(FrameOutcome outcome, const QString& detail = QString());

    FrameLog* frameLog = nullptr;
    QTableView* FrameTable = nullptr;
    QCheckBox* CheckPause = nullptr;
    QPushButton* BtnClear = nullptr;
    QComboBox* ComboFilter = nullptr; // 0: every frame, then one outcome each
    QPushButton* BtnSave = nullptr;
    QPushButton* openButton = nullptr; // BtnFrameMonitor in the main window's top strip
    ModbusMaster& master;
    QSortFilterProxyModel* filter = nullptr;
    QList<QMetaObject::Connection> connections;
    bool indicatorExchange = false;
    QList<FrameEntry> pending;
    QTimer* pendingTimer = nullptr;
};
