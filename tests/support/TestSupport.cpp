#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

void TempConfig::write(const QByteArray& cp1251Text) const {
    QDir().mkpath(QFileInfo(ini()).absolutePath());
    QFile f(ini());
    f.open(QIODevice::WriteOnly);
    f.write(cp1251Text);
}

QByteArray TempConfig::read() const {
    QFile f(ini());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList ReadLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QStringList SavedLines(QAbstractButton* button, const QString& path) {
    {
        SaveTo to(path);
        button->click();
    }
    return ReadLines(path);
}
