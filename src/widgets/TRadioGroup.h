#pragma once
// A captioned group of radio buttons with one selected item. Selecting another item by
// program raises `clicked` too, as a user's click does; a click on the item already
// selected raises nothing.
#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);

    int itemIndex() const { return buttons.checkedId(); }
    void setItemIndex(int index);

signals:
    void clicked();

private:
    QButtonGroup buttons;
    int reported = -1; // the selection the last `clicked` was raised for
};
