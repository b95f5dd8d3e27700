/*
 * Parses the command line's port, speed and parity options. Each parser returns an error text and
 * writes its output only when the text is empty. A port is a number 1 to 16 with an optional COM
 * prefix, a Modbus TCP gateway, a TCP gateway, or any other text taken as a device path.
 */
#include "device/LineOptions.h"

#include "device/LineSettings.h"
#include "platform/TcpLink.h"
#include "port/MbtcpLink.h"

#include <QRegularExpression>

namespace {
// A name's index is its parity code: none 0, odd 1, even 2. ParityOptionName() maps back and gives
// an empty string for any other code.
const QStringList kParityNames = {"none", "odd", "even"};
} // namespace

QString ParsePortOption(const QString& text, LinePort& port) {
    // "com3" and "3" both match, since the prefix ignores case; the device is then {3, {}}.
    static const QRegularExpression number(QStringLiteral("^(?:COM)?(\\d+)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QString given = text.trimmed();
    const QRegularExpressionMatch m = number.match(given);
    if (m.hasMatch()) {
        bool ok = false;
        const int n = m.captured(1).toInt(&ok);
        if (!ok || n < 1 || n > 16)
            return QStringLiteral("the port number must be 1 to 16, not '%1'").arg(m.captured(1));
        port = {n, {}};
        return {};
    }
    if (given.isEmpty()) return QStringLiteral("no port given");
    // Modbus TCP gateways are checked before plain TCP ones.
    if (IsModbusTcpGateway(given)) {
        if (!ParseModbusTcpGateway(given))
            return QStringLiteral("no Modbus TCP gateway '%1': mbtcp://HOST[:PORT], PORT 1 to 65535 (502 when not given)")
                .arg(text);
        port = {0, given};
        return {};
    }
    if (IsGateway(given)) {
        if (!ParseGateway(given))
            return QStringLiteral("no gateway '%1': tcp://HOST:PORT, PORT 1 to 65535").arg(text);
        port = {0, given};
        return {};
    }
    // A device path is taken as it is: its blanks may belong to it.
    port = {0, text};
    return {};
}

QString ParseSpeedOption(const QString& text, int& baud) {
    const QString given = text.trimmed();
    if (given.isEmpty() || SpeedItemOfRate(given.toInt()) < 0)
        return QStringLiteral("no speed '%1': one of %2")
            .arg(text, kSpeedItems.join(QStringLiteral(", ")));
    baud = given.toInt();
    return {};
}

QString ParseParityOption(const QString& text, int& parity) {
    // The match ignores case and surrounding blanks, so " Even " gives 2.
    const int code = int(kParityNames.indexOf(text.trimmed().toLower()));
    if (code < 0) return QStringLiteral("no parity '%1': none, odd or even").arg(text);
    parity = code;
    return {};
}

QString ParityOptionName(int parity) {
    return kParityNames.value(parity);
}
