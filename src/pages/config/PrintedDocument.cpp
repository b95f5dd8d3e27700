/*
 * Lays out a PrintedDocument in two stages. The add calls only record Blocks in `flow`, with the
 * tables kept beside them. print() measures every block with the nested Painter, turns each block
 * into a FlowItem with keep-with-next and group rules, lets Paginate split the items into pages,
 * and then draws each page from the top with a footer. The Painter converts millimetres and points
 * to pixels through the device's vertical logical DPI. It also measures, for each table, the
 * fraction widths used to align numbers on their decimal character. Heights for pagination and for
 * drawing come from the same functions, so the drawn positions match the layout.
 */
#include "pages/config/PrintedDocument.h"

#include "pages/config/Pagination.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>

namespace {
constexpr double kBodyPt = 10;
constexpr double kTitlePt = 14;
constexpr double kHeadingPt = 11;
constexpr double kFooterPt = 8;
// Tables of at most so many rows are not split between pages.
constexpr int kWholeTableRows = 8;
// Rows kept with their table's heading, and with the signatures.
constexpr int kFirstRowsKept = 3;
constexpr int kLastRowsKept = 3;
const QColor kHeaderFill(232, 232, 232);

// A default-constructed QFont, so the family is the application's default; only the size and
// weight are set.
QFont fontOf(double points, bool bold = false) {
    QFont f;
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}
} // namespace

// A single titled column is enough to give the whole table a header row.
bool PrintedDocument::Table::hasHeader() const {
    for (const DocColumn& c : columns)
        if (!c.title.isEmpty()) return true;
    return false;
}

void PrintedDocument::addTitle(const QString& text) {
    title = text;
    flow.append({Kind::Title});
}

void PrintedDocument::addTable(const QString& heading, const QList<DocColumn>& columns,
                               const QList<QList<DocCell>>& rows) {
    // Blocks refer to a table by its index in `tables`, taken before the append. Each table adds a
    // Heading block only when titled, a HeaderRow block only when a column is titled, then one Row
    // block per row.
    const int t = int(tables.size());
    tables.append({heading, columns, rows});
    if (!heading.isEmpty()) flow.append({Kind::Heading, t});
    if (tables.last().hasHeader()) flow.append({Kind::HeaderRow, t});
    for (int r = 0; r < rows.size(); ++r)
        flow.append({Kind::Row, t, r});
}

void PrintedDocument::addSignatures(const QStringList& lines) {
    // The lines are stored once; the Signatures block only marks their place in the flow.
    signatures = lines;
    flow.append({Kind::Signatures});
}

// Measures and draws the blocks on one device, in its pixels.
class PrintedDocument::Painter {
  public:
    // `decimal` comes from the default QLocale, so it matches numbers formatted in that locale.
    // `fractionWidths` is filled here, before any row is measured or drawn.
    Painter(const PrintedDocument& doc, QPagedPaintDevice& device)
        : doc(doc), device(device), dpi(device.logicalDpiY()), body(fontOf(kBodyPt)),
          bold(fontOf(kBodyPt, true)), titleFont(fontOf(kTitlePt, true)),
          headingFont(fontOf(kHeadingPt, true)), footerFont(fontOf(kFooterPt)), padH(mm(1.5)),
          padV(mm(0.8)), decimal(QLocale().decimalPoint()) {
        width = device.width();
        footerHeight = metrics(footerFont).height();
        // The usable height for the flow: the device height minus the footer line and a 5 mm gap.
        // At 300 dpi, mm(5) = 5 × 300 / 25.4 ≈ 59 px.
        contentHeight = device.height() - footerHeight - mm(5);
        for (const Table& t : doc.tables)
            measureNumbers(t);
    }

    // At 300 dpi, mm(10) ≈ 118 px and pt(0.5) ≈ 2.1 px.
    double mm(double v) const { return v * dpi / 25.4; }
    double pt(double v) const { return v * dpi / 72.0; }
    QFontMetricsF metrics(const QFont& f) const { return QFontMetricsF(f, &device); }

    // Each height must match the offsets used in draw(). For example, two signature lines take 14
    // + 2 × 10 = 34 mm, and a heading reserves 5 mm of space above its text.
    double height(const Block& b) const {
        switch (b.kind) {
        case Kind::Title:
            return metrics(titleFont).height() * 1.2 + mm(4);
        case Kind::Heading:
            return mm(5) + headingHeight();
        case Kind::HeaderRow:
            return rowHeight(b.table, -1);
        case Kind::Row:
            return rowHeight(b.table, b.row);
        case Kind::Signatures:
            return mm(14) + double(doc.signatures.size()) * mm(10);
        }
        return 0;
    }
    // The heading "(продолжение)" and the header row a table repeats on a new page.
    double repeatedHeaderHeight(int t) const {
        const Table& table = doc.tables[t];
        return (table.heading.isEmpty() ? 0 : mm(2) + headingHeight()) +
               (table.hasHeader() ? rowHeight(t, -1) : 0);
    }

