/*
 * Routes each message, question and file choice to a hook installed by tests or, when none is
 * installed, to a modal Qt dialog over the active window. The hooks are function-local statics
 * made on first use. A question is recorded and still goes on to the answerer or the box.
 */
#include "widgets/MessageBoxes.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace {
MessageRecorder& recorder() {
    static MessageRecorder r;
    return r;
}

std::function<bool(const QString&)>& questionAnswerer() {
    static std::function<bool(const QString&)> a;
    return a;
}

std::function<QString(const QString&)>& saveFileChooser() {
    static std::function<QString(const QString&)> c;
    return c;
}

std::function<QString()>& openFileChooser() {
    static std::function<QString()> c;
    return c;
}

std::function<QString()>& folderChooser() {
    static std::function<QString()> c;
    return c;
}

void show(MessageKind kind, const QString& text) {
    // With a recorder installed the text is only recorded and no box opens, so nothing blocks.
    if (recorder()) {
        recorder()(kind, text);
        return;
    }
    // Texts break lines with a bare carriage return; the box shows those as line breaks.
    QString shown = text;
    // "\r\n" is replaced first, so a Windows line end becomes one break and not two: "a\r\nb"
    // becomes "a\nb".
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QMessageBox box(kind == MessageKind::Information ? QMessageBox::Information
                                                     : QMessageBox::NoIcon,
                    QString(), shown, QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("MessageBox"));
    // exec runs a nested event loop, and application modality keeps input from every other window
    // while it runs.
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}
} // namespace

void ShowMessage(const QString& text) { show(MessageKind::Plain, text); }
void ShowInformation(const QString& text) { show(MessageKind::Information, text); }

MessageRecorder SetMessageRecorder(MessageRecorder r) {
    // The old recorder is moved out and handed back, so a caller can restore it afterwards.
    MessageRecorder previous = std::move(recorder());
    recorder() = std::move(r);
    return previous;
}

bool AskYesNo(const QString& text) {
    if (recorder()) recorder()(MessageKind::Question, text);
    if (questionAnswerer()) return questionAnswerer()(text);
    QMessageBox box(QMessageBox::Question, QString(), text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("QuestionBox"));
    // No is both the default and the escape button, so Enter on it, Esc or closing the box all
    // answer No.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec() == QMessageBox::Yes;
}

QString ChooseSaveFile(const QString& caption, const QString& suggested, const QString& filter) {
    // The test chooser gets only the suggested name; it never sees the caption or the filter.
    if (saveFileChooser()) return saveFileChooser()(suggested);
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, suggested, filter);
}

QString ChooseOpenFile(const QString& caption, const QString& filter) {
    if (openFileChooser()) return openFileChooser()();
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, QString(), filter);
}

void SetOpenFileChooser(std::function<QString()> c) { openFileChooser() = std::move(c); }

QString ChooseFolder(const QString& caption) {
    if (folderChooser()) return folderChooser()();
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption);
}

void SetFolderChooser(std::function<QString()> c) { folderChooser() = std::move(c); }

void SetQuestionAnswerer(std::function<bool(const QString&)> a) { questionAnswerer() = std::move(a); }
void SetSaveFileChooser(std::function<QString(const QString&)> c) { saveFileChooser() = std::move(c); }
