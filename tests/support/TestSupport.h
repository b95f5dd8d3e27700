#pragma once
// Shared by the tests: finding controls by name, collecting message boxes instead of
// blocking, choosing combo items as a user does, and a private settings folder per test.
#include "widgets/MessageBoxes.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

// The control, timer or page named `name` below `root`: the one way tests reach what they
// have no accessor for. A name that is not there ends the test program at once.
template <class T = QWidget>
T* Find(const QObject& root, const char* name) {
    T* found = root.findChild<T*>(QString::fromLatin1(name));
    if (!found) {
        std::fprintf(stderr, "no %s named %s\n", T::staticMetaObject.className(), name);
        std::abort();
    }
    return found;
}

// Records every message box shown while it lives.
class MessageLog {
public:
    MessageLog() {
        previous = SetMessageRecorder([this](MessageKind, const QString& text) { texts << text; });
    }
    ~MessageLog() { SetMessageRecorder(previous); }
    QStringList texts;

private:
    MessageRecorder previous;
};

// Selects an item the way a user does, so the control's change handler runs.
inline void choose(QComboBox* combo, int index) {
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// Chooses `path` in every save dialog while it lives.
struct SaveTo {
    explicit SaveTo(const QString& path) { SetSaveFileChooser([path](const QString&) { return path; }); }
    ~SaveTo() { SetSaveFileChooser({}); }
};

// The lines of a UTF-8 text file (none when it cannot be read), blank lines left out.
QStringList ReadLines(const QString& path);
// Clicks a save button with `path` chosen in its dialog, and reads the file back.
QStringList SavedLines(QAbstractButton* button, const QString& path);

// Makes `kind` at `path`: "pipe" (a named pipe, with a reader kept open on it so that a
// writer never waits), "folder", or nothing for any other kind (a path that is given, such
// as a device). Returns what the path is, to compare with afterwards.
QString MakeNode(const QString& kind, const QString& path);
// What is at `path`: "file", "folder", "pipe", "device", "other" or "none".
QString NodeKind(const QString& path);

// A settings folder of the test's own; ini() is the settings file in it.
struct TempConfig {
    QTemporaryDir dir;
    QString ini() const { return dir.filePath(QStringLiteral("it4416/4416.ini")); }
    void write(const QByteArray& cp1251Text) const;
    QByteArray read() const;
};
