/*
 * Creates each control under its parent, which owns it, and passes it through Named, so the
 * control's objectName and accessible description get its name and its accessible name gets the
 * trimmed caption.
 */
#include "platform/Controls.h"

QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption) {
    return Named(new QPushButton(caption, parent), name, caption.trimmed());
}

QLineEdit* NewEdit(QWidget* parent, const char* name, const QString& caption,
                   const QString& text) {
    return Named(new QLineEdit(text, parent), name, caption.trimmed());
}

QComboBox* NewCombo(QWidget* parent, const char* name, const QString& caption,
                    const QStringList& items) {
    auto* c = Named(new QComboBox(parent), name, caption.trimmed());
    c->addItems(items);
    // addItems into an empty list selects the first item; -1 leaves nothing chosen until the user
    // picks.
    c->setCurrentIndex(-1);
    return c;
}

QLabel* NewValueLabel(QWidget* parent, const char* name, const QString& text) {
    return Named(new QLabel(text, parent), name);
}

QGroupBox* NewGroup(QWidget* parent, const char* name, const QString& caption) {
    return Named(new QGroupBox(caption, parent), name, caption.trimmed());
}

// Not passed through Named, so it has no objectName.
QLabel* NewCaption(QWidget* parent, const QString& text) { return new QLabel(text, parent); }
