#include "port/MbapFrame.h"

#include "port/Crc16.h"

namespace {
void putWord(QByteArray& out, uint16_t v) {
    out.append(char(v >> 8));
    out.append(char(v & 0xFF));
}

uint16_t word(const QByteArray& bytes, int at) {
    return uint16_t(uint8_t(bytes[at]) << 8 | uint8_t(bytes[at + 1]));
}
} // namespace

QByteArray MbapFromRtu(const QByteArray& rtu, uint16_t transaction) {
    // Address, function, CRC at least; the unit id and the PDU follow the header.
    const int pduLength = int(rtu.size()) - 3;
    if (pduLength < 1 || pduLength > kMaxPduLength) return {};
    QByteArray adu;
    adu.reserve(kMbapHeaderLength + pduLength);
    putWord(adu, transaction);
    putWord(adu, 0);
    putWord(adu, uint16_t(1 + pduLength));
    adu.append(rtu.left(1 + pduLength));
    return adu;
}

int MbapAduLength(const QByteArray& bytes) {
    if (bytes.size() < kMbapHeaderLength) return 0;
    const uint16_t protocol = word(bytes, 2);
    const uint16_t length = word(bytes, 4); // the unit id and the PDU
    if (protocol != 0 || length < 2 || length > 1 + kMaxPduLength) return -1;
    return 6 + length;
}

std::optional<MbapAdu> ParseMbap(const QByteArray& bytes) {
    const int length = MbapAduLength(bytes);
    if (length <= 0 || bytes.size() < length) return std::nullopt;
    return MbapAdu{word(bytes, 0), uint8_t(bytes[6]), bytes.mid(kMbapHeaderLength, length - kMbapHeaderLength)};
}

QByteArray RtuFromMbap(const MbapAdu& adu) {
    QByteArray rtu;
    rtu.reserve(int(adu.pdu.size()) + 3);
    rtu.append(char(adu.unit));
    rtu.append(adu.pdu);
    const uint16_t crc = Crc16(reinterpret_cast<const uint8_t*>(rtu.constData()), int(rtu.size()));
    putWord(rtu, crc); // the byte the line carries first is the high half
    return rtu;
}
