/*
 * Paints a cell in two passes. First the style draws the background, selection and focus with the
 * text emptied. Then the saved text is drawn left-aligned and vertically centred, shifted right by
 * indent and elided to fit the narrower width.
 */
#include "pages/energy/IndentedCells.h"

#include <QApplication>
#include <QPainter>

void IndentedCells::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QString text = opt.text;
    // Background, selection and focus over the whole cell, as for any other cell.
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const QRect area = opt.rect.adjusted(indent, 0, 0, 0);
    const QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    // The pen follows the enabled and selected states, so a selected cell uses the
    // highlighted-text colour just as the style's own text would.
    const QPalette::ColorRole role = opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text;
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(group, role));
    painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                      opt.fontMetrics.elidedText(text, opt.textElideMode, area.width()));
    painter->restore();
}
