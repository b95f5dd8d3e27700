// What the window shows, as a user and a screen reader meet it, with every page shown: each
// visible text read through the accessibility interface, captions related to their values,
// the layout at the default size, skins reaching every page and window at once, Qt's own
// texts and the charts' numbers in the user's language.
#include "SimFixture.h"
#include "main/QtTranslations.h"
#include "main/Skins.h"
#include "pages/energy/ProfileView.h"
#include "pages/TimeChart.h"
#include "pages/measure/TrendWindow.h"
#include "widgets/Accessibility.h"
#include "platform/TIniFile.h"
#include "widgets/TStatusLight.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDialogButtonBox>
#include <QGraphicsTextItem>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocumentFragment>
#include <QTranslator>
#include <QValueAxis>
#include <functional>

namespace {
QAccessibleInterface* accessible(QWidget* w) {
    return QAccessible::queryAccessibleInterface(w);
}

QString withoutMnemonic(QString text) {
    return text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
}

// The text a label shows, as plain text.
QString shownText(const QLabel* l) {
    const bool rich = l->textFormat() == Qt::RichText ||
                      (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
    const QString plain =
        rich ? QTextDocumentFragment::fromHtml(l->text()).toPlainText() : l->text();
    return l->buddy() ? withoutMnemonic(plain) : plain;
}

// The text with each Cyrillic letter that looks like a Latin one written as that Latin
// letter: what a reader says ("Вт") and what the screen draws ("Bт") compare equal when
// only such look-alikes differ.
QString skeleton(QString t) {
    const QString cyrillic = QStringLiteral("АВСЕНКМОРТХУасеорхук");
    const QString latin = QStringLiteral("ABCEHKMOPTXYaceopxyk");
    for (QChar& c : t)
        if (const qsizetype i = cyrillic.indexOf(c); i >= 0) c = latin[i];
    return t.trimmed();
}

bool insideQtComposite(const QWidget* w) {
    for (const QObject* o = w; o; o = o->parent())
        if (o->objectName().startsWith(QLatin1String("qt_"))) return true;
    return false;
}

// Every visible label, button and edit of `window` whose accessible text is not what it shows
// (read with Cyrillic letters where it draws Latin look-alikes; a button of which several show
// the same text reads it followed by which one it is; an empty value reads "нет данных").
QStringList unreadable(QWidget* window) {
    QStringList faults;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || insideQtComposite(w)) continue;
        QAccessibleInterface* a = accessible(w);
        const QString who = w->objectName().isEmpty()
                                ? QString::fromLatin1(w->metaObject()->className())
                                : w->objectName();
        if (auto* l = qobject_cast<QLabel*>(w)) {
            const QString name = a->text(QAccessible::Name);
            const bool emptyValue = qobject_cast<TValueLabel*>(l) && shownText(l).trimmed().isEmpty();
            if (emptyValue ? name != QStringLiteral("нет данных") : skeleton(name) != skeleton(shownText(l)))
                faults << QStringLiteral("%1 shows \"%2\", reads \"%3\"").arg(who, l->text(), name);
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            const QString name = a->text(QAccessible::Name);
            const QString drawn = skeleton(withoutMnemonic(b->text()));
            if (b->text().isEmpty() ? name.isEmpty()
                                    : skeleton(name) != drawn && !skeleton(name).startsWith(drawn + QStringLiteral(": ")))
                faults << QStringLiteral("%1 shows \"%2\", reads \"%3\"").arg(who, b->text(), name);
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            if (e->echoMode() == QLineEdit::Normal && a->text(QAccessible::Value) != e->text())
                faults << QStringLiteral("%1 shows \"%2\", reads \"%3\"")
                              .arg(who, e->text(), a->text(QAccessible::Value));
        }
    }
    return faults;
}

