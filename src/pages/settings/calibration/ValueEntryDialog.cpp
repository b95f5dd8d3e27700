/*
 * A small non-modal dialog that takes one number for a reading. Attach gives it a window to enable
 * again, the title's reading name, a source for the starting text and a callback for the value.
 * Showing it for a reading fills the edit from the source. Typing anything that is not a number
 * reverts the edit to the remembered text, and leaving the edit with a non-number leaves "0".
 * "Ввод" or Enter passes the value as a float to the callback. Closing or hiding the dialog
 * enables the owner window again.
 */
#include "pages/settings/calibration/ValueEntryDialog.h"

#include "widgets/Controls.h"
#include "widgets/Handlers.h"
#include "widgets/ScreenFit.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <utility>

namespace {
const QString kCaption = QStringLiteral("Введите значение");

// StrToFloat throwing EError marks text that is not a number, and blank or whitespace-only text is
// rejected as well.
bool isNumber(const QString& text) {
    try {
        StrToFloat(text);
        return !text.trimmed().isEmpty();
    } catch (const EError&) {
        return false;
    }
}
} // namespace

ValueEntryDialog::ValueEntryDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    setFixedSize(261, 61);
    auto* row = new QHBoxLayout(this);
    EditImpValue = NewEdit(this, "EditImpValue", QStringLiteral("Введите значение"));
    ButtonEnterVal = NewButton(this, "ButtonEnterVal", QStringLiteral("Ввод"));
    row->addWidget(EditImpValue, 1);
    row->addWidget(ButtonEnterVal);
    EditImpValue->installEventFilter(this);
    On(ButtonEnterVal, &QPushButton::clicked, this, [this] { takeValue(); });
    On(EditImpValue, &QLineEdit::textChanged, this, [this] { valueEdited(); });
    KeepOnScreen(this); // placed beside the reading, which may be near the screen's edge
}

void ValueEntryDialog::Attach(QWidget* window, const QString& reading, std::function<QString()> text,
                    std::function<void(float)> enter) {
    owner = window;
    // With a reading name "Ua" the title becomes "Введите значение: Ua"; without one it is the
    // bare caption.
    setWindowTitle(reading.isEmpty() ? kCaption : kCaption + QStringLiteral(": ") + reading);
    textToEdit = std::move(text);
    enterValue = std::move(enter);
}

bool ValueEntryDialog::eventFilter(QObject* watched, QEvent* e) {
    if (watched == EditImpValue) {
        if (e->type() == QEvent::FocusIn) rememberValue();
        if (e->type() == QEvent::FocusOut) valueLeft();
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // The key is consumed after takeValue, so the dialog does not handle Enter a
                // second time.
                RunGuarded([this] { takeValue(); });
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, e);
}

void ValueEntryDialog::closeEvent(QCloseEvent* e) {
    giveOwnerBack();
    QDialog::closeEvent(e);
}

void ValueEntryDialog::showEvent(QShowEvent* e) {
    // The reading is taken when the dialog comes up for it, never when it merely becomes
    // the active window again: a value typed from a reference instrument must stay.
    QDialog::showEvent(e);
    if (!e->spontaneous()) RunGuarded([this] { FormActivate(); });
}

void ValueEntryDialog::hideEvent(QHideEvent* e) {
    // Esc hides the dialog without a close event: the main window comes back all the same.
    giveOwnerBack();
    QDialog::hideEvent(e);
}

void ValueEntryDialog::FormActivate() {
    if (textToEdit) EditImpValue->setText(textToEdit());
}

void ValueEntryDialog::giveOwnerBack() {
    // Enables the window given to Attach again; it does nothing before any Attach.
    if (owner) owner->setEnabled(true);
}

void ValueEntryDialog::rememberValue() { remembered = EditImpValue->text(); }

void ValueEntryDialog::valueEdited() {
    const QString text = EditImpValue->text();
    // An empty edit is allowed while typing so the text can be cleared; valueLeft turns it into
    // "0" once focus leaves.
    if (!text.isEmpty() && !isNumber(text)) EditImpValue->setText(remembered);
}

void ValueEntryDialog::valueLeft() {
    if (!isNumber(EditImpValue->text())) EditImpValue->setText(QStringLiteral("0"));
}

void ValueEntryDialog::takeValue() {
    // Updating the remembered text means a later invalid edit reverts to the value just entered.
    remembered = EditImpValue->text();
    const float value = float(StrToFloat(EditImpValue->text()));
    if (enterValue) enterValue(value);
}
