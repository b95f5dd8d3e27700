#include "widgets/Keyboard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

namespace {
bool isEnter(const QKeyEvent* k) { return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter; }

class TableKeys : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* view = static_cast<QAbstractItemView*>(watched);
        const auto* k = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
        // An open editor has the focus and gets its own keys: this is the view's.
        if (isEnter(k) && mods == Qt::NoModifier) {
            if (view->currentIndex().isValid()) emit view->activated(view->currentIndex());
            return true;
        }
        const bool tab = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab;
        if (tab && (mods & Qt::ControlModifier)) {
            // Inside a page control Ctrl+Tab turns its page, which leaves the table as well.
            for (QWidget* p = view->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
                if (qobject_cast<QTabWidget*>(p)) return false;
            QKeyEvent plain(QEvent::KeyPress, k->key(), mods & ~Qt::ControlModifier);
            QCoreApplication::sendEvent(view, &plain);
            return true;
        }
        return false;
    }
};

class DialogEnter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only what reaches the dialog itself: the focused control did not take it.
        if (watched != parent() || event->type() != QEvent::KeyPress || !isEnter(static_cast<QKeyEvent*>(event)))
            return false;
        if (auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
            button && button->window() == watched && button->isEnabled())
            button->click();
        return true;
    }
};

void collect(QWidget* w, QList<QWidget*>& out);

// The items of a layout in reading order.
QList<QLayoutItem*> readingOrder(QLayout* l) {
    QList<QLayoutItem*> items;
    if (auto* grid = qobject_cast<QGridLayout*>(l)) {
        struct Placed {
            int row, column, index;
        };
        QList<Placed> placed;
        for (int i = 0; i < grid->count(); ++i) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
            placed.append({row, column, i});
        }
        std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        });
        for (const Placed& p : placed) items << grid->itemAt(p.index);
        return items;
    }
    if (auto* form = qobject_cast<QFormLayout*>(l)) {
        for (int row = 0; row < form->rowCount(); ++row)
            for (auto role : {QFormLayout::SpanningRole, QFormLayout::LabelRole, QFormLayout::FieldRole})
                if (QLayoutItem* item = form->itemAt(row, role)) items << item;
        return items;
    }
    for (int i = 0; i < l->count(); ++i) items << l->itemAt(i);
    if (auto* box = qobject_cast<QBoxLayout*>(l);
        box && (box->direction() == QBoxLayout::RightToLeft || box->direction() == QBoxLayout::BottomToTop))
        std::reverse(items.begin(), items.end());
    return items;
}

void collectLayout(QLayout* l, QList<QWidget*>& out) {
    for (QLayoutItem* item : readingOrder(l)) {
        if (QWidget* w = item->widget()) collect(w, out);
        else if (QLayout* inner = item->layout()) collectLayout(inner, out);
    }
}

void collect(QWidget* w, QList<QWidget*>& out) {
    if (w->isWindow() && !out.isEmpty()) return; // a window of its own has its own order
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        // The tab row is the stop; the page control itself would be a second one that only
        // hands the focus on to the row, wherever it was created in the chain.
        tabs->setFocusProxy(nullptr);
        tabs->setFocusPolicy(Qt::NoFocus);
        const auto row = [&] {
            out << tabs->tabBar();
            for (Qt::Corner c : {Qt::TopLeftCorner, Qt::TopRightCorner, Qt::BottomLeftCorner, Qt::BottomRightCorner})
                if (QWidget* corner = tabs->cornerWidget(c)) collect(corner, out);
        };
        // A tab row below or right of the pages comes after them.
        const bool rowAfter = tabs->tabPosition() == QTabWidget::South || tabs->tabPosition() == QTabWidget::East;
        if (!rowAfter) row();
        for (int i = 0; i < tabs->count(); ++i) collect(tabs->widget(i), out);
        if (rowAfter) row();
        return;
    }
    if (auto* scroll = qobject_cast<QScrollArea*>(w); scroll && scroll->widget()) {
        collect(scroll->widget(), out);
        return;
    }
    // A control that takes the focus keeps the order of what is inside it.
    if (w->focusPolicy() & Qt::TabFocus) {
        out << w;
        return;
    }
    if (w->layout()) collectLayout(w->layout(), out);
}
} // namespace

void LeaveByTab(QAbstractItemView* view) {
    view->setTabKeyNavigation(false);
    view->installEventFilter(new TableKeys(view));
}

void OrderTabsByLayout(QWidget* root) {
    QList<QWidget*> order;
    collect(root, order);
    // Each control once, in the place it first takes.
    QList<QWidget*> chain;
    for (QWidget* w : order)
        if (!chain.contains(w) && w->window() == root->window()) chain << w;
    for (qsizetype i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void EnterOnlyOnFocus(QDialog* dialog) {
    // No button is the dialog's default, so none is drawn as the one Enter would press.
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    dialog->installEventFilter(new DialogEnter(dialog));
}
