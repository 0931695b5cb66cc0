#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/SettingsFile.h"
#include "render/Look.h"

namespace brix::client {

// What the command line tells the windowed client.
struct ClientConfig {
    // The world file that start-up, L, F5, F9, N and quitting use.
    std::filesystem::path worldPath = "world.brixworld";
    // The seed for N; a new one from the clock each time when absent.
    std::optional<std::uint32_t> seed;
    // The local asset directory given with --assets.
    std::optional<std::filesystem::path> assetsPath;
    // Chunk columns drawn around the camera's column.
    std::int32_t viewDistance = 1;
    // Frames per second at most; 0 draws as fast as it can. Absent: at the
    // display's refresh rate.
    std::optional<std::int32_t> maxFps;
    // The look the game starts in; F6 switches.
    render::Look look = render::Look::Classic;
    // Asked once per frame: true when the program has been told to stop
    // (an interrupt or terminate signal). The window then ends as if it
    // had been closed, saving the world.
    std::function<bool()> stopRequested;
    // Set when the owner of the run loaded the world file (or found none)
    // before scripts could reach the state: start() then leaves the state
    // as it is. startUpLines are what that load reported, for the message
    // log; worldFileWarnings what was said about saving to the file, shown
    // again when the game begins.
    bool worldLoaded = false;
    std::vector<std::string> startUpLines;
    std::vector<std::string> worldFileWarnings;
    // Where the window keeps its settings between runs (look, view distance,
    // window size); nothing is kept when absent. stored is what the file
    // held at start, settingsNotices what the player hears about it first.
    std::optional<std::filesystem::path> settingsPath;
    StoredSettings stored;
    std::vector<SettingsNotice> settingsNotices;
};

}  // namespace brix::client
