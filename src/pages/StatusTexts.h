#pragma once
// The texts of the status line that several parts of the tool show.
#include <QString>

inline const QString kStatusDone = QStringLiteral("  Операция завершена успешно");
inline const QString kStatusNoAnswer = QStringLiteral("  Нет ответа от устройства !");
inline const QString kStatusBadCrc = QStringLiteral("  Ошибка контрольной суммы !");
