/*
 * A group box with one radio button per item, each button's id being its item index. clicked is
 * emitted only when the chosen index differs from the last one reported.
 */
#include "widgets/TRadioGroup.h"

#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent) {
    auto* column = new QVBoxLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        buttons.addButton(b, i);
        column->addWidget(b);
    }
    // A click on the item already selected changes nothing and raises nothing.
    connect(&buttons, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == reported) return;
        reported = id;
        emit clicked();
    });
}

void TRadioGroup::setItemIndex(int index) {
    if (index == itemIndex()) return;
    if (QAbstractButton* b = buttons.button(index)) b->setChecked(true);
    // Recording the index here means a later click on that same item emits nothing.
    reported = itemIndex();
    emit clicked();
}
