// The window as a keyboard user and a screen reader meet it: Tab reaches every control of
// every page and window in the order they are laid out and leaves every table, Enter in a
// table or a field presses no button and sends nothing, a focused reading opens the
// value-entry dialog by Enter; every control that takes the focus or shows a value has an
// accessible name in Russian letters and a role, empty values and lamps say what they show,
// and buttons of the same text say which they are.
#include "SimFixture.h"
#include "device/Registers.h"
#include "pages/settings/calibration/ValueEntryDialog.h"
#include "pages/config/ConfigWindow.h"
#include "pages/line/LineWindow.h"
#include "pages/measure/TrendWindow.h"
#include "widgets/Accessibility.h"
#include "widgets/TStatusLight.h"
#include "widgets/TUpDown.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <functional>

namespace {
QAccessibleInterface* accessible(QWidget* w) { return QAccessible::queryAccessibleInterface(w); }

QString who(const QWidget* w) {
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) + u'/' +
                                           (w->parentWidget() ? w->parentWidget()->objectName() : QString())
                                     : w->objectName();
}

// The controls of `window` that Tab may stop at now.
// The controls of `window` that Tab may stop at now, radio buttons aside.
QList<QWidget*> tabStops(QWidget* window) {
    QList<QWidget*> stops;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || !w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) ||
            w->focusProxy())
            continue;
        if (!qobject_cast<QRadioButton*>(w)) stops << w;
    }
    return stops;
}

// The groups of radio buttons of `window` shown now: Tab stops at one button of each (the
// one chosen last), the arrows move within it.
QList<QWidget*> radioGroups(QWidget* window) {
    QList<QWidget*> groups;
    for (QRadioButton* r : window->findChildren<QRadioButton*>())
        if (r->window() == window && r->isVisible() && r->isEnabled() && !groups.contains(r->parentWidget()))
            groups << r->parentWidget();
    return groups;
}

// The control a screen reader reports for a focus stop: the spin box or list of which the
// stop is the inner field.
QWidget* reported(QWidget* stop) {
    QWidget* control = stop;
    for (QWidget* p = stop->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
        if (p->focusPolicy() == Qt::NoFocus) continue; // hands the focus on, takes none
        QWidget* proxy = p->focusProxy();
        while (proxy && proxy->focusProxy()) proxy = proxy->focusProxy();
        if (proxy == stop) control = p;
    }
    return control;
}

