/*
 * Turns a device's exception code into its text, and a reply's outcome into a reason the request
 * failed. DeviceErrorText scans the fixed code table row by row. ReplyFailureText uses it for
 * exception replies and falls back to a generic text carrying the number. Other outcomes get fixed
 * texts, or the status-line text for a bad CRC or no answer.
 */
#include "device/DeviceErrors.h"

#include "port/ModbusReply.h"
#include "port/StatusTexts.h"

namespace {
struct ErrorRow {
    int code;
    const char* text;
};

const ErrorRow kErrors[] = {
    {0, "MB_EX_NONE"},
    {1, "Код запроса не поддерживается"},
    {2, "Адрес данных указанный в запросе недоступен"},
    {3, "Данные в запросе являются недопустимой величиной"},
    {4, "Невосстанавливаемая ошибка"},
    {5, "Обработка запроса требует много времени"},
    {6, "Подчиненный занят обработкой команды"},
    {7, "На изменяемый параметр установлена аппаратная защита"},
    {8, "Ошибка паритета"},
    {10, "MB_EX_GATEWAY_PATH_FAILED"},
    {11, "MB_EX_GATEWAY_TGT_FAILED"},
    {64, "Начало информации не кратно размерности"},
    {65, "Размер запрашиваемой информации превышает допустимую величину"},
    {66, "По запрашиваемому адресу информация отсутствует или закрыта"},
    {67, "Не указан точный размер информации"},
    {68, "недопустимый сетевой адрес"},
    {69, "Попытка установить недопустимое значение"},
    {70, "На изменяемый параметр установлена аппаратная защита"},
    {71, "Передан неверный пароль"},
};
} // namespace

std::optional<QString> DeviceErrorText(uint8_t code) {
    // The byte is read as signed. 200 becomes -56, which no row holds, so it gets no text, while
    // 64 stays 64 and finds its row.
    const int signedCode = int(int8_t(code));
    for (const ErrorRow& row : kErrors)
        if (row.code == signedCode) return QString::fromUtf8(row.text);
    return std::nullopt;
}

QString ReplyFailureText(const ModbusReply& r) {
    switch (r.status) {
    case ReplyStatus::Answered:
        return QString();
    case ReplyStatus::Exception:
        // A code with no row, such as 9, gives the generic refusal text with 9 filled in.
        return DeviceErrorText(r.exceptionCode)
            .value_or(QStringLiteral("отказ прибора, код %1").arg(r.exceptionCode));
    case ReplyStatus::PortFailed:
        return QStringLiteral("ошибка порта");
    case ReplyStatus::Abandoned:
        return QStringLiteral("обмен прерван");
    // NoAnswer leaves the switch and takes the text chosen below from the CRC error count.
    case ReplyStatus::NoAnswer:
        break;
    }
    // Frames with a wrong CRC were all that came.
    return (r.crcErrors > 0 ? kStatusBadCrc : kStatusNoAnswer).trimmed();
}
