#pragma once
// What the tests of `it4416-cli serve` run beside it, all on 127.0.0.1: the program itself
// with its standard error collected as it comes, a Mosquitto broker and mosquitto_sub as an
// independent reader, a Prometheus server, and plain HTTP gets. Each outside program is
// found where Debian installs it; a missing one fails the test with its package named.
#include "CliRun.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <optional>

// The path of a program of a Debian package, or empty (and a failed test) when it is not
// installed.
inline QString ToolPath(const QString& name, const char* package) {
    const QString path = QStandardPaths::findExecutable(
        name, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin"),
               QStringLiteral("/bin")});
    if (path.isEmpty())
        qWarning("%s is missing: install the Debian package %s (scripts/install-deps does)",
                 qPrintable(name), package);
    return path;
}

// A TCP port on 127.0.0.1 that nothing listens on now.
inline quint16 FreePort() {
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0)) return 0;
    return s.serverPort();
}

// Whether something accepts connections at 127.0.0.1:port.
inline bool Listening(quint16 port) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    return s.waitForConnected(200);
}

// An HTTP GET without any proxy; the body, or nothing when no answer came.
inline std::optional<QByteArray> HttpGet(const QString& url, int timeoutMs = 5000) {
    QNetworkAccessManager nam;
    nam.setProxy(QNetworkProxy::NoProxy);
    QNetworkReply* reply = nam.get(QNetworkRequest(QUrl(url)));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished() && !finished.wait(timeoutMs)) {
        reply->abort();
        reply->deleteLater();
        return std::nullopt;
    }
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) return std::nullopt;
    return reply->readAll();
}

// The value of the sample `series` in an exposition: "name" or "name{label=\"v\",...}", the
// sample having at least the labels given.
inline std::optional<double> Sample(const QByteArray& exposition, const QString& series) {
    const auto split = [](const QString& s) {
        const qsizetype brace = s.indexOf(u'{');
        const QString name = brace < 0 ? s : s.left(brace);
        const QStringList labels =
            brace < 0 ? QStringList() : s.mid(brace + 1).chopped(1).split(u',', Qt::SkipEmptyParts);
        return std::make_pair(name, labels);
    };
    const auto [name, wanted] = split(series);
    for (const QString& line : QString::fromUtf8(exposition).split(u'\n')) {
        if (line.startsWith(u'#')) continue;
        const qsizetype blank = line.lastIndexOf(u' ');
        if (blank < 0) continue;
        const auto [n, labels] = split(line.left(blank));
        if (n != name) continue;
        bool all = true;
        for (const QString& l : wanted) all = all && labels.contains(l);
        if (!all) continue;
        bool ok = false;
        const double v = line.mid(blank + 1).toDouble(&ok);
        if (ok) return v;
    }
    return std::nullopt;
}

// it4416-cli serve as a process: its standard error collected as it comes.
struct ServeProcess {
    std::unique_ptr<QProcess> p;
    QString err;

    void start(const CliRunner& cli, const QStringList& args) {
        p = cli.start(args);
        QObject::connect(p.get(), &QProcess::readyReadStandardError,
                         [this] { err += QString::fromUtf8(p->readAllStandardError()); });
    }
    // The port the exposition is served on, once the program has named it; 0 before.
    quint16 metricsPort() const {
        static const QRegularExpression re(QStringLiteral("Prometheus: http://127\\.0\\.0\\.1:(\\d+)/metrics"));
        const auto m = re.match(err);
        return m.hasMatch() ? quint16(m.captured(1).toUInt()) : 0;
    }
    QString metricsUrl() const {
        return QStringLiteral("http://127.0.0.1:%1/metrics").arg(metricsPort());
    }
    QByteArray metrics() const { return HttpGet(metricsUrl()).value_or(QByteArray()); }
    bool running() const { return p && p->state() == QProcess::Running; }
    ~ServeProcess() {
        if (p && p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(3000);
        }
    }
};

// A Mosquitto broker on a port of 127.0.0.1 of its own, which the test may kill and start
// again on the same port. It keeps nothing on disk: its retained messages go with it.
struct Broker {
    QTemporaryDir dir;
    quint16 port = FreePort();
    std::unique_ptr<QProcess> p;

    bool start() {
        const QString program = ToolPath(QStringLiteral("mosquitto"), "mosquitto");
        if (program.isEmpty() || port == 0) return false;
        QFile conf(dir.filePath(QStringLiteral("mosquitto.conf")));
        if (!conf.open(QIODevice::WriteOnly)) return false;
        conf.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\npersistence false\n")
                       .arg(port).toUtf8());
        conf.close();
        p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(program, {QStringLiteral("-c"), conf.fileName()});
        if (!p->waitForStarted(5000)) return false;
        for (int i = 0; i < 100; ++i) {
            if (Listening(port)) return true;
            QTest::qWait(50);
        }
        return false;
    }
    // Gone at once, as a crashed broker: no goodbye to its clients.
    void kill() {
        if (!p) return;
        p->kill();
        p->waitForFinished(5000);
        p.reset();
    }
    QString url(const QString& prefix) const {
        return QStringLiteral("mqtt://127.0.0.1:%1/%2").arg(port).arg(prefix);
    }
    ~Broker() { kill(); }
};

// mosquitto_sub as a reader of its own: "topic payload" lines of everything under `topic`.
struct Subscriber {
    std::unique_ptr<QProcess> p;
    QString out;

    // `retainedOnly`: the retained messages the broker holds, then it ends.
    bool start(quint16 port, const QString& topic, bool retainedOnly = false) {
        const QString program = ToolPath(QStringLiteral("mosquitto_sub"), "mosquitto-clients");
        if (program.isEmpty()) return false;
        p = std::make_unique<QProcess>();
        QObject::connect(p.get(), &QProcess::readyReadStandardOutput,
                         [this] { out += QString::fromUtf8(p->readAllStandardOutput()); });
        QStringList args{QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                         QString::number(port), QStringLiteral("-t"), topic, QStringLiteral("-v")};
        if (retainedOnly) args << QStringLiteral("--retained-only") << QStringLiteral("-W") << QStringLiteral("1");
        p->start(program, args);
        return p->waitForStarted(5000);
    }
    // The retained messages: topic to payload, once the reader has ended.
    QMap<QString, QString> retained() {
        if (p->state() != QProcess::NotRunning) {
            QSignalSpy done(p.get(), &QProcess::finished);
            done.wait(5000);
        }
        out += QString::fromUtf8(p->readAllStandardOutput());
        QMap<QString, QString> r;
        for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts))
            r.insert(line.section(u' ', 0, 0), line.section(u' ', 1));
        return r;
    }
    // The payloads received on `topic`, in order.
    QStringList payloads(const QString& topic) const {
        QStringList r;
        for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts))
            if (line.section(u' ', 0, 0) == topic) r << line.section(u' ', 1);
        return r;
    }
    ~Subscriber() {
        if (p && p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(3000);
        }
    }
};
