#pragma once
// The texts of the status line that several parts of the tool show, and the command-line
// tool prints, for the outcomes of an exchange.
#include <QString>

inline const QString kStatusDone = QStringLiteral("  Операция завершена успешно");
inline const QString kStatusNoAnswer = QStringLiteral("  Нет ответа от устройства !");
inline const QString kStatusBadCrc = QStringLiteral("  Ошибка контрольной суммы !");
// The port failed while an answer was being read.
inline const QString kStatusReceiveError = QStringLiteral(" Ошибка приема информации !");
