#include "widgets/TPageControl.h"

#include <QStyleOptionFocusRect>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>

namespace {
class TabRow : public QTabBar {
public:
    TabRow(int height, int margin) : height(height), margin(margin) {}

protected:
    QSize tabSizeHint(int index) const override {
        QSize size = QTabBar::tabSizeHint(index);
        int width = fontMetrics().horizontalAdvance(tabText(index)) + 2 * margin;
        if (!tabIcon(index).isNull()) width += iconSize().width() + margin / 2;
        size.setWidth(width);
        if (height > 0) size.setHeight(height);
        return size;
    }
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

    // The style draws each tab's shape; the caption is centred in it here, since the style
    // would keep margins of its own and cut a caption the narrower tab still holds.
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        auto draw = [&](int i) {
            QStyleOptionTab tab;
            initStyleOption(&tab, i);
            painter.drawControl(QStyle::CE_TabBarTabShape, tab);
            QRect room = tab.rect;
            if (!tab.icon.isNull()) {
                const QRect icon(room.left() + margin, room.center().y() - iconSize().height() / 2,
                                 iconSize().width(), iconSize().height());
                tab.icon.paint(&painter, icon, Qt::AlignCenter,
                               isTabEnabled(i) ? QIcon::Normal : QIcon::Disabled);
                room.setLeft(icon.right() + margin / 2);
            }
            painter.drawItemText(room, Qt::AlignCenter | Qt::TextShowMnemonic, tab.palette,
                                 tab.state & QStyle::State_Enabled, tab.text, foregroundRole());
            // The keyboard's place: the style draws it with the label, which is drawn here.
            if (tab.state & QStyle::State_HasFocus) {
                QStyleOptionFocusRect focus;
                focus.QStyleOption::operator=(tab);
                const int inset = 1 + style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &tab, this);
                focus.rect = tab.rect.adjusted(inset, inset, -inset, -inset);
                painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
            }
        };
        for (int i = 0; i < count(); ++i)
            if (isTabVisible(i) && i != currentIndex()) draw(i);
        if (currentIndex() >= 0) draw(currentIndex()); // over its neighbours, as styles draw it
    }

private:
    int height;
    int margin;
};
} // namespace

TPageControl::TPageControl(QWidget* parent, int tabHeight, int margin) : QTabWidget(parent) {
    setTabBar(new TabRow(tabHeight, margin));
}
