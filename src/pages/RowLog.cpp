/*
 * Drives one CSV file from a checkable button: the click handler gets a path from a save dialog
 * and calls Start, the timer and each Write check that the file is still at its path, and Fail
 * stops the log and reports. The button's checked state is kept in step with whether the file is
 * open.
 */
#include "pages/RowLog.h"

#include "widgets/Handlers.h"
#include "widgets/MessageBoxes.h"

#include <QPushButton>
#include <QTimer>

RowLog::RowLog(QPushButton* button, QString title, QString fileName, QString header)
    : QObject(button), button(button), header(std::move(header)) {
    button->setCheckable(true);
    On(button, &QPushButton::clicked, this, [this, title, fileName](bool on) {
        // Unchecking the button stops the log at once.
        if (!on) return Stop();
        const QString path =
            ChooseSaveFile(title, fileName, QStringLiteral("CSV (*.csv);;Все файлы (*)"));
        // A cancelled dialog or a failed start leaves the button unchecked.
        if (path.isEmpty() || !Start(path)) this->button->setChecked(false);
    });
    fileWatch = new QTimer(this);
    fileWatch->setObjectName(QStringLiteral("TimerLogWatch"));
    fileWatch->setInterval(1000);
    On(fileWatch, &QTimer::timeout, this, [this] {
        if (!file.stillAtPath()) Fail();
    });
}

bool RowLog::Start(const QString& path) {
    // Closing any open file first lets a second Start switch files.
    Stop();
    if (!file.open(path)) {
        ShowMessage(QStringLiteral("Не удалось открыть файл \r%1 \r%2").arg(path, file.error()));
        return false;
    }
    lines = 0;
    if (!file.writeRow(header.toUtf8())) {
        Fail();
        return false;
    }
    fileWatch->start();
    button->setChecked(true);
    return true;
}

void RowLog::Stop() {
    fileWatch->stop();
    file.close();
    button->setChecked(false);
}

void RowLog::Write(const QString& row) {
    if (!file.isOpen()) return;
    if (!file.stillAtPath() || !file.writeRow(row.toUtf8())) return Fail();
    ++lines;
}

void RowLog::Fail() {
    // The name and the error are read before Stop closes the file.
    const QString text =
        QStringLiteral("Запись в файл остановлена: \r%1 \r%2").arg(file.fileName(), file.error());
    Stop();
    ShowMessage(text);
}
