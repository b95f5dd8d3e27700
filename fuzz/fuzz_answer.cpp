// The answer path: for every kind of request, arbitrary bytes arriving in arbitrary chunks
// go through the length rule and the answer check as the master applies them, and an
// accepted answer through its decoder. Properties: an accepted answer fits its request, a
// refusal is the request's function with bit 7 set, and each exchange ends at most once.
#include "device/RequestKinds.h"
#include "device/MeasuredValues.h"
#include "port/AnswerCheck.h"
#include "port/Crc16.h"
#include "port/Frames.h"
#include "device/RegisterData.h"

#include <cstdlib>
#include <vector>

namespace {
struct Request {
    std::vector<uint8_t> frame;
    int answerLength;
};

// One request of every kind whose frame is fixed, and the indicator's read.
std::vector<Request> requests() {
    std::vector<Request> all;
    uint8_t tx[300];
    for (int k = 0; k < kind::kCount; ++k) {
        const RequestKind& row = KindRow(uint8_t(k));
        TInquiry q;
        Prepare(q, uint8_t(k));
        q.RegisterCount = row.count == kPerUse ? 17 : uint16_t(row.count);
        q.AnswerLength = row.answerLength == kPerUse ? uint16_t(5 + 2 * q.RegisterCount) : uint16_t(row.answerLength);
        const uint16_t words[17] = {};
        q.Values = words;
        int n = 0;
        switch (row.sender) {
        case Sender::Read:
        case Sender::ReadTun: n = BuildRead03(tx, 1, q); break;
        case Sender::Write06: n = BuildWrite06(tx, 1, q); break;
        case Sender::Write16Long: n = BuildWrite16Long(tx, 1, q); break;
        case Sender::Write16: n = BuildWrite16(tx, 1, q); break;
        case Sender::Read20: n = BuildRead20(tx, 1, q); break;
        default: continue;
        }
        all.push_back({std::vector<uint8_t>(tx, tx + n), q.AnswerLength});
    }
    const uint8_t indicator[3] = {0x03, 0x00, 0xF0};
    std::copy(indicator, indicator + 3, tx);
    all.push_back({std::vector<uint8_t>(tx, tx + AppendCrc(tx, 3)), 65});
    return all;
}

void check(bool ok) {
    if (!ok) std::abort();
}

// The accepted answer's data, as a reply hands them on: the byte count's bytes.
void decode(const std::vector<uint8_t>& rq, const std::vector<uint8_t>& frame) {
    if (rq[1] != 0x03) return;
    const int count = rq[4] << 8 | rq[5];
    const RegisterBytes data(frame.data() + 3, frame[2]);
    bool noInfo = false;
    for (int n = 0; n < count / 2; ++n) (void)FormatMeasured(n % 2 ? 3 : 4, RegisterFloat(data, n, noInfo), noInfo);
    for (int i = 0; i < count; ++i) (void)RegisterWord(data, i);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<Request> all = requests();
    if (size < 1) return 0;
    const Request& r = all[data[0] % all.size()];
    const std::vector<uint8_t>& rq = r.frame;
    const uint8_t fn = rq[1];
    std::vector<uint8_t> unread;
    const int expected = r.answerLength;
    int ended = 0;
    // Chunks: a length byte, then that many bytes.
    for (size_t at = 1; at < size && ended == 0;) {
        const size_t n = std::min<size_t>(data[at] % 64 + 1, size - at - 1);
        unread.insert(unread.end(), data + at + 1, data + at + 1 + n);
        at += 1 + n;
        if (unread.size() > 4096) unread.resize(4096);
        const int needed = AnswerLengthNeeded(expected, int(unread.size()), unread.size() > 1 ? unread[1] : -1, fn);
        if (int(unread.size()) < needed) continue;
        const AnswerOutcome o = CheckAnswer(rq, unread, expected);
        if (o == AnswerOutcome::Normal) {
            const int length = fn == 0x03 ? 5 + unread[2] : expected;
            check(length <= int(unread.size()) && Crc16(unread.data(), length) == 0);
            check(unread[0] == rq[0] && unread[1] == fn);
            if (fn == 0x03) check(unread[2] == uint8_t(2 * (rq[4] << 8 | rq[5])) && length == r.answerLength);
            if (fn == 0x06 || fn == 0x10) check(std::equal(rq.begin(), rq.begin() + 6, unread.begin()));
            decode(rq, unread);
            ++ended;
        } else if (o == AnswerOutcome::Exception) {
            check(unread[0] == rq[0] && unread[1] == (fn | 0x80) && Crc16(unread.data(), 5) == 0);
            ++ended;
        } else {
            unread.clear(); // the master drops what it read and waits on
        }
    }
    check(ended <= 1);
    return 0;
}
