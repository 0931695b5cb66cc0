#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "api/CommandDispatcher.h"
#include "api/IpAddress.h"

namespace brix::api {

struct ServerOptions {
    // Connections served side by side. With 1, a second script waits until
    // the first disconnects, and none of its bytes are read until then.
    std::size_t maxClients = 1;
    // Unset: every IPv4 interface and the IPv6 loopback ::1, so that
    // "localhost" finds the server at once whichever of ::1 and 127.0.0.1 a
    // client tries first, without opening every IPv6 address of the machine.
    // :: opens every interface, IPv6 and IPv4 alike.
    std::optional<IpAddress> bindAddress = std::nullopt;
    // When every place is taken and another script waits, the connection
    // that has sent no complete request line for the longest is closed once
    // that is longer than this: a script that only holds its connection
    // open must not lock the others out for good.
    std::chrono::milliseconds idleLimitWhenFull = std::chrono::seconds(30);
    // Told, as one line without its line feed, why the server closed a
    // connection of its own accord; empty: the line goes to standard error.
    std::function<void(const std::string&)> notice = nullptr;
};

inline constexpr std::size_t kMaxClientsLimit = 64;

// Serves the BRIX API on one TCP port. One background thread runs an
// event loop over non-blocking sockets: it accepts up to maxClients
// connections, takes request lines from each in turn, runs the handler for
// each and sends the replies back in request order.
class ApiServer {
public:
    explicit ApiServer(std::uint16_t port, ServerOptions options = {});
    ~ApiServer();
    ApiServer(const ApiServer&) = delete;
    ApiServer& operator=(const ApiServer&) = delete;

    // Binds, listens and starts the loop thread. False (with nothing held)
    // when already running, the handler is empty, maxClients is outside
    // 1..64 or any step fails; failureReason() then says why.
    bool start(CommandHandler handler);
    // The bound port; the one the system chose when constructed with 0.
    std::uint16_t actualPort() const;
    // Why the last start failed: the step and the system's reason, such as
    // "bind: Address already in use"; empty when there was no system error.
    const std::string& failureReason() const;
    // Wakes the loop, closes every connection and waits for the thread.
    // Returns promptly whatever the clients do, once a command already
    // running has finished. Safe to call twice.
    void stop();

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace brix::api
