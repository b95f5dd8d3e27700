// A soak of the real window and master against the simulator with 20 % injected faults of
// every kind: the poll group's counters must equal what the faults imply. The suite runs
// 1000 exchanges; scripts/soak runs many more (IT4416_SOAK_EXCHANGES) and watches memory.
#include "SimFixture.h"
#include "platform/TComPort.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>

namespace {
constexpr int kTimeoutMs = 200;

// Resident memory of this process in kB (Linux), 0 where unknown.
long residentKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const auto m = QRegularExpression(QStringLiteral("VmRSS:\\s+(\\d+)")).match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? m.captured(1).toLong() : 0;
}

// Runs the event loop until `done` holds; false after `ms` without it.
template <class Pred>
bool waitFor(Pred done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}
} // namespace

class TestSoak : public QObject {
    Q_OBJECT
private slots:
    void countersMatchTheInjectedFaults() {
        const int total = qEnvironmentVariableIsSet("IT4416_SOAK_EXCHANGES")
                              ? qEnvironmentVariableIntValue("IT4416_SOAK_EXCHANGES")
                              : 1000;
        SimFixture f;
        f.shortTimeOut(kTimeoutMs);
        f.sim.setLateDelay(kTimeoutMs + 100);
        f.sim.setFaultRate(0.2, 4416);
        int ended = 0, timeouts = 0;
        QObject::connect(f.m, &ModbusMaster::exchangeEnded, [&] { ++ended; });
        QObject::connect(f.m, &ModbusMaster::timedOut, [&] { ++timeouts; });
        long warmKb = 0;
        for (int i = 0; i < total; ++i) {
            const int before = ended, timeoutsBefore = timeouts;
            Find<QPushButton>(*f.poll, "BitBtnStart")->click();
            QVERIFY2(waitFor([&] { return ended > before; }, 5000), qPrintable(QString::number(i)));
            QCOMPARE(ended, before + 1); // every exchange ends exactly once
            // A late answer or a split's rest may still be on its way: the next read starts
            // on a quiet line, so that each exchange meets exactly one fault.
            QVERIFY(waitFor([&] { return f.sim.quiet(); }, 5000));
            if (timeouts > timeoutsBefore) {
                // What the simulator wrote last may still be in the kernel's hands: wait
                // until nothing more arrives for a while.
                int seen = -1;
                QElapsedTimer still;
                still.start();
                QVERIFY(waitFor([&] {
                    if (f.m->Port().inBuffer() != seen) {
                        seen = f.m->Port().inBuffer();
                        still.restart();
                    }
                    return still.elapsed() > 30;
                }, 5000));
            }
            QTest::qWait(1);
            if (i == total / 10) warmKb = residentKb();
        }
        const QMap<QString, int> injected = f.sim.injectedFaults();
        auto n = [&](const char* name) { return injected.value(QString::fromLatin1(name)); };
        const int noAnswer = n("drop") + n("crc") + n("late") + n("noise") + n("other");
        const int crc = n("crc") + n("noise");
        qInfo("%d exchanges, faults injected: %s", total,
              qPrintable(QStringList([&] {
                  QStringList l;
                  for (auto it = injected.begin(); it != injected.end(); ++it)
                      l << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
                  return l;
              }()).join(", ")));
        QVERIFY(injected.size() == 9); // every kind occurred
        QCOMPARE(Find<QLabel>(*f.poll, "StaticTextAllEnquiry")->text(),
                 QString::number(total % 65536));
        QCOMPARE(Find<QLabel>(*f.poll, "StaticTextNoAnsw")->text(), QString::number(noAnswer));
        QCOMPARE(Find<QLabel>(*f.poll, "StaticTextErrCRC")->text(), QString::number(crc));
        QCOMPARE(int(f.log.texts.count("Адрес данных указанный в запросе недоступен")), n("exc"));
        const long growthKb = residentKb() - warmKb;
        qInfo("resident memory after warm-up grew by %ld kB", growthKb);
        if (total >= 10000) QVERIFY2(growthKb < 4096, qPrintable(QString::number(growthKb)));
    }
};

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
