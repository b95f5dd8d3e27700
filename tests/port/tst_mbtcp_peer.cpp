// The Modbus master through mbtcp:// against a Modbus TCP server that is not ours: a small
// peer built on libmodbus (tests/peer). Reads, writes of one and of several registers, the
// server's exception for a register it does not have, and no answer for a unit id the peer
// does not serve, so the framing is checked against an independent implementation.
#include "MasterOnSim.h"
#include "PortTestKit.h"
#include "platform/TComPort.h"
#include "port/MbtcpLink.h"
#include "port/ModbusMaster.h"

#include <QProcess>
#include <QtTest>
#include <array>
#include <memory>

class TestMbtcpPeer : public QObject {
    Q_OBJECT

    QProcess peer;
    std::unique_ptr<ModbusMaster> m;

    uint16_t registerAt(const Outcome& o, int i) {
        return uint16_t(uint8_t(o.answer[3 + 2 * i]) << 8 | uint8_t(o.answer[4 + 2 * i]));
    }

  private slots:
    void init() {
        peer.start(QStringLiteral(MODBUS_TCP_PEER), {});
        QVERIFY2(peer.waitForStarted(5000), qPrintable(peer.errorString()));
        QVERIFY(peer.waitForReadyRead(5000));
        bool ok = false;
        const int port = peer.readLine().trimmed().toInt(&ok);
        QVERIFY(ok && port > 0);
        const QString url = ModbusTcpGatewayUrl(QStringLiteral("127.0.0.1"), port);
        m = std::make_unique<ModbusMaster>([url](int) { return url; });
        m->setAnswerTimeout(kTimeoutMs);
        m->Port().setConnectLimit(2000);
    }
    void cleanup() {
        m.reset();
        peer.closeWriteChannel(); // the peer ends with its input
        if (!peer.waitForFinished(3000)) peer.kill();
        peer.waitForFinished(3000);
    }

    void readsAndWrites() {
        const Outcome o = ReadRegisters(*m, 10, 5);
        QVERIFY(!o.timedOut);
        QCOMPARE(o.answer.size(), 5 + 10);
        QVERIFY(crcOk(o.answer));
        for (int i = 0; i < 5; ++i) QCOMPARE(registerAt(o, i), uint16_t(1010 + i));

        TInquiry one;
        one.Address = 1;
        one.StartRegister = 20;
        one.WordValue = 0xBEEF;
        const Outcome written = Exchange(*m, [&](ReplyHandler h) { return m->SendInquiryWrite06(one, std::move(h)); });
        QCOMPARE(written.answer.size(), 8);
        // The echo of the request: address, function, register, value.
        QCOMPARE(written.answer.left(6), QByteArray::fromHex("01060014beef"));

        std::array<uint16_t, 3> values{7, 8, 9};
        TInquiry several;
        several.Address = 1;
        several.StartRegister = 30;
        several.RegisterCount = 3;
        several.Values = values.data();
        const Outcome block = Exchange(*m, [&](ReplyHandler h) { return m->SendInquiryWrite16(several, std::move(h)); });
        QCOMPARE(block.answer.left(6), QByteArray::fromHex("0110001e0003"));

        const Outcome back = ReadRegisters(*m, 20, 13);
        QVERIFY(!back.timedOut);
        QCOMPARE(registerAt(back, 0), uint16_t(0xBEEF));
        QCOMPARE(registerAt(back, 10), uint16_t(7));
        QCOMPARE(registerAt(back, 12), uint16_t(9));
        QCOMPARE(registerAt(back, 1), uint16_t(1021));
    }

    void refusalsAndSilence() {
        // A register beyond the peer's: its exception 2, through Modbus TCP as on the line.
        const Outcome beyond = ReadRegisters(*m, 99, 2);
        QVERIFY(!beyond.timedOut);
        QCOMPARE(beyond.exception, 2);
        // A unit id the peer does not serve: no answer, the time-out; the next request on
        // the same connection is answered.
        TInquiry other;
        other.Address = 7;
        other.StartRegister = 0;
        other.RegisterCount = 1;
        other.AnswerLength = 7;
        const Outcome silent = Exchange(*m, [&](ReplyHandler h) { return m->SendInquiry(other, std::move(h)); });
        QVERIFY(silent.timedOut);
        const Outcome after = ReadRegisters(*m, 0, 1);
        QVERIFY(!after.timedOut);
        QCOMPARE(registerAt(after, 0), uint16_t(1000));
    }
};

QTEST_MAIN(TestMbtcpPeer)
#include "tst_mbtcp_peer.moc"
