// The settings file: any content is read without harm, and a value written reads back.
#include "platform/TIniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString path = QDir::temp().filePath(QStringLiteral("it4416-fuzz-%1/4416.ini").arg(QCoreApplication::applicationPid()));
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The last bytes (up to 16) are the value, in printable ASCII; the rest is the file.
    const size_t valueBytes = std::min<size_t>(size, 16);
    QString value;
    for (size_t i = size - valueBytes; i < size; ++i) value += QChar(char(0x21 + data[i] % 94));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) std::abort();
    f.write(reinterpret_cast<const char*>(data), qsizetype(size - valueBytes));
    f.close();
    TIniFile ini(path);
    (void)ini.ReadInteger(QStringLiteral("Соединение"), QStringLiteral("Порт"), 1);
    (void)ini.ReadString(QStringLiteral("Порты"), QStringLiteral("COM1"), {});
    if (!ini.WriteString(QStringLiteral("Соединение"), QStringLiteral("Скорость"), value)) std::abort();
    if (ini.ReadString(QStringLiteral("Соединение"), QStringLiteral("Скорость"), {}) != value) std::abort();
    return 0;
}
