// The tool on a screen smaller than its windows were laid out for: a 1280 x 900 screen scaled
// by 150 % leaves 853 x 600 to the program (CTest runs this test so). The main window fits
// the screen and its content scrolls, the status line stays on screen, every control can be
// brought into view by the keyboard, and every separate window opens within the screen.
#include "SimFixture.h"
#include "pages/settings/calibration/ValueEntryDialog.h"

#include <QApplication>
#include <QPushButton>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>

namespace {
QRect screenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

QRect globalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

QString text(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

struct ShownWindow : SimFixture {
    ShownWindow() {
        w->ShowAllPages();
        w->show();
        QApplication::setActiveWindow(w.get());
        if (!QTest::qWaitForWindowActive(w.get())) qWarning("window not active");
    }
};
} // namespace

class TestScaledScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale::c());
        // What this test stands on: a screen smaller than the main window's laid-out size.
        const QSize room = screenArea().size();
        QVERIFY2(room.width() < 900 && room.height() < 650, qPrintable(text(screenArea())));
    }

    // The main window lies within the screen with its frame; its content keeps the size it
    // was laid out for and scrolls; the status line is on screen.
    void mainWindowFitsTheScreen() {
        ShownWindow f;
        QTRY_VERIFY2(screenArea().contains(f.w->frameGeometry()), qPrintable(text(f.w->frameGeometry())));
        QVERIFY(f.w->height() < 630);
        auto* scroll = Find<QScrollArea>(*f.w, "ContentScroll");
        QVERIFY(scroll->widget()->height() >= 630 - f.w->statusBar()->height());
        QVERIFY(scroll->verticalScrollBar()->isVisible());
        const QRect status = globalRect(f.w->statusBar());
        QVERIFY2(screenArea().contains(status), qPrintable(text(status)));
        QVERIFY(globalRect(f.w.get()).contains(status));
    }

    // The controls at the bottom of the energy page (the clearing's "Ok", the profile's
    // progress) come into view when Tab reaches them.
    void keyboardBringsControlsIntoView() {
        ShownWindow f;
        f.w->pageTabs->setCurrentIndex(4);
        auto* scroll = Find<QScrollArea>(*f.w, "ContentScroll");
        const QRect viewport = globalRect(scroll->viewport());
        auto* ok = Find<QPushButton>(*f.energy, "sBitBtnEnClear");
        QVERIFY2(!viewport.contains(globalRect(ok)), "the clearing's button is in view before scrolling");
        f.w->BitBtnExit->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 60 && QApplication::focusWidget() != ok; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ok));
        QVERIFY2(viewport.contains(globalRect(ok)), qPrintable(text(globalRect(ok))));
        QVERIFY(screenArea().contains(globalRect(ok)));
        // The progress bar lies within the content the scroll bars reach.
        auto* bar = Find<QProgressBar>(*f.energy, "ProgressBarProfile");
        scroll->ensureWidgetVisible(bar);
        QVERIFY2(viewport.contains(globalRect(bar)), qPrintable(text(globalRect(bar))));
    }

    // Each separate window opens within the screen, its buttons at the bottom included.
    void windowsOpenWithinTheScreen_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("bottom"); // a control at the window's bottom edge
        QTest::newRow("line") << "LineWindow" << "BtnLine" << "BtnLineClose";
        QTest::newRow("configuration") << "ConfigWindow" << "BtnConfig" << "LabelConfigState";
        QTest::newRow("ports") << "PortsDialog" << "BtnPorts" << "BtnClosePorts";
        QTest::newRow("device search") << "DeviceScanDialog" << "BtnFindDevice" << "BtnCloseScan";
        QTest::newRow("trend") << "TrendWindow" << "BtnTrend" << "BtnTrendClear";
        QTest::newRow("frame monitor") << "FrameMonitor" << "BtnFrameMonitor" << "FrameTable";
    }
    void windowsOpenWithinTheScreen() {
        QFETCH(QString, window);
        QFETCH(QString, button);
        QFETCH(QString, bottom);
        ShownWindow f;
        // The main window as far to the right and down as the screen lets it be.
        f.w->move(screenArea().bottomRight());
        Find<QPushButton>(*f.w, qPrintable(button))->click();
        QWidget* opened = Find(*f.w, qPrintable(window));
        QVERIFY(QTest::qWaitForWindowExposed(opened));
        QTRY_VERIFY2(screenArea().contains(opened->frameGeometry()), qPrintable(text(opened->frameGeometry())));
        QWidget* last = Find(*opened, qPrintable(bottom));
        QVERIFY2(screenArea().contains(globalRect(last)), qPrintable(text(globalRect(last))));
        opened->close();
    }

    // The value-entry dialog, placed beside the reading, stays within the screen too.
    void entryDialogWithinTheScreen() {
        ShownWindow f;
        ValueEntryDialog dialog;
        dialog.Attach(f.w.get(), QStringLiteral("Ic, А"), [] { return QStringLiteral("5.0000"); }, [](float) {});
        dialog.move(f.w->pos() + QPoint(340, 560)); // further down than the screen reaches
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTRY_VERIFY2(screenArea().contains(dialog.frameGeometry()), qPrintable(text(dialog.frameGeometry())));
        dialog.close();
    }
};

QTEST_MAIN(TestScaledScreen)
#include "tst_scaled_screen.moc"
