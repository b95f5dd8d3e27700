#pragma once
// A CSV log the user starts and stops with a checkable button: a click asks for the file
// and starts the log (its header row first), another click stops it. Each row goes to the
// file whole or not at all, so what was written stays readable. A row that cannot be
// written, or a file that is no longer at its path (looked at before each row and once a
// second), stops the log with a message naming the file and the reason. The value log of
// the measured-values page and the line overview's log are such logs.
#include "platform/FileWriting.h"

#include <QObject>
#include <QString>

class QPushButton;
class QTimer;

class RowLog : public QObject {
    Q_OBJECT
  public:
    // `button`: the checkable button that starts and stops the log; `title` and `fileName`:
    // the save dialog's title and proposed name; `header`: the file's first row.
    RowLog(QPushButton* button, QString title, QString fileName, QString header);

    bool Logging() const { return file.isOpen(); }
    int LinesWritten() const { return lines; }

    bool Start(const QString& path);
    void Stop();
    // A row with its line end; nothing while the log is off.
    void Write(const QString& row);

  private:
    void Fail();

    QPushButton* button = nullptr;
    QString header;
    QTimer* fileWatch = nullptr; // looks once a second whether the file is still there
    RowFile file;
    int lines = 0;
};
