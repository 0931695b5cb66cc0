#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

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
};

}  // namespace brix::client
