// Every text readable in every skin (WCAG 2, level AA: at least 4.5 : 1). The skin's own
// pairs of text and background colours; and the colours the pages choose themselves,
// measured against the background actually painted under them: the rows that differ in the
// configuration comparison, the device's state on the information channel in its good and its
// bad tone, the channel's message, a caption on a page and a button, and the texts of the
// trend's and the profile's charts.
#include "SimFixture.h"
#include "device/Registers.h"
#include "main/Skins.h"
#include "pages/TextColours.h"
#include "pages/config/ConfigWindow.h"
#include "pages/energy/ProfileView.h"
#include "pages/measure/TrendWindow.h"

#include <QAbstractAxis>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {
const QPalette::ColorGroup kGroups[] = {QPalette::Active, QPalette::Inactive};
const struct {
    QPalette::ColorRole text;
    QPalette::ColorRole background;
    const char* name;
} kPairs[] = {
    {QPalette::WindowText, QPalette::Window, "WindowText/Window"},
    {QPalette::WindowText, QPalette::Button, "WindowText/Button"},
    {QPalette::Text, QPalette::Base, "Text/Base"},
    {QPalette::Text, QPalette::AlternateBase, "Text/AlternateBase"},
    {QPalette::ButtonText, QPalette::Button, "ButtonText/Button"},
    {QPalette::HighlightedText, QPalette::Highlight, "HighlightedText/Highlight"},
    {QPalette::PlaceholderText, QPalette::Base, "PlaceholderText/Base"},
    {QPalette::ToolTipText, QPalette::ToolTipBase, "ToolTipText/ToolTipBase"},
};

// The pixels of the widget as the window paints it, whatever lies beneath it.
QImage painted(QWidget* w, const QRect& area) {
    QWidget* top = w->window();
    return top->grab(QRect(w->mapTo(top, area.topLeft()), area.size())).toImage();
}

// The colour most of the area is painted in: the background under the text.
QColor background(const QImage& image) {
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb most = 0;
    int best = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > best) {
            best = it.value();
            most = it.key();
        }
    return QColor(most);
}

// The pixel that stands out most from the background: the text as drawn.
double drawnContrast(const QImage& image, const QColor& under) {
    double most = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            most = std::max(most, ContrastRatio(QColor(image.pixel(x, y)), under));
    return most;
}

QString what(const QString& skin, const QString& text, const QColor& fore, const QColor& back) {
    return QStringLiteral("%1: %2 %3 on %4 = %5")
        .arg(skin, text, fore.name(), back.name())
        .arg(ContrastRatio(fore, back), 0, 'f', 2);
}

// The label's text colour, and the colour drawn for its text, against what is painted under it.
void labelReads(QLabel* label, const QString& skin) {
    QVERIFY2(label->isVisible() && !label->text().isEmpty(), qPrintable(label->objectName()));
    const QImage image = painted(label, label->contentsRect());
    const QColor under = background(image);
    const QColor text = label->palette().color(QPalette::WindowText);
    QVERIFY2(ContrastRatio(text, under) >= kMinTextContrast,
             qPrintable(what(skin, label->text(), text, under)));
    QVERIFY2(drawnContrast(image, under) >= kMinTextContrast,
             qPrintable(what(skin, label->text() + " drawn", text, under)));
}

// The button's text on the face the style paints for it.
void buttonReads(QPushButton* button, const QString& skin) {
    const QImage image = painted(button, button->rect().adjusted(3, 3, -3, -3));
    const QColor under = background(image);
    const QColor text = button->palette().color(QPalette::ButtonText);
    QVERIFY2(ContrastRatio(text, under) >= kMinTextContrast,
             qPrintable(what(skin, button->text(), text, under)));
    QVERIFY2(drawnContrast(image, under) >= kMinTextContrast,
             qPrintable(what(skin, button->text() + " drawn", text, under)));
}

void chartReads(QChartView* view, const QString& skin) {
    QChart* chart = view->chart();
    const QColor under = chart->backgroundBrush().color();
    const QColor legend = chart->legend()->labelColor();
    QVERIFY2(ContrastRatio(legend, under) >= kMinTextContrast,
             qPrintable(what(skin, view->objectName() + " legend", legend, under)));
    for (QAbstractAxis* axis : chart->axes()) {
        for (const QColor& c : {axis->labelsColor(), axis->titleBrush().color()})
            QVERIFY2(ContrastRatio(c, under) >= kMinTextContrast,
                     qPrintable(what(skin, axis->titleText(), c, under)));
    }
}
} // namespace

