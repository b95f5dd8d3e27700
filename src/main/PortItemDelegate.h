#pragma once
// The items of a port list's drop-down: the item's own text ("Comm3") and, after it in the
// palette's muted colour, the device it stands for ("/dev/ttyUSB0"). The closed list shows
// the item's text alone.
#include <QStyledItemDelegate>

class PortItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The role that holds an item's device.
    static constexpr int kDeviceRole = Qt::UserRole + 1;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
