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
    QMessageBox box(kind == MessageKind::Information ? QMessageBox::Information
                                                     : QMessageBox::NoIcon,
                    QString(), text, QMessageBox::Ok, QApplication::activeWindow());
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