// The controls focused by pressing `key` from `start` until the focus comes back to it (or
// stays, or repeats one without coming back: a trap).
QList<QWidget*> walk(QWidget* start, bool forward, QString* trap) {
    start->setFocus(Qt::TabFocusReason);
    QList<QWidget*> seen{QApplication::focusWidget()};
    for (int i = 0; i < 400; ++i) {
        QWidget* at = QApplication::focusWidget();
        QTest::keyClick(at, forward ? Qt::Key_Tab : Qt::Key_Backtab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        QWidget* now = QApplication::focusWidget();
        if (now == seen.first()) return seen;
        if (!now || seen.contains(now)) {
            *trap = QStringLiteral("after %1 the focus goes to %2").arg(who(at), now ? who(now) : QStringLiteral("nothing"));
            return seen;
        }
        seen << now;
    }
    *trap = QStringLiteral("no way back to the start");
    return seen;
}

QWidget* directChildOf(QWidget* ancestor, QWidget* w) {
    while (w->parentWidget() != ancestor) w = w->parentWidget();
    return w;
}

// Where the focus went back up or to the left, within the part of the window that holds
// both controls: from `a` to `b` the reading order (top to bottom, left to right) is kept
// when what holds `b` lies below or right of what holds `a`.
QString againstLayout(QWidget* a, QWidget* b) {
    QWidget* common = a->parentWidget();
    while (!common->isAncestorOf(b)) common = common->parentWidget();
    const QWidget* blockA = directChildOf(common, a);
    const QWidget* blockB = directChildOf(common, b);
    const QRect ra = blockA->geometry(), rb = blockB->geometry();
    constexpr int slack = 3;
    if (rb.top() >= ra.bottom() - slack || rb.left() >= ra.right() - slack) return {};
    return QStringLiteral("%1 (%2,%3) to %4 (%5,%6) in %7")
        .arg(who(a)).arg(ra.x()).arg(ra.y()).arg(who(b)).arg(rb.x()).arg(rb.y()).arg(who(common));
}

// Tabs through `window` as shown now, forward and back: every stop reached once, in the
// layout's order, and Shift+Tab the same way back.
QStringList tabFaults(QWidget* window, const QString& view) {
    QStringList faults;
    const QList<QWidget*> stops = tabStops(window);
    if (stops.isEmpty()) return {view + QStringLiteral(": nothing takes the focus")};
    QString trap;
    const QList<QWidget*> forward = walk(stops.first(), true, &trap);
    if (!trap.isEmpty()) faults << view + QStringLiteral(": Tab: ") + trap;
    for (QWidget* s : stops)
        if (!forward.contains(s)) faults << view + QStringLiteral(": Tab never reaches ") + who(s);
    for (QWidget* group : radioGroups(window)) {
        const QList<QRadioButton*> radios = group->findChildren<QRadioButton*>();
        if (std::none_of(radios.begin(), radios.end(), [&](QRadioButton* r) { return forward.contains(r); }))
            faults << view + QStringLiteral(": Tab never reaches the group ") + who(group);
    }
    // Around the whole cycle the order goes back up once: from the last control to the first.
    QStringList backward;
    for (qsizetype i = 0; i < forward.size(); ++i)
        if (const QString wrong = againstLayout(forward[i], forward[(i + 1) % forward.size()]); !wrong.isEmpty())
            backward << view + QStringLiteral(": against the layout: ") + wrong;
    if (backward.size() > 1) faults << backward;
    QString backTrap;
    QList<QWidget*> back = walk(stops.first(), false, &backTrap);
    if (!backTrap.isEmpty()) faults << view + QStringLiteral(": Shift+Tab: ") + backTrap;
    std::reverse(back.begin() + 1, back.end());
    if (trap.isEmpty() && backTrap.isEmpty() && back != forward)
        faults << view + QStringLiteral(": Shift+Tab does not go the way of Tab back");
    return faults;
}

// A word that mixes Cyrillic letters with Latin ones that look like Cyrillic, or a unit
// written in Latin look-alikes.
bool latinLookAlike(const QString& name) {
    static const QRegularExpression word(QStringLiteral("[\\p{L}]+"));
    static const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
    static const QRegularExpression lookAlike(QStringLiteral("[ABCEHKMOPTXYaceopxy]"));
    for (auto m = word.globalMatch(name); m.hasNext();) {
        const QString w = m.next().captured();
        if (w.contains(cyrillic) && w.contains(lookAlike)) return true;
    }
    static const QRegularExpression unit(QStringLiteral("(,\\s*|\\d)(B|A|c|mc)(?![\\p{L}])"));
    return name.contains(unit);
}

// Controls that show something a screen reader must name: whatever takes the focus, and
// values, progress, charts, lamps and tables.
bool shows(QWidget* w) {
    return qobject_cast<TValueLabel*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QProgressBar*>(w) ||
           qobject_cast<QChartView*>(w) || qobject_cast<TStatusLight*>(w) || qobject_cast<QAbstractItemView*>(w);
}

// Every visible control of `window` that takes the focus or shows a value and reads no name,
// reads Latin look-alikes, or reads as a filler.
QStringList nameFaults(QWidget* window, const QString& view) {
    QStringList faults;
    QList<QWidget*> controls;
    for (QWidget* s : tabStops(window)) controls << reported(s);
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // The field of a list or spin box is read as the list or spin box.
        const bool part = qobject_cast<QComboBox*>(w->parentWidget()) || qobject_cast<QAbstractSpinBox*>(w->parentWidget()) ||
                          qobject_cast<QHeaderView*>(w);
        if (w->window() == window && w->isVisible() && shows(w) && !part && !controls.contains(w) &&
            !controls.contains(reported(w)))
            controls << w;
    }
    for (QWidget* w : controls) {
        if (!w->isVisible()) continue;
        QAccessibleInterface* a = accessible(w);
        const QString name = a->text(QAccessible::Name).trimmed();
        const QString where = view + QStringLiteral(": ") + who(w);
        if (name.isEmpty()) faults << where + QStringLiteral(" has no name");
        if (latinLookAlike(name)) faults << where + QStringLiteral(" reads \"") + name + u'"';
        if (a->role() == QAccessible::Client) faults << where + QStringLiteral(" reads as a filler");
    }
    return faults;
}

