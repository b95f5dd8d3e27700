#pragma once
// The general-purpose request record most handlers fill and send, with the reply handler of
// whoever sent it last: the auto poll re-sends the record as it stands, and its answer goes
// where the record's own sender would have taken it.
#include "device/RequestKinds.h"
#include "port/Inquiry.h"
#include "port/ModbusMaster.h"

#include <utility>

class MainRequest {
public:
    using Sender = SenderFunction;

    TInquiry& record() { return inquiry; }
    // Sends the record with `sender`; `onReply` takes this answer and those of re-sends.
    bool send(ModbusMaster& master, Sender sender, ReplyHandler onReply) {
        lastReply = std::move(onReply);
        return (master.*sender)(inquiry, lastReply);
    }
    // The auto poll's re-send: the record as it stands, as a counted read.
    bool resend(ModbusMaster& master) { return master.SendInquiry(inquiry, lastReply); }

private:
    TInquiry inquiry;
    ReplyHandler lastReply;
};
