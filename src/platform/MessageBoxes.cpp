/*
 * Every message passes through one function that either hands its kind and text to the installed
 * recorder and returns at once, or shows a box; the recorder lives in a function-local static that
 * SetMessageRecorder swaps.
 */
#include "platform/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

namespace {
MessageRecorder& recorder() {
    static MessageRecorder r;
    return r;
}

void show(MessageKind kind, const QString& text) {
    if (recorder()) {
        recorder()(kind, text);
        return;
    }
    // Texts break lines with a bare carriage return; the box shows those as line breaks.
    QString shown = text;
    // The "\r\n" pair is folded first so it gives one break: "a\r\nb" becomes "a\nb", where
    // replacing '\r' alone would give "a\n\nb".
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QMessageBox box(kind == MessageKind::Information ? QMessageBox::Information
                                                     : QMessageBox::NoIcon,
                    QString(), shown, QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}
} // namespace

void ShowMessage(const QString& text) { show(MessageKind::Plain, text); }
void ShowInformation(const QString& text) { show(MessageKind::Information, text); }

MessageRecorder SetMessageRecorder(MessageRecorder r) {
    MessageRecorder previous = std::move(recorder());
    recorder() = std::move(r);
    return previous;
}
