#pragma once
// The general-purpose request record that most page handlers fill and send. Its answer goes
// to the handler given with each send; nothing sends the record again on its own (the auto
// poll has a request of its own).
#include "device/RequestKinds.h"
#include "port/Inquiry.h"
#include "port/ModbusMaster.h"

#include <utility>

class MainRequest {
public:
    using Sender = SenderFunction;

    TInquiry& record() { return inquiry; }
    // Sends the record with `sender`; `onReply` takes its outcome.
    bool send(ModbusMaster& master, Sender sender, ReplyHandler onReply) {
        return (master.*sender)(inquiry, std::move(onReply));
    }

private:
    TInquiry inquiry;
};
