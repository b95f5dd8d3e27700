#pragma once
// Draws a table cell's text left-aligned a fixed distance from the cell's left edge, as the
// date and time columns of the profile tables are drawn; the cell's text stays as it is.
#include <QStyledItemDelegate>

class IndentedCells : public QStyledItemDelegate {
public:
    IndentedCells(int indent, QObject* parent) : QStyledItemDelegate(parent), indent(indent) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int indent;
};
