// Splitting a printed document into pages: items never split, the header of a table again
// on each page its rows go on to, headings and short tables kept with what follows, and a
// chain taller than a page broken where it must.
#include "pages/config/Pagination.h"

#include <QtTest>

namespace {
// Items as "10 10k 10g0": a height, then k when the item is kept with the next one and gN
// when it is a row of table N.
QList<FlowItem> itemsOf(const QString& text) {
    QList<FlowItem> items;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        static const QRegularExpression form(QStringLiteral("^(\\d+)(k?)(?:g(\\d+))?$"));
        const QRegularExpressionMatch m = form.match(word);
        if (!m.hasMatch()) qFatal("bad item %s", qPrintable(word));
        FlowItem item;
        item.height = m.captured(1).toDouble();
        item.keepWithNext = !m.captured(2).isEmpty();
        if (!m.captured(3).isEmpty()) item.group = m.captured(3).toInt();
        items << item;
    }
    return items;
}
// Pages as "0 1 2 | h0 3": item numbers, hN for the repeated header of table N.
QString pagesText(const QList<QList<PlacedItem>>& pages) {
    QStringList out;
    for (const QList<PlacedItem>& page : pages) {
        QStringList placed;
        for (const PlacedItem& p : page)
            placed << (p.kind == PlacedItem::Kind::GroupHeader ? QStringLiteral("h%1").arg(p.index)
                                                               : QString::number(p.index));
        out << placed.join(u' ');
    }
    return out.join(QStringLiteral(" | "));
}
} // namespace

class TestPagination : public QObject {
    Q_OBJECT
  private slots:
    void pages_data() {
        QTest::addColumn<QString>("items");
        QTest::addColumn<double>("header"); // the height of table 0's repeated header
        QTest::addColumn<QString>("pages");
        // Page height 100 in every case.
        QTest::newRow("all on one page") << "20 30 50" << 0.0 << "0 1 2";
        QTest::newRow("exactly full, then a new page") << "50 50 10" << 0.0 << "0 1 | 2";
        QTest::newRow("rows go on under their header")
            << "10k 10k 30g0 30g0 30g0 30g0" << 15.0 << "0 1 2 3 | h0 4 5";
        QTest::newRow("heading, header and first rows move together")
            << "70 10k 10k 10kg0 10g0 10g0" << 10.0 << "0 | 1 2 3 4 5";
        QTest::newRow("last rows go with the signatures")
            << "10k 20g0 20g0 20kg0 20kg0 20" << 10.0 << "0 1 2 | h0 3 4 5";
        // The last rows and the signatures fit on a new page with the header, or do not.
        QTest::newRow("a chain with the header fits on a new page")
            << "60 10g0 20kg0 20kg0 45" << 10.0 << "0 1 | h0 2 3 4";
        QTest::newRow("a chain with the header does not fit on a new page")
            << "60 10g0 20kg0 20kg0 45" << 20.0 << "0 1 2 | h0 3 4";
        QTest::newRow("a chain taller than a page breaks where it must")
            << "30 40k 40k 40k 40" << 0.0 << "0 1 | 2 3 | 4";
        QTest::newRow("an item taller than a page stands alone")
            << "30 150 10" << 0.0 << "0 | 1 | 2";
        QTest::newRow("no items") << "" << 0.0 << "";
    }
    void pages() {
        QFETCH(QString, items);
        QFETCH(double, header);
        QFETCH(QString, pages);
        QCOMPARE(pagesText(Paginate(itemsOf(items), {header}, 100)), pages);
    }
};

QTEST_GUILESS_MAIN(TestPagination)
#include "tst_pagination.moc"
