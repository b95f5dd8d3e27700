#pragma once
// Splitting a document's flow into pages: a flow of items of known heights (a title, a
// heading, a table's header row, its rows, the signatures), never split themselves. An item
// may be kept with the next one (a heading with its table, the last rows with the
// signatures): such a chain starts a new page rather than break, unless it is taller than a
// page. The rows of a table belong to its group: a page that opens with one of them opens
// with the group's header first (the header row, repeated).
#include <QList>

struct FlowItem {
    double height = 0;
    bool keepWithNext = false;
    int group = -1; // the table the item is a row of, or -1
};

struct PlacedItem {
    enum class Kind { Item, GroupHeader };
    Kind kind = Kind::Item;
    int index = 0; // of the item, or of the group whose header is repeated
    bool operator==(const PlacedItem& o) const { return kind == o.kind && index == o.index; }
};

// The pages, each the items on it from the top. `groupHeaders` holds the height of each
// group's repeated header.
QList<QList<PlacedItem>> Paginate(const QList<FlowItem>& items, const QList<double>& groupHeaders,
                                  double pageHeight);
