#pragma once
// The devices of one line as the line overview shows them: the list of their addresses as
// the user types it ("1-5, 9"), and each device's identity and the outcome of its last
// exchange, in the overview's columns.
#include "device/MeasuredValues.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// The addresses of a list such as "1-5, 9": addresses and ranges a-b separated by commas
// (blanks around them are ignored), each 1 to 247, given back in ascending order without
// repeats; or why the text is no such list.
struct AddressList {
    QList<int> addresses;
    QString error; // empty when the text is a list
};
AddressList ParseAddressList(const QString& text);
// The list written back: runs of three or more addresses as ranges ("1-5, 9").
QString AddressListText(const QList<int>& addresses);

enum class LineExchange { None, Answered, Exception, NoAnswer };

struct LineDevice {
    int address = 0;
    int version = -1;          // program version, -1 until read
    int type = -1;             // device type word, -1 until read
    int identityException = 0; // the identity read was refused with this code: not asked again
    int deviceNumber = -1;     // from the identity block, -1 until read
    bool identifyAgain = false; // silent since its identity was read: read it again first
    LineExchange last = LineExchange::None;
    int exceptionCode = 0;                  // of the last exchange, when refused
    std::optional<MeasuredReading> reading; // the values of the last exchange, when it answered
    QDateTime answeredAt;                   // when the device last answered (values or a refusal)
    int silentRounds = 0;                   // rounds in a row without an answer
    int skipLeft = 0;                       // rounds still left out after a silence
    std::optional<std::array<float, 4>> energy; // the energy counters (A+, A-, R+, R-), when read
    QDateTime energyAt;                         // when they were read
};

// The measured values the overview shows, by their index in MeasuredValueIndex: the line
// voltages, the phase currents, the total active power and the frequency.
inline constexpr std::array<int, 8> kLineValueIndices = {6, 7, 8, 3, 4, 5, 21, 25};

// The overview's column titles, and a device's cells in them: address, type, program
// version, the values (empty unless the last exchange answered; "нет информ." for a value
// without information), the last exchange and the time of the last answer.
extern const QStringList kLineColumns;
QStringList LineDeviceCells(const LineDevice& d);
// "ответ", "исключение: <the device's text>", "нет ответа" (with the rounds still left out),
// or empty before the first exchange.
QString LineExchangeText(const LineDevice& d);
