#include "app/WindowedMode.h"

#include "app/StopSignals.h"
#include "client/Client.h"

namespace brix::app {

int runWindowed(game::SharedGameState& shared, const CommandLineOptions& options) {
    client::ClientConfig config;
    config.worldPath = options.worldPath;
    config.seed = options.seed;
    config.assetsPath = options.assetsPath;
    config.viewDistance = options.viewDistance;
    config.maxFps = options.maxFps;
    config.look = options.look;
    config.stopRequested = stopRequested;
    client::Client client(shared, std::move(config));
    return client.run();
}

bool hasWindow() {
    return true;
}

}  // namespace brix::app
