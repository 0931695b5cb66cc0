#include "app/WindowedMode.h"

#include "app/StopSignals.h"
#include "client/MessageLog.h"
#include "client/SettingsFile.h"
#include "client/WorldFile.h"
#include "client/sdl/DesktopClient.h"
#include "storage/SaveWarnings.h"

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

WindowedWorld prepareWindowedWorld(game::GameState& state, const CommandLineOptions& options) {
    client::MessageLog log;
    client::loadWorldFileAtStartUp(state, options.worldPath, log, 0.0);
    WindowedWorld prepared;
    for (const client::MessageLogEntry& entry : log.entries())
        prepared.loadReport.push_back(entry.text);
    // The window may save at any time (N saves at once), so a world file
    // that would not keep the world is told about now, not at the end.
    prepared.saveWarnings = storage::announceSaveWarnings(options.worldPath);
    return prepared;
}

int runWindowed(game::SharedGameState& shared, const CommandLineOptions& options,
                WindowedWorld prepared) {
    client::ClientConfig config;
    config.worldLoaded = true;
    config.startUpLines = std::move(prepared.loadReport);
    config.worldFileWarnings = std::move(prepared.saveWarnings);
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