    // `y` is the top of the block; each case applies the same offset that height() counted for it.
    void draw(QPainter& p, const Block& b, double y) const {
        switch (b.kind) {
        case Kind::Title:
            p.setFont(titleFont);
            p.drawText(QRectF(0, y, width, metrics(titleFont).height() * 1.2), Qt::AlignCenter,
                       doc.title);
            return;
        case Kind::Heading:
            drawHeading(p, doc.tables[b.table].heading, y + mm(5));
            return;
        case Kind::HeaderRow:
            drawRow(p, b.table, -1, y);
            return;
        case Kind::Row:
            drawRow(p, b.table, b.row, y);
            return;
        case Kind::Signatures: {
            p.setFont(body);
            double line = y + mm(14);
            for (const QString& s : doc.signatures) {
                // The baseline is placed one ascent below `line`, so each line's text starts
                // exactly at `line`.
                p.drawText(QPointF(0, line + metrics(body).ascent()), s);
                line += mm(10);
            }
            return;
        }
        }
    }
    void drawRepeatedHeader(QPainter& p, int t, double y) const {
        const Table& table = doc.tables[t];
        if (!table.heading.isEmpty()) {
            drawHeading(p, QStringLiteral("%1 (продолжение)").arg(table.heading), y + mm(2));
            y += mm(2) + headingHeight();
        }
        if (table.hasHeader()) drawRow(p, t, -1, y);
    }
    // The footer sits in the bottom footerHeight of the device, below the content area and its 5
    // mm gap. The rule is drawn 1.5 mm above the footer text. The footer text and the page counter
    // share one rectangle, one aligned left and the other right.
    void drawFooter(QPainter& p, int page, int pages) const {
        const double top = device.height() - footerHeight;
        p.setPen(QPen(Qt::black, pt(0.5)));
        p.drawLine(QPointF(0, top - mm(1.5)), QPointF(width, top - mm(1.5)));
        p.setFont(footerFont);
        const QRectF line(0, top, width, footerHeight);
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, doc.footer);
        p.drawText(line, Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("стр. %1 из %2").arg(page).arg(pages));
    }

    double contentHeight = 0;

  private:
    double headingHeight() const { return metrics(headingFont).height() + mm(1.5); }
    void drawHeading(QPainter& p, const QString& text, double y) const {
        p.setFont(headingFont);
        p.drawText(QPointF(0, y + metrics(headingFont).ascent()), text);
    }
    // The shares are normalised by their total. For example, shares 25 and 75 on a 2000 px width
    // give the edges 0, 500 and 2000.
    QList<double> columnEdges(const Table& t) const {
        QList<double> edges{0};
        double total = 0;
        for (const DocColumn& c : t.columns)
            total += c.share;
        for (const DocColumn& c : t.columns)
            edges.append(edges.last() + width * c.share / total);
        return edges;
    }
    // Row -1 is the header row, built from the column titles. A row with fewer cells than columns
    // gets empty cells from value().
    DocCell cellOf(const Table& t, int row, int column) const {
        if (row < 0) return DocCell(t.columns[column].title);
        return t.rows[row].value(column);
    }
    // Number cells are not measured and count as one line, which is the base height. Text cells
    // wrap inside the column minus its horizontal padding, with a height large enough never to
    // clip. The tallest cell plus the vertical padding gives the row's height.
    double rowHeight(int t, int row) const {
        const Table& table = doc.tables[t];
        const QList<double> edges = columnEdges(table);
        const QFontMetricsF m = metrics(row < 0 ? bold : body);
        double h = m.height();
        for (int c = 0; c < table.columns.size(); ++c) {
            const DocCell cell = cellOf(table, row, c);
            if (cell.number) continue;
            const QRectF room(0, 0, edges[c + 1] - edges[c] - 2 * padH, 1e6);
            h = std::max(
                h, m.boundingRect(room, Qt::TextWordWrap | Qt::AlignLeft, cell.text).height());
        }
        return h + 2 * padV;
    }
    // The widest part before and from the decimal character of each column's numbers.
    void measureNumbers(const Table& t) {
        QList<double> fractions(t.columns.size(), 0.0);
        const QFontMetricsF m = metrics(body);
        for (const QList<DocCell>& row : t.rows)
            for (int c = 0; c < row.size() && c < t.columns.size(); ++c)
                if (row[c].number)
                    fractions[c] =
                        std::max(fractions[c], m.horizontalAdvance(fractionOf(row[c].text)));
        fractionWidths.append(fractions);
    }
    // The part from the last decimal character on. With "," as the decimal character, "12,345"
    // gives ",345"; an integer gives an empty text, so its last digit ends where the decimals
    // would start.
    QString fractionOf(const QString& number) const {
        const qsizetype at = number.lastIndexOf(decimal);
        return at < 0 ? QString() : number.mid(at);
    }
    void drawRow(QPainter& p, int t, int row, double y) const {
        const Table& table = doc.tables[t];
        const QList<double> edges = columnEdges(table);
        const double h = rowHeight(t, row);
        const QFont& font = row < 0 ? bold : body;
        const QFontMetricsF m = metrics(font);
        p.setFont(font);
        for (int c = 0; c < table.columns.size(); ++c) {
            const QRectF box(edges[c], y, edges[c + 1] - edges[c], h);
            // The header fill comes before the frame, so the fill does not cover the frame's
            // lines.
            if (row < 0) p.fillRect(box, kHeaderFill);
            p.setPen(QPen(Qt::black, pt(0.5)));
            p.drawRect(box);
            const DocCell cell = cellOf(table, row, c);
            const QRectF text = box.adjusted(padH, padV, -padH, -padV);
            if (cell.number) {
                // The decimal character at the same place in every row of the column.
                const QString fraction = fractionOf(cell.text);
                // The integer part ends at the right edge minus the column's widest fraction. With
                // a widest fraction of 40 px and a right edge at 500, "7" ends at 460 and ",5"
                // follows it.
                const double point = text.right() - fractionWidths[t][c];
                const double x =
                    point - m.horizontalAdvance(cell.text.left(cell.text.size() - fraction.size()));
                p.drawText(QPointF(x, text.top() + m.ascent()), cell.text);
            } else {
                // A header's title stands over the middle of its column.
                const Qt::Alignment along = row < 0 ? Qt::AlignHCenter : Qt::AlignLeft;
                p.drawText(text, Qt::TextWordWrap | along | Qt::AlignTop, cell.text);
            }
        }
    }

    const PrintedDocument& doc;
    QPagedPaintDevice& device;
    double dpi;
    QFont body, bold, titleFont, headingFont, footerFont;
    double padH, padV;
    QString decimal;
    double width = 0;
    double footerHeight = 0;
    QList<QList<double>> fractionWidths; // by table and column
};

