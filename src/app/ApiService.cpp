/*
 * Adapts the API server to a run's service: start gives the server a command handler over the
 * shared state and prints a failed start to standard error.
 */
#include "app/ApiService.h"

#include <iostream>

#include "api/CommandDispatcher.h"

namespace brix::app {

ApiService::ApiService(std::uint16_t port, api::ServerOptions options)
    : port_(port), server_(port, options) {}

bool ApiService::start(game::SharedGameState& shared) {
    if (!server_.start(api::makeCommandHandler(shared))) {
        std::cerr << "Failed to start BRIX API server on port " << port_ << ".\n";
        // The reason line is skipped when the server gave none.
        if (!server_.failureReason().empty()) {
            std::cerr << "Reason: " << server_.failureReason() << "\n";
        }
        return false;
    }
    return true;
}

std::uint16_t ApiService::actualPort() const {
    return server_.actualPort();
}

void ApiService::stop() {
    server_.stop();
}

}  // namespace brix::app
