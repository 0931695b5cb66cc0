#pragma once

#include <cstdint>
#include <memory>

#include "api/CommandDispatcher.h"

namespace brix::api {

// Serves the BRIX API on one IPv4 TCP port on all interfaces. One
// background thread accepts one client at a time, serves it until it
// disconnects, and runs the handler for each request line.
class ApiServer {
public:
    explicit ApiServer(std::uint16_t port);
    ~ApiServer();
    ApiServer(const ApiServer&) = delete;
    ApiServer& operator=(const ApiServer&) = delete;

    // Binds, listens and starts the accept thread. False (with nothing held)
    // when already running, the handler is empty or any step fails.
    bool start(CommandHandler handler);
    // The bound port; the one the system chose when constructed with 0.
    std::uint16_t actualPort() const;
    // Stops accepting, waits for the thread, releases everything. A connected
    // client is dropped at its next receive timeout. Safe to call twice.
    void stop();

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace brix::api
