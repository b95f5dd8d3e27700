#include "platform/TextFiles.h"

#include "platform/MessageBoxes.h"

#include <QSaveFile>
#include <QTextStream>

bool WriteTextFile(const QString& path, const std::function<void(QTextStream&)>& write) {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        QTextStream out(&file);
        out.setEncoding(QStringConverter::Utf8);
        write(out);
        out.flush();
        if (out.status() == QTextStream::Ok && file.commit()) return true;
    }
    ShowMessage(QStringLiteral("Не удалось сохранить файл \r%1 \r%2").arg(path, file.errorString()));
    return false;
}

QString CsvField(const QString& text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n')) return text;
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}