int PrintedDocument::print(QPagedPaintDevice& device) const {
    Painter painter(*this, device);
    QList<FlowItem> items;
    for (qsizetype i = 0; i < flow.size(); ++i) {
        const Block& b = flow[i];
        FlowItem item;
        item.height = painter.height(b);
        switch (b.kind) {
        case Kind::Title:
        case Kind::Heading:
        case Kind::HeaderRow:
            item.keepWithNext = true;
            break;
        case Kind::Row: {
            const qsizetype rows = tables[b.table].rows.size();
            // A short table chains every row to the next one except the last, so the whole table
            // stays together. In a longer table, rows 0 and 1 chain to row 2, and the next-to-last
            // row chains to the last. Together with the keep-with-next flag on the heading and
            // header blocks, a table's opening and its last two rows never stand alone.
            item.keepWithNext = rows <= kWholeTableRows
                                    ? b.row + 1 < rows
                                    : b.row + 1 < kFirstRowsKept || b.row + 2 == rows;
            // A row joins its table's group only when there is a heading or header row to repeat.
            if (painter.repeatedHeaderHeight(b.table) > 0) item.group = b.table;
            break;
        }
        case Kind::Signatures:
            // The last rows go with the signatures.
            for (qsizetype k = std::max<qsizetype>(0, i - kLastRowsKept); k < i; ++k)
                items[k].keepWithNext = true;
            break;
        }
        items.append(item);
    }
    QList<double> repeated;
    for (int t = 0; t < tables.size(); ++t)
        repeated.append(painter.repeatedHeaderHeight(t));
    const QList<QList<PlacedItem>> pages = Paginate(items, repeated, painter.contentHeight);

    QPainter p(&device);
    for (int n = 0; n < pages.size(); ++n) {
        // The device already stands on its first page, so a new page is opened only before each
        // later one.
        if (n > 0) device.newPage();
        double y = 0;
        for (const PlacedItem& placed : pages[n]) {
            if (placed.kind == PlacedItem::Kind::GroupHeader) {
                painter.drawRepeatedHeader(p, placed.index, y);
                // y advances by the same heights Paginate used, so each block lands where the
                // layout put it.
                y += repeated[placed.index];
            } else {
                painter.draw(p, flow[placed.index], y);
                y += items[placed.index].height;
            }
        }
        painter.drawFooter(p, n + 1, int(pages.size()));
    }
    // Ends painting on the device. An empty flow gives no pages, so nothing is drawn and 0 is
    // returned.
    p.end();
    return int(pages.size());
}
