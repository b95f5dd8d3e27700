/*
 * Paints a port item as the standard delegate does, then draws the item's device after its text in
 * a muted colour. sizeHint widens the item by the same gap plus the device's width, so the
 * drop-down has room for both.
 */
#include "main/PortItemDelegate.h"

#include <QApplication>
#include <QPainter>

namespace {
constexpr int kGap = 16; // between the item's text and its device
}

void PortItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    const QString device = index.data(kDeviceRole).toString();
    if (device.isEmpty()) return;
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    const int textWidth = o.fontMetrics.horizontalAdvance(o.text);
    // The device starts after a 4-pixel margin, the text's width and kGap, e.g. 4 + 40 + 16 = 60
    // px in for text 40 px wide, with 4 px kept free on the right.
    QRect r = o.rect.adjusted(4 + textWidth + kGap, 0, -4, 0);
    painter->save();
    const bool selected = o.state & QStyle::State_Selected;
    painter->setPen(o.palette.color(QPalette::Normal, selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
    painter->drawText(r, Qt::AlignVCenter | Qt::AlignLeft,
                      o.fontMetrics.elidedText(device, Qt::ElideMiddle, r.width()));
    painter->restore();
}

QSize PortItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    const QString device = index.data(kDeviceRole).toString();
    if (!device.isEmpty()) s.rwidth() += kGap + option.fontMetrics.horizontalAdvance(device);
    return s;
}
