// Modbus TCP framing: the ADU of an RTU request byte for byte (against frames written out by
// hand: MBAP header, then the PDU), the RTU frame of an answer with its CRC, the header's rules,
// which answer a transaction takes, and the gateway addresses a port may name.
#include "device/LineOptions.h"
#include "device/LineSettings.h"
#include "platform/TcpLink.h"
#include "port/Crc16.h"
#include "port/MbapFrame.h"
#include "port/MbtcpLink.h"

#include <QtTest>

namespace {
QByteArray hex(const char* spaced) { return QByteArray::fromHex(QByteArray(spaced).replace(' ', "")); }
} // namespace

class TestMbap : public QObject {
    Q_OBJECT
  private slots:
    void requestToAdu_data() {
        QTest::addColumn<QByteArray>("rtu");
        QTest::addColumn<int>("transaction");
        QTest::addColumn<QByteArray>("adu");
        // Read 58 registers from 0 at address 1; the CRC goes, the length counts unit + PDU.
        QTest::newRow("read") << hex("01 03 00 00 00 3a c5 d9") << 1 << hex("00 01 00 00 00 06 01 03 00 00 00 3a");
        QTest::newRow("write one, high id")
            << hex("11 06 00 01 00 03 9a 9b") << 0xABCD << hex("ab cd 00 00 00 06 11 06 00 01 00 03");
        QTest::newRow("function 20") << hex("01 14 0c 00 04 00 00 00 08 aa bb") << 0xFFFF
                                     << hex("ff ff 00 00 00 09 01 14 0c 00 04 00 00 00 08");
        QTest::newRow("too short") << hex("01 03 c5") << 1 << QByteArray();
    }
    void requestToAdu() {
        QFETCH(QByteArray, rtu);
        QFETCH(int, transaction);
        QFETCH(QByteArray, adu);
        QCOMPARE(MbapFromRtu(rtu, uint16_t(transaction)), adu);
    }

    void answerToRtu() {
        const QByteArray adu = hex("00 07 00 00 00 07 01 03 04 43 5c 00 00");
        QCOMPARE(MbapAduLength(adu), 13);
        const std::optional<MbapAdu> parsed = ParseMbap(adu);
        QVERIFY(parsed);
        QCOMPARE(parsed->transaction, uint16_t(7));
        QCOMPARE(parsed->unit, uint8_t(1));
        QCOMPARE(parsed->pdu, hex("03 04 43 5c 00 00"));
        const QByteArray rtu = RtuFromMbap(*parsed);
        QCOMPARE(rtu.left(7), hex("01 03 04 43 5c 00 00"));
        QCOMPARE(Crc16(reinterpret_cast<const uint8_t*>(rtu.constData()), int(rtu.size())), uint16_t(0));
        // An exception answer keeps its five bytes.
        QCOMPARE(RtuFromMbap({1, 5, hex("83 0b")}).size(), 5);
    }

    void headerRules_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("length");
        QTest::newRow("header incomplete") << hex("00 01 00 00 00") << 0;
        QTest::newRow("whole header, PDU to come") << hex("00 01 00 00 00 06 01") << 12;
        QTest::newRow("another protocol") << hex("00 01 00 01 00 06 01 03") << -1;
        QTest::newRow("no PDU") << hex("00 01 00 00 00 01 01") << -1;
        QTest::newRow("longer than Modbus allows") << hex("00 01 00 00 00 ff 01") << -1;
        QTest::newRow("longest") << hex("00 01 00 00 00 fe 01") << 260;
    }
    void headerRules() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, length);
        QCOMPARE(MbapAduLength(bytes), length);
        QVERIFY(!ParseMbap(bytes)); // none of them whole
    }

    void transactionTakesOnlyItsAnswer() {
        MbapTransactions t;
        QVERIFY(!t.awaiting());
        QVERIFY(!t.take({0, 1, hex("03 02 00 01")})); // nothing in flight
        const uint16_t first = t.next(1, 0x03);
        const uint16_t second = t.next(1, 0x03);
        QVERIFY(second != first);
        QVERIFY(!t.take({first, 1, hex("03 02 00 01")}));  // the earlier transaction's
        QVERIFY(!t.take({second, 2, hex("03 02 00 01")})); // another unit id
        QVERIFY(!t.take({second, 1, hex("04 02 00 01")})); // another function
        QVERIFY(!t.take({second, 1, QByteArray()}));
        QVERIFY(t.awaiting());
        QVERIFY(t.take({second, 1, hex("83 02")})); // the device's refusal
        QVERIFY(!t.awaiting());
        QVERIFY(!t.take({second, 1, hex("03 02 00 01")})); // a second answer is stale
        t.next(5, 0x10);
        t.forget();
        QVERIFY(!t.take({t.current(), 5, hex("10 00 01 00 02")}));
    }

    void gatewayAddresses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("standard port") << "mbtcp://192.0.2.10" << "192.0.2.10" << 502;
        QTest::newRow("port given") << "mbtcp://plc.example:1502" << "plc.example" << 1502;
        QTest::newRow("upper case, blanks") << " MBTCP://192.0.2.10:502 " << "192.0.2.10" << 502;
        QTest::newRow("IPv6") << "mbtcp://[2001:db8::1]:502" << "2001:db8::1" << 502;
        QTest::newRow("empty port") << "mbtcp://192.0.2.10:" << "" << 0;
        QTest::newRow("port 0") << "mbtcp://192.0.2.10:0" << "" << 0;
        QTest::newRow("port too high") << "mbtcp://192.0.2.10:65536" << "" << 0;
        QTest::newRow("path") << "mbtcp://192.0.2.10:502/x" << "" << 0;
        QTest::newRow("no host") << "mbtcp://:502" << "" << 0;
        QTest::newRow("a transparent gateway") << "tcp://192.0.2.10:4001" << "" << 0;
    }
    void gatewayAddresses() {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QFETCH(int, port);
        const std::optional<GatewayAddress> a = ParseModbusTcpGateway(text);
        QCOMPARE(bool(a), port > 0);
        if (a) {
            QCOMPARE(a->host, host);
            QCOMPARE(int(a->port), port);
            QCOMPARE(ParseModbusTcpGateway(ModbusTcpGatewayUrl(a->host, a->port))->host, host);
        }
        // Either kind is a gateway; a Modbus TCP gateway is no transparent one.
        QVERIFY(!ParseGateway(text) || !IsModbusTcpGateway(text));
        if (IsModbusTcpGateway(text)) QVERIFY(IsGateway(text));
        // The command line takes what parses, and names the form of what does not.
        LinePort given;
        const QString error = ParsePortOption(text, given);
        if (IsModbusTcpGateway(text)) {
            QCOMPARE(error.isEmpty(), port > 0);
            if (!error.isEmpty()) QVERIFY2(error.contains(QStringLiteral("mbtcp://HOST[:PORT]")), qPrintable(error));
        }
    }
};

QTEST_MAIN(TestMbap)
#include "tst_mbap.moc"
