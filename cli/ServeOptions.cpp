/*
 * Parses the serve command's --metrics and --mqtt values into ServeOptions, and merges a
 * configuration file into the command line. ParseMetricsAddress and ParseMqttUrl return an error
 * text, or an empty string on success, and they change the options only on success.
 * ReadServeConfig first scans the arguments once, to refuse the credential options and to find
 * --config-file. It then turns each file line "key = value" into "--key=value" and inserts those
 * arguments right after the program name, ahead of the command line's own arguments. The broker's
 * user, password and CA file come back in separate fields.
 */
#include "ServeOptions.h"

#include <QFile>
#include <QHostAddress>
#include <QUrl>

namespace {
// The broker's credentials: in the configuration file only.
const char* const kSecretKeys[] = {"mqtt-user", "mqtt-password", "mqtt-ca-file"};

// Port 0 is accepted and asks for a free port. toInt fails on empty or non-numeric text such as
// "80x", so that text is refused.
bool isPort(const QString& text, int& port) {
    bool ok = false;
    port = text.toInt(&ok);
    return ok && port >= 0 && port <= 65535;
}
} // namespace

QString ParseMetricsAddress(const QString& text, ServeOptions& o) {
    if (text == QLatin1String("off")) {
        o.metricsOff = true;
        return {};
    }
    // The last colon is used so that an IPv6 host keeps its own colons: "[::1]:9416" gives the
    // host "[::1]", stripped below to "::1", and the port "9416". A colon at position 0, as in
    // ":9416", means an empty host and is refused like a missing colon.
    const qsizetype colon = text.lastIndexOf(u':');
    const QString refused =
        QStringLiteral("--metrics takes HOST:PORT (an IP address or localhost) or off, not '%1'").arg(text);
    if (colon <= 0) return refused;
    QString host = text.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']')) host = host.mid(1, host.size() - 2);
    int port = 0;
    if (!isPort(text.mid(colon + 1), port)) return refused;
    // Only a literal IP address or "localhost" passes, since listen() maps only "localhost" to an
    // address; other host names are refused here.
    if (host != QLatin1String("localhost") && QHostAddress(host).isNull()) return refused;
    o.metricsHost = host;
    o.metricsPort = port;
    o.metricsOff = false;
    return {};
}

QString ParseMqttUrl(const QString& text, ServeOptions& o) {
    const QUrl url(text, QUrl::StrictMode);
    const QString refused =
        QStringLiteral("--mqtt takes mqtt://HOST[:PORT][/PREFIX], not '%1'").arg(text);
    // A URL with user info gets its own message, pointing to the configuration file; any other
    // malformed URL gets the general one.
    if (!url.isValid() || url.scheme() != QLatin1String("mqtt") || url.host().isEmpty() ||
        !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return url.userInfo().isEmpty()
                   ? refused
                   : QStringLiteral("--mqtt: the broker's user and password go in the "
                                    "configuration file (mqtt-user, mqtt-password), never on "
                                    "the command line");
    const QString prefix = url.path().mid(1); // without the leading '/'
    if (prefix.contains(u'#') || prefix.contains(u'+') || prefix.endsWith(u'/'))
        return QStringLiteral("--mqtt: the topic prefix '%1' may hold no '#' or '+' and end "
                              "in no '/'").arg(prefix);
    o.mqtt = true;
    o.mqttHost = url.host();
    // Without a port in the URL the current value is kept, 1883 by default.
    o.mqttPort = url.port(o.mqttPort);
    // An empty path keeps the default prefix instead of clearing it.
    if (!prefix.isEmpty()) o.mqttPrefix = prefix;
    return {};
}

// On any error, `arguments` is returned unchanged and `error` is set. A file is read only when
// --config-file names one.
ServeConfigFile ReadServeConfig(const QStringList& arguments,
                                bool (*knownOption)(const QString&),
                                bool (*takesValue)(const QString&)) {
    ServeConfigFile r;
    r.arguments = arguments;
    QString path;
    // Index 0 is the program name. The scan stops at "--", so the values that follow it are
    // neither refused nor searched for --config-file.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--")) break;
        for (const char* s : kSecretKeys)
            if (a == QLatin1String("--") + QLatin1String(s) ||
                a.startsWith(QLatin1String("--") + QLatin1String(s) + u'=')) {
                r.error = QStringLiteral("--%1: the broker's user, password and CA file go in the "
                                         "configuration file (--config-file), never on the command "
                                         "line").arg(QLatin1String(s));
                return r;
            }
        // A later --config-file replaces an earlier one. A bare --config-file as the last argument
        // has no value and is ignored; mid(14) skips the 14 characters of "--config-file=".
        if (a == QLatin1String("--config-file") && i + 1 < arguments.size())
            path = arguments[i + 1];
        else if (a.startsWith(QLatin1String("--config-file=")))
            path = a.mid(14);
    }
    if (path.isEmpty()) return r;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        r.error = QStringLiteral("the configuration file %1 cannot be read: %2").arg(path, file.errorString());
        return r;
    }
    // Each line is trimmed below, so CRLF endings and indentation do no harm.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    QStringList fromFile;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const qsizetype eq = line.indexOf(u'=');
        const QString key = (eq < 0 ? line : line.left(eq)).trimmed();
        const QString value = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
        // Returns r with its error set but with the original arguments, so no part of a faulty
        // file is applied.
        const auto fault = [&](const QString& what) {
            r.error = QStringLiteral("%1:%2: %3").arg(path).arg(n + 1).arg(what);
            return r;
        };
        bool secret = false;
        for (const char* s : kSecretKeys) secret = secret || key == QLatin1String(s);
        if (secret) {
            if (value.isEmpty()) return fault(QStringLiteral("%1 takes a value").arg(key));
            if (key == QLatin1String("mqtt-user")) r.mqttUser = value;
            else if (key == QLatin1String("mqtt-password")) r.mqttPassword = value;
            else r.mqttCaFile = value;
            continue;
        }
        // These keys are refused in the file even where knownOption accepts them.
        if (key == QLatin1String("config-file") || key == QLatin1String("help") ||
            key == QLatin1String("version") || !knownOption(key))
            return fault(QStringLiteral("unknown option '%1'").arg(key));
        // A key without '=' must be a flag, and a key with '=' must take a value; for example
        // "quick = 1" fails if quick takes no value.
        if (takesValue(key) != (eq >= 0))
            return fault(takesValue(key) ? QStringLiteral("%1 takes a value: %1 = ...").arg(key)
                                         : QStringLiteral("%1 takes no value").arg(key));
        if (eq >= 0 && value.isEmpty()) return fault(QStringLiteral("%1 takes a value").arg(key));
        fromFile << (eq < 0 ? QStringLiteral("--") + key : QStringLiteral("--%1=%2").arg(key, value));
    }
    // For example, the arguments {prog, --x, 1} with a file line "interval = 5" become {prog,
    // --interval=5, --x, 1}.
    r.arguments = QStringList{arguments.value(0)} + fromFile + arguments.mid(1);
    return r;
}
