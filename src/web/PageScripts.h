#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <utility>

#include "api/CommandDispatcher.h"
#include "api/RequestStream.h"

namespace brix::web {

// The connections of the page's scripts, served as the TCP server serves
// its sockets: the same line cap, cap on unread replies and turns, so a
// script gets the same reply bytes and the same limits as over TCP.
class PageScripts {
public:
    // As many connections as the TCP server serves at most.
    static constexpr std::size_t kMaxConnections = 64;

    explicit PageScripts(api::CommandHandler handler) : handler_(std::move(handler)) {}

    // Bytes a script sent on a connection, opened by its first bytes. False
    // when no more connections can be opened: the script is told it closed.
    bool receive(std::int32_t id, std::string_view bytes);
    // The script closed the connection: the lines it sent still run, as the
    // server runs what a socket sent before it closed; their replies go.
    void close(std::int32_t id);
    // The script was stopped: nothing more of it runs.
    void drop(std::int32_t id) { streams_.erase(id); }

    // One turn over every connection in turn, a few lines each, on from
    // where the last turn stopped; true while lines are left to run.
    bool runTurn();

    enum class Replies {
        Ready,     // reply bytes are waiting
        Pending,   // requests are waiting to run: replies may come
        None,      // every request has run and no reply is waiting
        Closed     // the connection ended (a line over the cap, a failure)
    };
    Replies state(std::int32_t id) const;
    // Whether every line sent on the connection has run (or none ever
    // will): a script that sent many lines waits for this before sending
    // more, as a socket's sender waits while the server is not reading.
    bool caughtUp(std::int32_t id) const;
    // The first replies of the connection, up to most bytes, and taking them.
    std::string_view replies(std::int32_t id, std::size_t most) const;
    void taken(std::int32_t id, std::size_t count);

private:
    api::CommandHandler handler_;
    struct Connection {
        api::RequestStream stream;
        bool closed = false;
    };
    std::map<std::int32_t, Connection> streams_;
    std::int32_t ringNext_ = 0;  // the id whose visit comes next
};

}  // namespace brix::web