// The page controls directly below `root` (not inside another below it).
QList<QTabWidget*> pageControlsOf(QWidget* root) {
    if (auto* self = qobject_cast<QTabWidget*>(root)) return {self};
    QList<QTabWidget*> tabs;
    for (QTabWidget* t : root->findChildren<QTabWidget*>()) {
        QWidget* p = t->parentWidget();
        while (p != root && !qobject_cast<QTabWidget*>(p)) p = p->parentWidget();
        if (p == root && t->isVisible()) tabs << t;
    }
    return tabs;
}

// Shows every tab below `root` in turn, nested tabs included, and runs `atEach` with a name
// of the view.
void walkTabs(QWidget* root, const QString& path, const std::function<void(const QString&)>& atEach) {
    const QList<QTabWidget*> tabs = pageControlsOf(root);
    if (tabs.isEmpty()) return atEach(path);
    for (QTabWidget* t : tabs)
        for (int i = 0; i < t->count(); ++i) {
            if (!t->isTabVisible(i)) continue;
            t->setCurrentIndex(i);
            QCoreApplication::processEvents();
            walkTabs(t->widget(i), path + QStringLiteral(" / ") + t->tabText(i).trimmed(), atEach);
        }
}

void everyView(MainWindow& w, const std::function<void(const QString&)>& atEach) {
    for (int page = 0; page < w.pageTabs->count(); ++page) {
        w.pageTabs->setCurrentIndex(page);
        QCoreApplication::processEvents();
        walkTabs(w.pageTabs->widget(page), w.pageTabs->tabText(page).trimmed(), atEach);
    }
}

struct ShownWindow : SimFixture {
    ShownWindow() {
        w->ShowAllPages();
        w->show();
        QApplication::setActiveWindow(w.get());
        if (!QTest::qWaitForWindowActive(w.get())) qWarning("window not active");
    }
    // Opens the separate window `name` by its button in the top strip (or "Тренд…").
    QWidget* open(const char* name, const char* button) {
        Find<QPushButton>(*w, button)->click();
        QWidget* window = Find(*w, name);
        QApplication::setActiveWindow(window);
        if (!QTest::qWaitForWindowActive(window)) qWarning("%s not active", name);
        return window;
    }
};

const std::pair<const char*, const char*> kWindows[] = {
    {"ConfigWindow", "BtnConfig"},          {"LineWindow", "BtnLine"},
    {"PortsDialog", "BtnPorts"},            {"DeviceScanDialog", "BtnFindDevice"},
    {"FrameMonitor", "BtnFrameMonitor"},    {"TrendWindow", "BtnTrend"},
};

// Turns every page control above `w` to the page that holds it.
void showPageOf(QWidget* w) {
    for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(p->parentWidget() ? p->parentWidget()->parentWidget() : nullptr))
            if (tabs->indexOf(p) >= 0) tabs->setCurrentWidget(p);
}

void closeWindow(QWidget* window) {
    if (auto* d = qobject_cast<QDialog*>(window)) d->reject();
    else window->close();
}
} // namespace

