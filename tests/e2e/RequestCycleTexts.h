#pragma once
// The status line's texts after a read of the measured values, as the request-cycle tests
// expect them, blanks included.
#include <QString>

inline const QString kOk = QStringLiteral("  Операция завершена успешно");
inline const QString kNoAnswer = QStringLiteral("  Нет ответа от устройства !");
inline const QString kBadCrc = QStringLiteral("  Ошибка контрольной суммы !");