class TestContrast : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void cleanup() { ApplySkin(QString::fromLatin1(kDefaultSkin)); }

    void paletteOfEverySkin() {
        for (const QString& skin : SkinNames) {
            QVERIFY(ApplySkin(skin));
            const QPalette p = QApplication::palette();
            for (QPalette::ColorGroup g : kGroups)
                for (const auto& pair : kPairs) {
                    const QColor fore = p.color(g, pair.text), back = p.color(g, pair.background);
                    QVERIFY2(ContrastRatio(fore, back) >= kMinTextContrast,
                             qPrintable(what(skin, pair.name, fore, back)));
                }
        }
    }

    void markedRowsOfTheComparison() {
        SimFixture f;
        f.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
        Find<QPushButton>(*f.w, "BtnConfig")->click();
        auto* w = Find<ConfigWindow>(*f.w, "ConfigWindow");
        QVERIFY(w->ReadFromDevice());
        QTRY_VERIFY_WITH_TIMEOUT(!w->busy(), 20000);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("c.json"));
        QVERIFY(w->SaveToFile(path));
        f.sim.device().setWord(reg::Brightness, 2);
        QVERIFY(w->OpenFile(path));
        QVERIFY(w->Compare());
        QTRY_VERIFY_WITH_TIMEOUT(!w->busy(), 20000);
        auto* table = Find<QTableWidget>(*w, "TableConfig");
        table->clearSelection();
        table->setCurrentItem(nullptr);
        int marked = -1, plain = -1;
        for (int r = 0; r < table->rowCount(); ++r)
            (table->item(r, 3)->text().startsWith(QStringLiteral("≠")) ? marked : plain) = r;
        QVERIFY(marked >= 0 && plain >= 0);
        for (const QString& skin : SkinNames) {
            QVERIFY(ApplySkin(skin));
            for (int r : {marked, plain}) {
                QTableWidgetItem* item = table->item(r, 0);
                table->scrollToItem(item);
                const QColor under =
                    background(painted(table->viewport(), table->visualItemRect(item)));
                const QColor text = r == marked ? item->foreground().color()
                                                : table->palette().color(QPalette::Text);
                QVERIFY2(ContrastRatio(text, under) >= kMinTextContrast,
                         qPrintable(what(skin, item->text(), text, under)));
                if (r == marked) {
                    // Marked: painted in its own colour, apart from the plain rows.
                    QCOMPARE(under, item->background().color());
                    QVERIFY(under != table->palette().color(QPalette::Base));
                }
            }
        }
        // In a light skin the rows that differ keep their peach.
        QVERIFY(ApplySkin(QStringLiteral("ios4 (internal)")));
        QCOMPARE(table->item(marked, 0)->background().color(), QColor(255, 230, 200));
    }

    void stateOfTheInformationChannel() {
        SimFixture f;
        f.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
        f.sim.setInfoStream(true);
        f.w->pageTabs->setCurrentIndex(3);
        auto* state = Find<QLabel>(*f.info, "StaticTextDevSatus");
        auto* message = Find<QLabel>(*f.info, "LabelChanInfoMess");
        QLabel* caption = nullptr;
        for (QLabel* l : f.info->findChildren<QLabel*>())
            if (l->buddy() == state) caption = l;
        QVERIFY(caption);
        QTRY_COMPARE_WITH_TIMEOUT(state->text(), QStringLiteral("  норма"), 3000);
        for (const QString& skin : SkinNames) {
            QVERIFY(ApplySkin(skin));
            labelReads(state, skin);
            QCOMPARE(state->palette().color(QPalette::WindowText).hslHue(), 120); // green
            labelReads(caption, skin);
            buttonReads(Find<QPushButton>(*f.w, "BtnConfig"), skin);
        }
        f.sim.setInfoStatus(0xC8);
        QTRY_COMPARE_WITH_TIMEOUT(state->text(), QStringLiteral("ошибка: -56"), 3000);
        for (const QString& skin : SkinNames) {
            QVERIFY(ApplySkin(skin));
            labelReads(state, skin);
            QCOMPARE(state->palette().color(QPalette::WindowText).hslHue(), 0); // red
        }
        // The stream stops: the message keeps its tone through skin changes made meanwhile.
        f.sim.setInfoFault(sim::InfoFault::Silence);
        QTRY_VERIFY_WITH_TIMEOUT(!message->text().isEmpty(), 3000);
        for (const QString& skin : SkinNames) {
            QVERIFY(ApplySkin(skin));
            labelReads(message, skin);
            QCOMPARE(message->palette().color(QPalette::WindowText).hslHue(), 0);
        }
    }

    void textsOfTheCharts() {
        SimFixture f;
        f.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
        Find<QPushButton>(*f.w, "BtnTrend")->click();
        auto* trend = Find<QChartView>(*f.w, "ChartTrend");
        auto* list = Find<QListWidget>(*f.w, "ListValues");
        f.w->ShowAllPages();
        auto* profile = Find<QChartView>(*f.energy, "Chart2");
        for (const QString& skin : SkinNames) {
            QVERIFY(ApplySkin(skin));
            // An axis added under the skin, for a current, takes its colours too.
            list->item(3)->setCheckState(Qt::Checked);
            QCOMPARE(trend->chart()->axes(Qt::Vertical).size(), 2);
            chartReads(trend, skin);
            chartReads(profile, skin);
            list->item(3)->setCheckState(Qt::Unchecked);
        }
    }
};

QTEST_MAIN(TestContrast)
#include "tst_contrast.moc"
