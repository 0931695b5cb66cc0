#pragma once

#include <cstdint>

#include "api/ApiServer.h"
#include "app/ServingOrder.h"
#include "game/SharedGameState.h"

namespace brix::app {

inline constexpr int kExitServerNotStarted = 1;

// The BRIX API server as the service of a run over the shared state. A start
// that fails prints the failure with its reason.
class ApiService : public StateService {
public:
    ApiService(std::uint16_t port, api::ServerOptions options);

    bool start(game::SharedGameState& shared) override;
    // The port listened on; the one the system chose when 0 was asked for.
    std::uint16_t actualPort() const;
    // Returns once the server has closed every connection and its thread
    // has ended: no request is read or run after it.
    void stop() override;

private:
    std::uint16_t port_;
    api::ApiServer server_;
};

}  // namespace brix::app