// The captions related to `w`, in one line each: its labelled-by relations, and the labels
// beside it that are a label for it (inside a titled group Qt reports only the latter).
QStringList captionsOf(QWidget* w) {
    QStringList captions;
    QAccessibleInterface* value = accessible(w);
    for (const auto& [other, relation] : value->relations(QAccessible::Label))
        captions << other->text(QAccessible::Name).simplified();
    for (QLabel* l : w->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        for (const auto& [other, relation] : accessible(l)->relations(QAccessible::Labelled))
            if (other == value) captions << accessible(l)->text(QAccessible::Name).simplified();
    return captions;
}

// The page controls directly below `root` (not inside another below it); `root` itself
// when it is one.
QList<QTabWidget*> pageControlsOf(QWidget* root) {
    if (auto* self = qobject_cast<QTabWidget*>(root)) return {self};
    QList<QTabWidget*> tabs;
    for (QTabWidget* t : root->findChildren<QTabWidget*>()) {
        QWidget* p = t->parentWidget();
        while (p != root && !qobject_cast<QTabWidget*>(p))
            p = p->parentWidget();
        if (p == root && t->isVisible()) tabs << t;
    }
    return tabs;
}

// Shows every tab below `root` in turn, nested tabs included, and runs `atEach` on each.
void walkTabs(QWidget* root, const std::function<void()>& atEach) {
    const QList<QTabWidget*> tabs = pageControlsOf(root);
    if (tabs.isEmpty()) {
        atEach();
        return;
    }
    for (QTabWidget* t : tabs)
        for (int i = 0; i < t->count(); ++i) {
            if (!t->isTabVisible(i)) continue;
            t->setCurrentIndex(i);
            walkTabs(t->widget(i), atEach);
        }
}

// Tabs of `bar` that are not wholly inside it (the bar then needs its scroll arrows).
QStringList tabsCut(const QTabBar* bar) {
    QStringList cut;
    for (int i = 0; i < bar->count(); ++i)
        if (bar->isTabVisible(i) && !bar->rect().contains(bar->tabRect(i))) cut << bar->tabText(i);
    return cut;
}

// The texts the chart draws (axis labels and titles).
QStringList chartTexts(QChartView* view) {
    QStringList texts;
    for (QGraphicsItem* item : view->scene()->items())
        if (auto* t = dynamic_cast<QGraphicsTextItem*>(item); t && t->isVisible())
            texts << t->toPlainText();
    return texts;
}

bool isDark(const QColor& c) {
    return c.lightness() < 128;
}

struct ShownWindow : SimFixture {
    ShownWindow() {
        w->ShowAllPages();
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get())) qWarning("window not exposed");
    }
};
} // namespace

