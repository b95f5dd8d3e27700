// The contrast of two colours as WCAG 2 measures it, and colours moved just far enough from
// their background to be read: same hue, the nearest lightness that reads, black or white
// where none does, translucent colours taken as they show.
#include "pages/TextColours.h"

#include <QtTest>

class TestTextColours : public QObject {
    Q_OBJECT
  private slots:
    void contrastRatio_data() {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("ratio");
        // Figures of the WCAG 2 definition and of the usual checkers.
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("either way round") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
        QTest::newRow("the same") << QColor(0x5A1E28) << QColor(0x5A1E28) << 1.0;
        QTest::newRow("#777 on white") << QColor(0x777777) << QColor(Qt::white) << 4.48;
        QTest::newRow("green 0,128,0 on white") << QColor(0, 128, 0) << QColor(Qt::white) << 5.14;
        QTest::newRow("red on white") << QColor(255, 0, 0) << QColor(Qt::white) << 4.0;
        QTest::newRow("peach under light text") << QColor(255, 230, 200) << QColor(0xF5E6E8) << 1.0;
        QTest::newRow("half black over white") << QColor(0, 0, 0, 128) << QColor(Qt::white) << 4.0;
    }
    void contrastRatio() {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, ratio);
        QVERIFY2(std::abs(ContrastRatio(a, b) - ratio) < 0.02,
                 qPrintable(QString::number(ContrastRatio(a, b))));
    }

    void readableOn_data() {
        QTest::addColumn<QColor>("wanted");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QColor>("kept"); // the colour itself where it reads, else invalid
        QTest::newRow("green on white reads")
            << QColor(0, 128, 0) << QColor(Qt::white) << 4.5 << QColor(0, 128, 0);
        QTest::newRow("green on a light grey")
            << QColor(0, 128, 0) << QColor(0xEFEFEF) << 4.5 << QColor();
        QTest::newRow("red on white, darker")
            << QColor(255, 0, 0) << QColor(Qt::white) << 4.5 << QColor();
        QTest::newRow("green on garnet, lighter")
            << QColor(0, 128, 0) << QColor(0x5A1E28) << 4.5 << QColor();
        QTest::newRow("red on black reads")
            << QColor(255, 0, 0) << QColor(Qt::black) << 4.5 << QColor(255, 0, 0);
        QTest::newRow("a row under light text")
            << QColor(0xC05060) << QColor(0xF5E6E8) << 4.5 << QColor();
        QTest::newRow("placeholder grey")
            << QColor(0, 0, 0, 128) << QColor(Qt::white) << 4.5 << QColor();
    }
    void readableOn() {
        QFETCH(QColor, wanted);
        QFETCH(QColor, background);
        QFETCH(double, ratio);
        QFETCH(QColor, kept);
        const QColor got = ReadableOn(wanted, background, ratio);
        QVERIFY2(ContrastRatio(got, background) >= ratio, qPrintable(got.name()));
        if (kept.isValid()) {
            QCOMPARE(got, kept);
            return;
        }
        QCOMPARE(got.alpha(), 255);
        // A translucent colour as it shows over the background.
        const double a = wanted.alphaF();
        const auto part = [a](int w, int b) { return int(std::lround(b + (w - b) * a)); };
        const QColor shown(part(wanted.red(), background.red()),
                           part(wanted.green(), background.green()),
                           part(wanted.blue(), background.blue()));
        QCOMPARE(got.hslHue(), shown.hslHue());
        // The nearest: a little less of the change in lightness no longer reads.
        const int step = got.lightness() < shown.lightness() ? 1 : -1;
        const QColor less =
            QColor::fromHsl(got.hslHue(), got.hslSaturation(), got.lightness() + 2 * step);
        QVERIFY2(ContrastRatio(less, background) < ratio,
                 qPrintable(got.name() + " " + less.name()));
    }

    void blackOrWhiteWhereNothingElseReads() {
        // On mid grey even black gives only 4.69: asked for 7, black is the best there is.
        QCOMPARE(ReadableOn(QColor(0, 128, 0), QColor(0x777777), 7.0), QColor(Qt::black));
        QCOMPARE(ReadableOn(QColor(0, 128, 0), QColor(0x333333), 19.0), QColor(Qt::white));
    }

    void tonesAndMarkedRows() {
        // A light skin keeps the green and the peach where they read.
        QPalette light(QColor(0xF0F0F0), QColor(Qt::white));
        light.setColor(QPalette::Text, Qt::black);
        light.setColor(QPalette::Base, Qt::white);
        light.setColor(QPalette::Highlight, QColor(0x308CC6));
        QCOMPARE(ToneColour(TextTone::Good, light).hslHue(), 120);
        QCOMPARE(MarkedRowColours(light).background, QColor(255, 230, 200));
        QCOMPARE(MarkedRowColours(light).text, QColor(Qt::black));
        // A dark skin: no peach under its light text; a tint of its selection instead.
        QPalette dark(QColor(0x454C55), QColor(0x2D3238));
        dark.setColor(QPalette::Text, QColor(0xE4E8EC));
        dark.setColor(QPalette::Base, QColor(0x3A4048));
        dark.setColor(QPalette::Highlight, QColor(0x4F9BD9));
        const RowColours row = MarkedRowColours(dark);
        QVERIFY(row.background != QColor(255, 230, 200) &&
                row.background != dark.color(QPalette::Base));
        QVERIFY(ContrastRatio(row.text, row.background) >= kMinTextContrast);
        for (TextTone tone : {TextTone::Good, TextTone::Bad})
            for (QPalette::ColorRole under : {QPalette::Window, QPalette::Button, QPalette::Light})
                QVERIFY(ContrastRatio(ToneColour(tone, dark), dark.color(under)) >=
                        kMinTextContrast);
        QCOMPARE(ToneColour(TextTone::Bad, dark).hslHue(), 0);
    }
};

QTEST_MAIN(TestTextColours)
#include "tst_text_colours.moc"
