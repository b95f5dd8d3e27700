#pragma once
// Section and key names of the settings file "4416.ini".
#include <QString>

namespace settings {
inline const QString kFileName = QStringLiteral("4416.ini");
inline const QString kConnection = QStringLiteral("Соединение");
inline const QString kPort = QStringLiteral("Порт");
inline const QString kSpeed = QStringLiteral("Скорость");
inline const QString kParity = QStringLiteral("Паритет");
inline const QString kSkins = QStringLiteral("Скины");
inline const QString kSkinName = QStringLiteral("SkinName");
// AllPages=1 shows the tabs that are hidden by default.
inline const QString kPages = QStringLiteral("Страницы");
inline const QString kAllPages = QStringLiteral("AllPages");
inline const QString kPorts = QStringLiteral("Порты"); // COMn=device
} // namespace settings