class TestWindowView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // Each value a user can see is read by a screen reader as shown, with its caption related
    // to it; a button whose text changes reads its new text.
    void everyPageReadsAsShown() {
        ShownWindow f;
        f.sim.setInfoStream(true);
        f.sim.setInfoLimits(100.0f, 5.0f);
        Find<QPushButton>(*f.poll, "BitBtnStart")->click();
        QTRY_VERIFY(!f.field(0).isEmpty());
        f.w->pageTabs->setCurrentIndex(3);
        QTRY_COMPARE(Find<QLabel>(*f.info, "StaticTextRelU")->text(), QStringLiteral("100.00"));
        QCOMPARE(accessible(Find<QLabel>(*f.info, "StaticTextRelU"))->text(QAccessible::Name),
                 QStringLiteral("100.00"));
        f.w->pageTabs->setCurrentIndex(4);
        Find<QPushButton>(*f.energy, "sBitBtnReadEnergy")->click();
        QTRY_VERIFY(!Find<QLabel>(*f.energy, "sLabelsEnergyAp")->text().isEmpty());

        QStringList faults;
        for (int page = 0; page < f.w->pageTabs->count(); ++page) {
            f.w->pageTabs->setCurrentIndex(page);
            walkTabs(f.w->pageTabs->widget(page), [&] { faults << unreadable(f.w.get()); });
        }
        faults.removeDuplicates();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));

        const std::pair<const char*, const char*> captions[] = {
            {"StaticTextRelU", "Предельное значение напряжения:"},
            {"StaticTextRelI", "Предельное значение тока:"},
            {"StaticTextVers", "Версия программы:"},
            {"StaticTextDevSatus", "Состояние прибора:"},
            {"sLabelsEnergyAp", "А+, Втч ="},
            {"sLabelsEnergyRm", "Р-, Варч ="},
            {"StaticTextTimeMeasure", "Время ответа:"},
            {"sLabelDataReadEn", "Дата"},
            {"EditUa", "Ua, В ="},
            {"EditAuto", "Период, мс"},
            {"BitBtnSetNet", "Установить связь:"},
            {"StaticTextUan", "Ua ="},
        };
        for (const auto& [name, caption] : captions)
            QVERIFY2(captionsOf(Find(*f.w, name)).contains(QString::fromUtf8(caption)),
                     qPrintable(QStringLiteral("%1: %2").arg(
                         name, captionsOf(Find(*f.w, name)).join(u'|'))));

        // The link button reads "Стоп" while it shows it.
        f.w->pageTabs->setCurrentIndex(1);
        Find<QTabWidget>(*f.settings, "PageControlSetAllParam")->setCurrentIndex(1);
        Find<QPushButton>(*f.metrology, "BitBtnSetNet")->click();
        QTRY_COMPARE(withoutMnemonic(Find<QPushButton>(*f.metrology, "BitBtnSetNet")->text()).trimmed(),
                     QStringLiteral("Стоп"));
        QCOMPARE(accessible(Find<QPushButton>(*f.metrology, "BitBtnSetNet"))
                     ->text(QAccessible::Name)
                     .trimmed(),
                 QStringLiteral("Стоп"));
        Find<QPushButton>(*f.metrology, "BitBtnSetNet")->click();
        QTRY_COMPARE(accessible(Find<QPushButton>(*f.metrology, "BitBtnSetNet"))
                         ->text(QAccessible::Name)
                         .trimmed(),
                     QStringLiteral("Старт"));
    }

    // The line window reads as it shows: its captions are related to their values, and each
    // cell of its table reads its text.
    void lineWindowReadsAsShown() {
        ShownWindow f;
        f.sim.addDevice(2);
        f.sim.setAddressFault(2, *sim::Fault::parse("drop"));
        QWidget* line = Find(*f.w, "LineWindow");
        Find<QPushButton>(*f.w, "BtnLine")->click();
        Find<QLineEdit>(*line, "EditLineAddresses")->setText(QStringLiteral("1, 2"));
        Find<QPushButton>(*line, "BtnLineStart")->click();
        auto* table = Find<QTableWidget>(*line, "TableLine");
        QTRY_VERIFY(table->item(1, 11) && table->item(1, 11)->text() == QStringLiteral("нет ответа"));
        const QStringList faults = unreadable(line);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QVERIFY(captionsOf(Find(*line, "EditLineAddresses")).contains(QStringLiteral("Адреса приборов")));
        QVERIFY(captionsOf(Find(*line, "SpinLineSkip")).contains(QStringLiteral("Пропускать молчащий прибор, циклов")));
        QAccessibleTableInterface* cells = accessible(table)->tableInterface();
        QVERIFY(cells);
        QCOMPARE(cells->columnCount(), table->columnCount());
        for (int c : {0, 11}) {
            QAccessibleInterface* cell = cells->cellAt(1, c);
            QVERIFY(cell);
            QCOMPARE(cell->text(QAccessible::Name), table->item(1, c)->text());
        }
        QCOMPARE(cells->columnDescription(11), QStringLiteral("Обмен"));
        Find<QPushButton>(*line, "BtnLineClose")->click();
    }

    // At the default size every tab row shows all its tabs without scroll arrows, "Выход"
    // sits within the window and the tab row, and the energy counters keep their size apart.
    // The tab rows draw their captions themselves; a tab row with the keyboard's focus still
    // shows it on the current tab.
    void focusedTabRowShowsItsFocus() {
        ShownWindow f;
        QApplication::setActiveWindow(f.w.get());
        // As after a Tab key: styles draw the focus frame once the keyboard has moved it.
        f.w->setAttribute(Qt::WA_KeyboardFocusChange);
        for (QTabBar* bar :
             {f.w->pageTabs->tabBar(),
              Find<QTabWidget>(*f.w->pages().settings, "PageControlSetAllParam")->tabBar()}) {
            f.w->pageTabs->setCurrentIndex(bar == f.w->pageTabs->tabBar() ? 0 : 1);
            bar->clearFocus();
            const QImage unfocused = bar->grab().toImage();
            bar->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(bar->hasFocus());
            QVERIFY2(bar->grab().toImage() != unfocused, qPrintable(bar->parentWidget()->objectName()));
        }
    }

    void everythingFitsTheWindow() {
        ShownWindow f;
        QCOMPARE(f.w->size(), QSize(846, 630));
        const QRect window = f.w->rect();
        QTabBar* mainBar = f.w->pageTabs->tabBar();
        QStringList cut;
        for (int page = 0; page < f.w->pageTabs->count(); ++page) {
            f.w->pageTabs->setCurrentIndex(page);
            walkTabs(f.w->pageTabs->widget(page), [&] {
                for (QTabWidget* t : f.w->findChildren<QTabWidget*>()) {
                    if (!t->isVisible()) continue;
                    for (const QString& tab : tabsCut(t->tabBar()))
                        cut << t->objectName() + ": " + tab;
                    if (!window.contains(QRect(t->mapTo(f.w.get(), QPoint(0, 0)), t->size())))
                        cut << t->objectName() + " beyond the window";
                }
            });
        }
        cut.removeDuplicates();
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));

        QPushButton* exit = f.w->BitBtnExit;
        const QRect exitRect(exit->mapTo(f.w.get(), QPoint(0, 0)), exit->size());
        QVERIFY2(window.contains(exitRect), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                           .arg(exitRect.x())
                                                           .arg(exitRect.y())
                                                           .arg(exitRect.width())
                                                           .arg(exitRect.height())));
        QVERIFY2(exit->height() <= mainBar->height(),
                 qPrintable(QStringLiteral("%1 > %2").arg(exit->height()).arg(mainBar->height())));
        QVERIFY(exitRect.right() < window.right() - 1); // not against the window's edge

        f.w->pageTabs->setCurrentIndex(4);
        QWidget* group = Find<QLabel>(*f.energy, "sLabelsEnergyAp")->parentWidget();
        const char* const counters[] = {"sLabelsEnergyAp", "sLabelsEnergyAm", "sLabelsEnergyRp",
                                        "sLabelsEnergyRm"};
        for (size_t i = 0; i < 4; ++i) {
            QLabel* counter = Find<QLabel>(*f.energy, counters[i]);
            QCOMPARE(counter->size(), QSize(109, 24));
            QVERIFY2(group->contentsRect().contains(counter->geometry()),
                     counter->objectName().toLatin1());
            if (i > 0)
                QVERIFY2(!counter->geometry().intersects(
                             Find<QLabel>(*f.energy, counters[i - 1])->geometry()),
                         counter->objectName().toLatin1());
        }
        // Every control of the energy page's left column lies inside the page.
        const QRect page = f.energy->rect();
        for (QWidget* child : group->parentWidget()->findChildren<QWidget*>())
            if (child->isVisible())
                QVERIFY2(page.contains(QRect(child->mapTo(f.energy, QPoint(0, 0)), child->size())),
                         child->objectName().toLatin1());
    }

    // A skin chosen while the tool runs, and the skin it starts with, reach every page, the tab
    // bar, the charts and the separate windows at once.
    void skinReachesEverything_data() {
        QTest::addColumn<QString>("skin");
        QTest::addColumn<bool>("dark");
        QTest::newRow("WMP11") << "WMP11 (internal)" << true;
        QTest::newRow("Wood") << "Wood (internal)" << false;
        QTest::newRow("Terminal4bit") << "Terminal4bit (internal)" << true;
    }
    void skinReachesEverything() {
        QFETCH(QString, skin);
        QFETCH(bool, dark);
        auto check = [&](MainWindow& w, const char* when) {
            QCOMPARE(isDark(w.palette().color(QPalette::Window)), dark);
            const QColor window = w.palette().color(QPalette::Window);
            QWidget* trend = w.pages().measure->Trend();
            const std::pair<const char*, QWidget*> parts[] = {
                {"page", w.pages().energy},
                {"tab bar", w.pageTabs->tabBar()},
                {"inner tab bar",
                 Find<QTabWidget>(*w.pages().settings, "PageControlSetAllParam")->tabBar()},
                {"trend window", trend},
                {"scan dialog", Find(w, "DeviceScanDialog")},
                {"line window", Find(w, "LineWindow")},
                {"ports dialog", Find(w, "PortsDialog")},
                {"frame monitor", Find(w, "FrameMonitor")},
            };
            for (const auto& [part, widget] : parts) {
                QVERIFY2(widget->palette().color(QPalette::Window) == window,
                         qPrintable(QStringLiteral("%1, %2: %3 instead of %4")
                                        .arg(when, part,
                                             widget->palette().color(QPalette::Window).name(),
                                             window.name())));
                QVERIFY2(widget->palette().color(QPalette::ButtonText) ==
                             w.palette().color(QPalette::ButtonText),
                         part);
            }
            // The poll lamp, when out, shows the skin's button face.
            TStatusLight* lamp = Find<TStatusLight>(*w.pages().poll, "ApdStatusLight3");
            QCOMPARE(lamp->shownColor(), lamp->palette().color(QPalette::Button));
            for (QChartView* view :
                 {Find<QChartView>(w, "Chart3min"), Find<QChartView>(w, "Chart2"),
                  Find<QChartView>(w, "ChartTrend")}) {
                QCOMPARE(view->chart()->theme(),
                         dark ? QChart::ChartThemeDark : QChart::ChartThemeLight);
                QCOMPARE(isDark(view->chart()->backgroundBrush().color()), dark);
            }
        };
        {
            ShownWindow f;
            QApplication::processEvents();
            Find<QPushButton>(*f.w, "sBitBtn1")->click();
            choose(Find<QComboBox>(*f.w, "sComboBoxSkin"), int(SkinNames.indexOf(skin)));
            QCOMPARE(f.w->SkinName(), skin);
            check(*f.w, "changed");
            // and back to the light neutral look
            Find<QPushButton>(*f.w, "sBitBtn1")->click();
            choose(Find<QComboBox>(*f.w, "sComboBoxSkin"), int(SkinNames.indexOf(kDefaultSkin)));
            QVERIFY(!isDark(f.w->palette().color(QPalette::Window)));
            for (QChartView* view : f.w->findChildren<QChartView*>())
                QCOMPARE(view->chart()->theme(), QChart::ChartThemeLight);
            QCOMPARE(Find(*f.w, "TrendWindow")->palette().color(QPalette::Window),
                     f.w->palette().color(QPalette::Window));
            Find<QPushButton>(*f.w, "sBitBtn1")->click();
            choose(Find<QComboBox>(*f.w, "sComboBoxSkin"), int(SkinNames.indexOf(skin)));
            // A new start with the skin stored in the settings file.
            f.w.reset();
            f.w = std::make_unique<MainWindow>(f.cfg.ini());
            f.w->ShowAllPages();
            f.w->show();
            QCOMPARE(f.w->SkinName(), skin);
            check(*f.w, "at start");
            f.w->SaveSkin(QString::fromLatin1(kDefaultSkin));
        }
    }

    // Qt's own texts follow the user's language.
    void qtTextsInRussian() {
        const QLocale russian(QLocale::Russian, QLocale::Russia);
        if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                           QStringLiteral("/qtbase_ru.qm")))
            QSKIP("Qt's Russian translations are not installed (Debian: qt6-translations-l10n)");
        QTranslator* qt = LoadQtTranslations(*QCoreApplication::instance(), russian);
        QVERIFY(qt);
        QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No |
                             QDialogButtonBox::Cancel);
        QMessageBox question(QMessageBox::Question, QString(), QStringLiteral("?"),
                             QMessageBox::Yes | QMessageBox::No);
        const QString yes = withoutMnemonic(box.button(QDialogButtonBox::Yes)->text());
        const QString no = withoutMnemonic(question.button(QMessageBox::No)->text());
        const QString cancel = withoutMnemonic(box.button(QDialogButtonBox::Cancel)->text());
        QCoreApplication::removeTranslator(qt);
        delete qt;
        QCOMPARE(yes, QStringLiteral("Да"));
        QCOMPARE(no, QStringLiteral("Нет"));
        QCOMPARE(cancel, QStringLiteral("Отмена"));
        // A language Qt has no texts for keeps Qt's English ones.
        QVERIFY(!LoadQtTranslations(*QCoreApplication::instance(), QLocale(QLocale::C)));
    }

    // The charts write numbers as the tables do: a decimal comma under Russian settings.
    void chartNumbersFollowRegionalSettings() {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        ShownWindow f;
        f.w->pageTabs->setCurrentIndex(4);
        ProfileView* view = Find<ProfileView>(*f.energy, "sPageControl3min");
        QChartView* chart = Find<QChartView>(*view, "Chart3min");
        Find<QTabWidget>(*f.energy, "sPageControlEn")->setCurrentIndex(0);
        view->setCurrentIndex(0);
        // The ticks of powers from 0 to 2 W, made under Russian settings.
        auto* axis = qobject_cast<QCategoryAxis*>(chart->chart()->axes(Qt::Vertical).first());
        QVERIFY(axis);
        FitValueAxis(axis, 0.0, 2.0);
        QLocale::setDefault(QLocale::c());
        QTRY_VERIFY2(chartTexts(chart).contains(QStringLiteral("0,5")),
                     qPrintable(chartTexts(chart).join(u'|')));
        const QRegularExpression number(QStringLiteral("^-?\\d+[.,]\\d+$"));
        for (const QString& text : chartTexts(chart))
            if (number.match(text).hasMatch()) QVERIFY2(text.contains(u','), qPrintable(text));
    }
};

QTEST_MAIN(TestWindowView)
#include "tst_window_view.moc"
