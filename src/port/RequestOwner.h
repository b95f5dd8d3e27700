#pragma once
// One requester on the line: the auto poll, the sequence timer, a page's buttons, a line or
// configuration sequence. It holds at most one request: sending again replaces its own
// waiting or unanswered request, and drop() takes it back (no reply comes for it). Every
// other end of its request reaches it through the request's reply.
#include "port/ModbusMaster.h"

#include <utility>

class RequestOwner {
public:
    explicit RequestOwner(ModbusMaster& master) : line(master), id(master.newOwner()) {}
    // An owner in the background (ModbusMaster::newBackgroundOwner).
    struct Background {};
    RequestOwner(ModbusMaster& master, Background) : line(master), id(master.newBackgroundOwner()) {}
    RequestOwner(const RequestOwner&) = delete;
    RequestOwner& operator=(const RequestOwner&) = delete;

    ModbusMaster& master() const { return line; }

    // Sends the record with `sender` (one of the master's senders) for this owner.
    template <class Sender> bool send(Sender sender, const TInquiry& q, ReplyHandler onReply) {
        const Scope scope(line, id);
        return (line.*sender)(q, std::move(onReply));
    }
    // Any other send made inside `sending` (an indicator frame, a sequence's step).
    template <class F> bool sendWith(F&& sending) {
        const Scope scope(line, id);
        return std::forward<F>(sending)(line);
    }
    void drop() { line.dropOwned(id); }
    bool pending() const { return line.hasOwned(id); }
    // Its request is on the line, its answer awaited.
    bool onLine() const { return line.ownsInFlight(id); }

private:
    // The owner is named for one send; a send that throws leaves no owner behind.
    struct Scope {
        Scope(ModbusMaster& m, ModbusMaster::OwnerId owner) : m(m) { m.setSendingOwner(owner); }
        ~Scope() { m.setSendingOwner(0); }
        ModbusMaster& m;
    };
    ModbusMaster& line;
    const ModbusMaster::OwnerId id;
};
