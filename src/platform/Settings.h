#pragma once
// Section and key names of the settings file "4416.ini", and where the user's file lives.
#include <QDir>
#include <QStandardPaths>
#include <QString>

namespace settings {
inline const QString kFileName = QStringLiteral("4416.ini");
inline const QString kConnection = QStringLiteral("Соединение");
inline const QString kPort = QStringLiteral("Порт");
inline const QString kSpeed = QStringLiteral("Скорость");
inline const QString kParity = QStringLiteral("Паритет");
// Milliseconds: the wait for an answer, and for a gateway's TCP connection.
inline const QString kAnswerTimeout = QStringLiteral("ОжиданиеОтвета");
inline const QString kConnectTimeout = QStringLiteral("ОжиданиеСоединения");
inline const QString kSkins = QStringLiteral("Скины");
inline const QString kSkinName = QStringLiteral("SkinName");
// AllPages=1 shows the tabs that are hidden by default.
inline const QString kPages = QStringLiteral("Страницы");
inline const QString kAllPages = QStringLiteral("AllPages");
inline const QString kPorts = QStringLiteral("Порты"); // COMn=device or tcp://HOST:PORT
inline const QString kGateways = QStringLiteral("Шлюзы"); // COMn=the name of its gateway
// The key of port n in the sections "Порты" and "Шлюзы".
inline QString PortKey(int n) { return QStringLiteral("COM%1").arg(n); }

// A time-out of section "Соединение" (kAnswerTimeout, kConnectTimeout) in milliseconds,
// 1 to 600000; `fallback` when the file has none or one out of range.
template <class Ini> int TimeoutSetting(const Ini& ini, const QString& key, int fallback) {
    const int ms = ini.ReadInteger(kConnection, key, fallback);
    return ms >= 1 && ms <= 600000 ? ms : fallback;
}
// The addresses of the line overview's devices, as "1-5, 9".
inline const QString kLine = QStringLiteral("Линия");
inline const QString kLineAddresses = QStringLiteral("Адреса");
// The line overview's period, rounds a silent device is left out and answer margin, in ms.
inline const QString kLinePeriod = QStringLiteral("Период");
inline const QString kLineSkip = QStringLiteral("Пропуск");
inline const QString kLineMargin = QStringLiteral("Запас");
// The object and the engineer the protocols name.
inline const QString kReport = QStringLiteral("Протокол");
inline const QString kReportObject = QStringLiteral("Объект");
inline const QString kReportEngineer = QStringLiteral("Инженер");

// The user's settings file: 4416.ini in the application's configuration folder (the
// application name is "it4416" for every program that shares the file).
inline QString DefaultPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).filePath(kFileName);
}
} // namespace settings