class TestWindowKeyboard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // Each page and tab of the main window: Tab reaches every control once, in the order of
    // the layout, "Выход" included, and Shift+Tab goes the same way back.
    void mainWindowByTab() {
        ShownWindow f;
        QStringList faults;
        everyView(*f.w, [&](const QString& view) { faults << tabFaults(f.w.get(), view); });
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));

        // The top strip left to right, the tab row, "Выход", then the page from its top left.
        f.w->pageTabs->setCurrentIndex(0);
        QString trap;
        const QList<QWidget*> order = walk(Find(*f.w, "BtnFrameMonitor")->parentWidget()->findChildren<QPushButton*>().first(), true, &trap);
        QStringList names;
        for (QWidget* w : order) names << who(w);
        const QStringList expected = {"BtnConfig", "BtnPorts", "BtnLine", "BtnFindDevice", "BtnFrameMonitor",
                                      "sBitBtn1", "QTabBar/PageControl1", "BitBtnExit", "ComboBoxPort1",
                                      "ComboBoxBaud1", "Edit1", "EditAuto", "CheckBoxAuto", "BitBtnStart",
                                      "ButtonStatClear", "BtnLogCsv", "BtnTrend", "EditUa"};
        const qsizetype from = names.indexOf(QStringLiteral("BtnConfig"));
        QVERIFY2(from >= 0, qPrintable(names.join(u' ')));
        QCOMPARE((names.mid(from) + names.mid(0, from)).mid(0, expected.size()), expected);
    }

    // The separate windows: the same walk through each.
    void windowsByTab_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("button");
        for (const auto& [name, button] : kWindows) QTest::newRow(name) << name << button;
    }
    void windowsByTab() {
        QFETCH(QString, name);
        QFETCH(QString, button);
        ShownWindow f;
        QWidget* window = f.open(qPrintable(name), qPrintable(button));
        const QStringList faults = tabFaults(window, name);
        closeWindow(window);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // Tab, Shift+Tab and Ctrl+Tab leave every table of the tool; Enter in a table presses no
    // button of its window and sends nothing to the device.
    void tablesLetTheFocusGo_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("table");
        QTest::newRow("configuration") << "ConfigWindow" << "BtnConfig" << "TableConfig";
        QTest::newRow("line") << "LineWindow" << "BtnLine" << "TableLine";
        QTest::newRow("ports") << "PortsDialog" << "BtnPorts" << "TablePorts";
        QTest::newRow("gateways") << "PortsDialog" << "BtnPorts" << "TableGateways";
        QTest::newRow("device search") << "DeviceScanDialog" << "BtnFindDevice" << "TableFound";
        QTest::newRow("frame monitor") << "FrameMonitor" << "BtnFrameMonitor" << "FrameTable";
        QTest::newRow("3-minute profile") << QString() << QString() << "StringGrid3min";
        QTest::newRow("30-minute profile") << QString() << QString() << "StringGrid30min";
        QTest::newRow("calendar") << QString() << QString() << "qt_calendar_calendarview";
    }
    void tablesLetTheFocusGo() {
        QFETCH(QString, window);
        QFETCH(QString, button);
        QFETCH(QString, table);
        ShownWindow f;
        QWidget* host = f.w.get();
        if (!window.isEmpty()) {
            host = f.open(qPrintable(window), qPrintable(button));
        } else if (table == QLatin1String("qt_calendar_calendarview")) {
            f.w->pageTabs->setCurrentIndex(1);
            auto* tabs = Find<QTabWidget>(*f.settings, "PageControlSetAllParam");
            tabs->setCurrentWidget(f.clock);
        } else {
            f.w->pageTabs->setCurrentIndex(4);
            auto* profiles = Find<QTabWidget>(*f.energy, "sPageControlEn");
            profiles->setCurrentIndex(table == QLatin1String("StringGrid3min") ? 0 : 1);
        }
        auto* view = Find<QAbstractItemView>(*host, qPrintable(table));
        QVERIFY(view->isVisible());
        // A row to stand on where the table can have one.
        if (view->model()->rowCount() == 0 && qobject_cast<ConfigWindow*>(host)) {
            QVERIFY(static_cast<ConfigWindow*>(host)->ReadFromDevice());
            QTRY_VERIFY_WITH_TIMEOUT(!static_cast<ConfigWindow*>(host)->busy(), 20000);
        }
        if (view->model()->rowCount() > 0) view->setCurrentIndex(view->model()->index(0, 0));
        const std::pair<int, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Tab, Qt::NoModifier},
                                                               {Qt::Key_Backtab, Qt::ShiftModifier},
                                                               {Qt::Key_Tab, Qt::ControlModifier},
                                                               {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier}};
        for (const auto& [key, modifiers] : keys) {
            showPageOf(view); // Ctrl+Tab in a page control turns its page
            view->setFocus(Qt::TabFocusReason);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view));
            QTest::keyClick(view, Qt::Key(key), modifiers);
            QVERIFY2(QApplication::focusWidget() != view,
                     qPrintable(QStringLiteral("key %1 with %2 stays").arg(key).arg(int(modifiers))));
        }
        // Enter: no button of the window is pressed, nothing goes to the device.
        QList<std::pair<QAbstractButton*, QSignalSpy*>> spies;
        for (QAbstractButton* b : host->findChildren<QAbstractButton*>())
            if (b->window() == host) spies.append({b, new QSignalSpy(b, &QAbstractButton::clicked)});
        QSignalSpy sent(f.m, &ModbusMaster::frameSent);
        view->setFocus(Qt::TabFocusReason);
        QTest::keyClick(view, Qt::Key_Return);
        QTest::keyClick(view, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::qWait(200);
        QStringList pressed;
        for (const auto& [button, spy] : spies) {
            if (!spy->isEmpty()) pressed << who(button);
            delete spy;
        }
        QVERIFY2(pressed.isEmpty(), qPrintable(pressed.join(u' ')));
        QCOMPARE(sent.count(), 0);
        if (auto* config = qobject_cast<ConfigWindow*>(host)) QVERIFY(!config->busy());
        if (host != f.w.get()) closeWindow(host);
    }

    // Enter in a field of a window presses no button either: the focused button alone.
    void enterActsOnTheFocusedButtonOnly() {
        ShownWindow f;
        auto* config = static_cast<ConfigWindow*>(f.open("ConfigWindow", "BtnConfig"));
        QSignalSpy sent(f.m, &ModbusMaster::frameSent);
        auto* object = Find<QLineEdit>(*config, "EditReportObject");
        // The read button has had the focus once: Qt would keep it as the window's default.
        Find<QPushButton>(*config, "BtnConfigRead")->setFocus(Qt::TabFocusReason);
        object->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(object, QStringLiteral("PS 7"));
        QTest::keyClick(object, Qt::Key_Return);
        QTest::qWait(200);
        QCOMPARE(sent.count(), 0);
        QVERIFY(!config->busy());
        // A focused button is pressed by Enter.
        auto* read = Find<QPushButton>(*config, "BtnConfigRead");
        read->setFocus(Qt::TabFocusReason);
        QTest::keyClick(read, Qt::Key_Return);
        QVERIFY(config->busy());
        QTRY_VERIFY_WITH_TIMEOUT(!config->busy(), 20000);
        QVERIFY(sent.count() > 0);
        closeWindow(config);
    }

    // Every control that takes the focus or shows a value, on every page and tab and in every
    // window, has a name, in Russian letters where the screen draws Latin look-alikes, and a
    // role other than a filler.
    void everyControlNamed() {
        ShownWindow f;
        QStringList faults;
        everyView(*f.w, [&](const QString& view) { faults << nameFaults(f.w.get(), view); });
        for (const auto& [name, button] : kWindows) {
            QWidget* window = f.open(name, button);
            faults << nameFaults(window, QString::fromLatin1(name));
            const QAccessible::Role role = accessible(window)->role();
            if (role != QAccessible::Window && role != QAccessible::Dialog)
                faults << QStringLiteral("%1 reads as role %2").arg(name).arg(int(role));
            closeWindow(window);
        }
        faults.removeDuplicates();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // The names that were misleading: what is drawn stays, what is read says it in Russian;
    // an empty value reads as empty; same-text buttons and fields say which they are.
    void namesSayWhatIsMeant_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("read");
        QTest::newRow("Ua") << "EditUa" << "" << "Ua, В =";
        QTest::newRow("Pa") << "EditPa" << "" << "Pa, Вт =";
        QTest::newRow("Sa") << "EditSa" << "" << "Sa, ВА =";
        QTest::newRow("Ia") << "EditIa" << "" << "Ia, А =";
        QTest::newRow("no answer") << "StaticTextNoAnsw" << "" << "нет данных";
        QTest::newRow("CRC") << "StaticTextErrCRC" << "" << "нет данных";
        QTest::newRow("difference") << "sLabelDifTime" << "" << "нет данных";
        QTest::newRow("A+") << "sLabelsEnergyAp" << "" << "нет данных";
        QTest::newRow("answer time") << "StaticTextTimeMeasure" << "0c 1mc" << "0с 1мс";
        QTest::newRow("channel 1 speed") << "BitBtnWriteBaudComA" << "Запись" << "Запись: скорость канала 1";
        QTest::newRow("year") << "BitBtnWriteYear" << "Запись" << "Запись: год выпуска";
        QTest::newRow("Ввод Ua") << "Button3Uan" << "Ввод" << "Ввод: Ua";
        QTest::newRow("Ввод Ic") << "Button2Icn" << "Ввод" << "Ввод: Ic";
        QTest::newRow("counters") << "sBitBtnReadEnergy" << "Чтение" << "Чтение: счетчики энергии";
        QTest::newRow("profile") << "sBitBtn4" << "Чтение" << "Чтение: весь профиль";
        QTest::newRow("primary U") << "ComboBoxMaxValU" << "100"
                                   << "Коефф. преобразования напряжения, первичное, В";
        QTest::newRow("secondary U") << "ComboBoxMaxValU_" << "100"
                                     << "Коефф. преобразования напряжения, вторичное, В";
        QTest::newRow("output 1 x 100 up") << "sUpDownSFast1.up" << "" << "Токовый выход 1, x 100: больше";
        QTest::newRow("output 3 x 1 down") << "sUpDownCurr3.down" << "" << "Токовый выход 3, x 1: меньше";
        QTest::newRow("power A up") << "UpDownPsa1.up" << "" << "Мощность фазы A, пара 1: больше";
        QTest::newRow("power C down") << "UpDownPsc0.down" << "" << "Мощность фазы C, пара 0: меньше";
        QTest::newRow("previous month") << "qt_calendar_prevmonth" << "" << "Предыдущий месяц";
        QTest::newRow("next month") << "qt_calendar_nextmonth" << "" << "Следующий месяц";
        QTest::newRow("3-minute chart") << "Chart3min" << "" << "3-минутная мощность, график";
        QTest::newRow("30-minute chart") << "Chart2" << "" << "30-минутная мощность, график";
        QTest::newRow("trend chart") << "ChartTrend" << "" << "График тренда";
        QTest::newRow("profile progress") << "ProgressBarProfile" << "" << "Чтение профиля";
        QTest::newRow("frames") << "FrameTable" << "" << "Кадры линии";
    }
    void namesSayWhatIsMeant() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QFETCH(QString, read);
        SimFixture f;
        const QString objectName = name.section(u'.', 0, 0);
        QWidget* w = Find(*f.w, qPrintable(objectName));
        if (auto* upDown = qobject_cast<TUpDown*>(w))
            w = name.endsWith(QLatin1String(".up")) ? upDown->upButton() : upDown->downButton();
        if (auto* label = qobject_cast<QLabel*>(w); label && !shown.isEmpty()) label->setText(shown);
        if (auto* button = qobject_cast<QAbstractButton*>(w)) QCOMPARE(DrawnText(button->text()).trimmed(), shown);
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            // A list reads the item it shows as its name on Linux: its description says which.
            QCOMPARE(combo->currentText(), shown);
            QCOMPARE(combo->accessibleName(), read);
            QCOMPARE(accessible(w)->text(QAccessible::Description), read.section(QStringLiteral(", "), 1));
            return;
        }
        QCOMPARE(accessible(w)->text(QAccessible::Name).trimmed(), read);
    }

    // The poll button draws "Стoп" with a Latin o and reads "Стоп"; the poll lamp reads whether
    // it is lit and what its colour says.
    void pollButtonAndLamp() {
        ShownWindow f;
        auto* start = Find<QPushButton>(*f.poll, "BitBtnStart");
        auto* lamp = Find<TStatusLight>(*f.poll, "ApdStatusLight3");
        QCOMPARE(accessible(lamp)->role(), QAccessible::StaticText);
        QCOMPARE(accessible(lamp)->text(QAccessible::Name), QStringLiteral("Лампа опроса: не горит"));
        // Lit green while a read waits for its answer.
        f.sim.queueFault(*sim::Fault::parse("delay:300"));
        start->click();
        QVERIFY(lamp->lit());
        QCOMPARE(accessible(lamp)->text(QAccessible::Name),
                 QStringLiteral("Лампа опроса: горит зеленым: идет обмен с прибором"));
        QTRY_VERIFY(!lamp->lit());
        QCOMPARE(accessible(lamp)->text(QAccessible::Name), QStringLiteral("Лампа опроса: не горит"));
        // The auto poll: the button draws "Стoп" and reads "Стоп".
        Find<QCheckBox>(*f.poll, "CheckBoxAuto")->setChecked(true);
        start->click();
        QCOMPARE(DrawnText(start->text()), QStringLiteral("     Стoп"));
        QCOMPARE(accessible(start)->text(QAccessible::Name).trimmed(), QStringLiteral("Стоп"));
        start->click();
        QCOMPARE(accessible(start)->text(QAccessible::Name).trimmed(), QStringLiteral("Читать"));
        // After a missing answer the lamp lights red for the next poll: the device did not
        // answer the last one.
        QTRY_VERIFY(!f.m->AwaitingAnswer());
        f.sim.queueFault(*sim::Fault::parse("drop"));
        f.shortTimeOut();
        Find<QCheckBox>(*f.poll, "CheckBoxAuto")->setChecked(false);
        start->click();
        QTRY_VERIFY_WITH_TIMEOUT(!f.m->AwaitingAnswer(), 3000);
        QCOMPARE(lamp->litColor(), kLampRed);
        QCOMPARE(accessible(lamp)->text(QAccessible::Name), QStringLiteral("Лампа опроса: не горит"));
        lamp->setLit(true); // as the next tick of an auto poll does
        QCOMPARE(accessible(lamp)->text(QAccessible::Name),
                 QStringLiteral("Лампа опроса: горит красным: прибор не ответил на прошлый запрос"));
    }

    // A reading of the metrology tab takes the focus; Enter on it opens the value-entry
    // dialog, whose caption names the reading and its unit.
    void readingOpensEntryByEnter() {
        ShownWindow f;
        ValueEntryDialog dialog;
        f.metrology->UseEntryDialog(&dialog);
        f.sim.device().setWord(reg::Scheme, 0); // four-wire
        f.w->pageTabs->setCurrentIndex(1);
        Find<QTabWidget>(*f.settings, "PageControlSetAllParam")->setCurrentWidget(f.metrology);
        Find<QPushButton>(*f.metrology, "BitBtnSetNet")->click();
        auto* ua = Find<QLabel>(*f.w, "StaticTextUan");
        QTRY_VERIFY_WITH_TIMEOUT(ua->isVisible(), 6000);
        // Reached by Tab like any control.
        QString trap;
        const QList<QWidget*> order = walk(Find(*f.metrology, "BitBtnReadSchKp"), true, &trap);
        QVERIFY(order.contains(ua));
        QVERIFY(order.contains(Find(*f.w, "StaticTextIa3")));
        QVERIFY(!order.contains(Find(*f.w, "StaticTextPa"))); // no dialog for a power
        ua->setFocus(Qt::TabFocusReason);
        QTest::keyClick(ua, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Введите значение: Ua, В"));
        QCOMPARE(Find<QLineEdit>(dialog, "EditImpValue")->text(), ua->text());
        QVERIFY(!f.w->isEnabled());
        dialog.close();
        QVERIFY(f.w->isEnabled());
        auto* ia = Find<QLabel>(*f.w, "StaticTextIa3");
        ia->setFocus(Qt::TabFocusReason);
        QTest::keyClick(ia, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Введите значение: Ia, А"));
        dialog.close();
        Find<QPushButton>(*f.metrology, "BitBtnSetNet")->click();
    }

    // The trend and frame-monitor windows read as windows; the charts as charts.
    void windowsAndChartsReadAsSuch() {
        SimFixture f;
        for (const char* name : {"TrendWindow", "FrameMonitor"})
            QCOMPARE(accessible(Find(*f.w, name))->role(), QAccessible::Window);
        for (const char* name : {"Chart3min", "Chart2", "ChartTrend"})
            QCOMPARE(accessible(Find(*f.w, name))->role(), QAccessible::Chart);
    }

    // The main buttons have mnemonic letters, and no two buttons shown at once share one.
    void mnemonicsDoNotClash() {
        ShownWindow f;
        for (const char* name : {"BitBtnStart", "BitBtnMainParam", "BitBtnSetNet", "sBitBtnSetCurr",
                                 "BitBtnReadSchKp", "BitBtnSaveSchKp", "BitBtnRead", "BitBtnSave"})
            QVERIFY2(!QKeySequence::mnemonic(Find<QPushButton>(*f.w, name)->text()).isEmpty(), name);
        auto clashes = [](QWidget* window, const QString& view) {
            QStringList faults;
            QHash<QKeySequence, QString> taken;
            for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
                if (b->window() != window || !b->isVisible()) continue;
                const QKeySequence key = QKeySequence::mnemonic(b->text());
                if (key.isEmpty()) continue;
                if (taken.contains(key)) faults << QStringLiteral("%1: %2 and %3").arg(view, taken[key], who(b));
                taken.insert(key, who(b));
            }
            return faults;
        };
        QStringList faults;
        everyView(*f.w, [&](const QString& view) { faults << clashes(f.w.get(), view); });
        for (const auto& [name, button] : kWindows) {
            QWidget* window = f.open(name, button);
            faults << clashes(window, QString::fromLatin1(name));
            closeWindow(window);
        }
        faults.removeDuplicates();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

QTEST_MAIN(TestWindowKeyboard)
#include "tst_window_keyboard.moc"
