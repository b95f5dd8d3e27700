#include "pages/config/Pagination.h"

namespace {
// The height of items [from, to] and of the header the first of them would bring to the top
// of a page.
double chainHeight(const QList<FlowItem>& items, const QList<double>& groupHeaders, qsizetype from,
                   qsizetype to) {
    double h = 0;
    for (qsizetype i = from; i <= to; ++i)
        h += items[i].height;
    const int g = items[from].group;
    return h + (g >= 0 ? groupHeaders.value(g) : 0);
}
} // namespace

QList<QList<PlacedItem>> Paginate(const QList<FlowItem>& items, const QList<double>& groupHeaders,
                                  double pageHeight) {
    QList<QList<PlacedItem>> pages;
    if (items.isEmpty()) return pages;
    pages.append(QList<PlacedItem>());
    double y = 0;
    const auto newPage = [&] {
        pages.append(QList<PlacedItem>());
        y = 0;
    };
    // Opens the page with the item's header when it is a row of a table.
    const auto place = [&](qsizetype i) {
        const int g = items[i].group;
        if (y == 0 && g >= 0) {
            pages.last().append({PlacedItem::Kind::GroupHeader, g});
            y += groupHeaders.value(g);
        }
        pages.last().append({PlacedItem::Kind::Item, int(i)});
        y += items[i].height;
    };
    for (qsizetype i = 0; i < items.size(); ++i) {
        const bool startsChain = i == 0 || !items[i - 1].keepWithNext;
        if (startsChain && y > 0) {
            qsizetype end = i;
            while (end + 1 < items.size() && items[end].keepWithNext)
                ++end;
            // A chain that does not fit here but does on a page of its own goes there whole.
            const double here = chainHeight(items, groupHeaders, i, end) -
                                (items[i].group >= 0 ? groupHeaders.value(items[i].group) : 0);
            if (y + here > pageHeight && chainHeight(items, groupHeaders, i, end) <= pageHeight)
                newPage();
        }
        // An item that does not fit goes to the next page, even within a chain too tall for
        // one page.
        if (y > 0 && y + items[i].height > pageHeight) newPage();
        place(i);
    }
    return pages;
}
