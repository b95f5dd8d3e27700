#pragma once
// The options of `it4416-cli serve`: where the Prometheus exposition is served, the MQTT
// broker, and how the line is polled; and the service's configuration file, which holds
// the same options one a line and, alone, the broker's user, password and CA file (never
// on the command line, where every user sees them in the process list).
#include <QString>
#include <QStringList>

struct ServeOptions {
    QString metricsHost = QStringLiteral("127.0.0.1");
    int metricsPort = 9416; // 0: a free port, named on standard error
    bool metricsOff = false; // --metrics off

    bool mqtt = false;
    QString mqttHost;
    int mqttPort = 1883;
    QString mqttPrefix = QStringLiteral("it4416");
    int qos = 0;
    int queueLimit = 1000; // messages held while the broker is away
    QString mqttUser, mqttPassword, mqttCaFile; // from the configuration file only

    int energyEvery = 10; // rounds between reads of the energy counters; 0 never
    int staleRounds = 3;  // a reading older than this many rounds is not shown
    int skipRounds = 2;   // rounds a silent device is left out
    QString configFile;
};

// Parses "HOST:PORT" (an IPv6 address in brackets), "off"; an error text or empty.
QString ParseMetricsAddress(const QString& text, ServeOptions& o);
// Parses "mqtt://HOST[:PORT][/PREFIX]"; an error text or empty.
QString ParseMqttUrl(const QString& text, ServeOptions& o);

// The command line with the options of the configuration file that --config-file names
// put in front of the others (so the command line's own win), and the file's broker
// credentials; `error` tells what is wrong with the file.
struct ServeConfigFile {
    QStringList arguments;
    QString mqttUser, mqttPassword, mqttCaFile;
    QString error;
};
// `knownOption(name)`: whether serve takes the long option `name`, and `takesValue(name)`
// whether it takes a value.
ServeConfigFile ReadServeConfig(const QStringList& arguments, bool (*knownOption)(const QString&),
                                bool (*takesValue)(const QString&));
