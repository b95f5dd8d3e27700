/*
 * Builds the tool's standard controls, each named through Named, so that its objectName and
 * accessible description carry the given name. The value label is the exception: it sets both
 * itself. Captions are trimmed before they become accessible names. A caption label comes from
 * NewCaption and is linked to its control as the label's buddy.
 */
#include "widgets/Controls.h"

#include "widgets/Keyboard.h"

#include <QHeaderView>
#include <QTableWidget>

QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption) {
    return Named(new QPushButton(caption, parent), name);
}

QLineEdit* NewEdit(QWidget* parent, const char* name, const QString& caption,
                   const QString& text) {
    return Named(new QLineEdit(text, parent), name, caption.trimmed());
}

QComboBox* NewCombo(QWidget* parent, const char* name, const QString& caption,
                    const QStringList& items) {
    auto* c = Named(new QComboBox(parent), name, caption.trimmed());
    c->addItems(items);
    // Index -1 leaves the list showing no item, even when items were added, until the code or the
    // user picks one.
    c->setCurrentIndex(-1);
    return c;
}

QLabel* NewValueLabel(QWidget* parent, const char* name, const QString& text) {
    auto* label = new TValueLabel(text, parent);
    // Named is not used here because its static_assert rejects labels, whose accessible name is
    // the text they show.
    label->setObjectName(QString::fromLatin1(name));
    label->setAccessibleDescription(label->objectName());
    return label;
}

QGroupBox* NewGroup(QWidget* parent, const char* name, const QString& caption) {
    return Named(new QGroupBox(caption, parent), name, caption.trimmed());
}

QLabel* NewCaption(QWidget* parent, const QString& text, QWidget* of) {
    auto* label = new QLabel(text, parent);
    if (of) label->setBuddy(of);
    // A caption never changes: its spoken form is given once.
    const QString drawn = of ? DrawnText(text) : text;
    if (const QString spoken = SpokenText(drawn); spoken != drawn) label->setAccessibleName(spoken);
    return label;
}

QTableWidget* NewRowTable(QWidget* parent, const char* name, const QString& caption, const QStringList& titles) {
    // The table starts with no rows and one column per title.
    auto* table = Named(new QTableWidget(0, int(titles.size()), parent), name, caption);
    table->setHorizontalHeaderLabels(titles);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LeaveByTab(table);
    return table;
}
