#pragma once
// Modbus TCP framing (MBAP): a request goes to a protocol-converting gateway as a 7-byte
// header (transaction id, protocol 0, length of what follows, unit id) and the PDU, without
// the RTU CRC; the gateway puts it on its RS-485 line as an RTU frame to the unit id's
// address and answers with the same header. The master works with RTU frames throughout:
// a request is turned into an ADU on its way out, and an answer back into the RTU frame the
// device sent (its CRC made anew), so the answer check and the decoders stay as they are.
#include <QByteArray>
#include <cstdint>
#include <optional>

inline constexpr int kMbapHeaderLength = 7;
// The longest PDU Modbus allows, and with it the longest ADU.
inline constexpr int kMaxPduLength = 253;
inline constexpr int kMaxAduLength = kMbapHeaderLength + kMaxPduLength;

// The gateway's own exceptions.
inline constexpr uint8_t kGatewayPathUnavailable = 0x0A;
inline constexpr uint8_t kGatewayTargetNoResponse = 0x0B;

// The ADU of the RTU frame `rtu` (address, PDU, CRC) with transaction id `transaction`: the
// unit id is the frame's address. Empty when `rtu` is shorter than an address, a function
// and the CRC, or its PDU longer than Modbus allows.
QByteArray MbapFromRtu(const QByteArray& rtu, uint16_t transaction);

struct MbapAdu {
    uint16_t transaction = 0;
    uint8_t unit = 0;
    QByteArray pdu;
};
// How many bytes the ADU at the front of `bytes` has: 0 while its header is not complete,
// -1 when the header is none (a protocol other than 0, a length that cannot be).
int MbapAduLength(const QByteArray& bytes);
// The ADU at the front of `bytes`, when a whole and well-formed one is there.
std::optional<MbapAdu> ParseMbap(const QByteArray& bytes);
// The RTU frame a device would have sent: the unit id as its address, the PDU, a CRC.
QByteArray RtuFromMbap(const MbapAdu& adu);

// The transactions of one connection: a new id for each request, and which answer belongs
// to the request in flight. One request at a time: an answer with the id of an earlier one
// (which timed out or was given up) is stale, and so is one from another unit id or with
// another function (an exception answer has the function with bit 7 set).
class MbapTransactions {
  public:
    // The id for the next request to `unit` with `function`, which becomes the one in flight.
    uint16_t next(uint8_t unit, uint8_t function) {
        inFlight = ++last;
        inFlightUnit = unit;
        inFlightFunction = function;
        pending = true;
        return inFlight;
    }
    bool awaiting() const { return pending; }
    uint16_t current() const { return inFlight; }
    // Whether `adu` answers the request in flight; the request is then answered, and a
    // second answer with its id is stale.
    bool take(const MbapAdu& adu) {
        if (!pending || adu.transaction != inFlight || adu.unit != inFlightUnit || adu.pdu.isEmpty() ||
            (uint8_t(adu.pdu[0]) & 0x7F) != inFlightFunction)
            return false;
        pending = false;
        return true;
    }
    // The request in flight is given up: its answer, if it comes, is stale.
    void forget() { pending = false; }

  private:
    uint16_t last = 0;
    uint16_t inFlight = 0;
    uint8_t inFlightUnit = 0;
    uint8_t inFlightFunction = 0;
    bool pending = false;
};
