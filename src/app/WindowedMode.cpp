#include "app/WindowedMode.h"

#include "app/StopSignals.h"
#include "client/SettingsFile.h"
#include "client/sdl/DesktopClient.h"

namespace brix::app {

namespace {

constexpr std::int32_t kDefaultViewDistance = 1;

// What the window remembers from earlier runs; an option given on the
// command line wins over it.
void applySettings(const CommandLineOptions& options, client::ClientConfig& config) {
    config.settingsPath = client::settingsFilePath();
    client::LoadedSettings loaded = client::loadSettings(config.settingsPath);
    config.stored = loaded.settings;
    config.settingsNotices = std::move(loaded.notices);
    config.viewDistance =
        options.viewDistance.value_or(config.stored.viewDistance.value_or(kDefaultViewDistance));
    config.look = options.look.value_or(config.stored.look.value_or(render::Look::Classic));
}

}  // namespace

int runWindowed(game::SharedGameState& shared, const CommandLineOptions& options) {
    client::ClientConfig config;
    config.worldPath = options.worldPath;
    config.seed = options.seed;
    config.assetsPath = options.assetsPath;
    config.maxFps = options.maxFps;
    config.stopRequested = stopRequested;
    applySettings(options, config);
    return client::sdl::runDesktopClient(shared, std::move(config));
}

bool hasWindow() {
    return true;
}

}  // namespace brix::app
