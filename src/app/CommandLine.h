#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "api/IpAddress.h"
#include "render/Look.h"

namespace brix::app {

struct CommandLineOptions {
    std::uint16_t port = 4711;
    bool headless = false;
    std::filesystem::path worldPath = "world.brixworld";
    std::optional<std::uint32_t> seed;
    std::optional<std::filesystem::path> assetsPath;
    // Window only: chunk columns drawn around the camera's, and the frame
    // rate cap (0: none; absent: the display's refresh rate). The view
    // distance and the look are absent when not given: the window then takes
    // what its settings file remembers, or its defaults.
    std::optional<std::int32_t> viewDistance;
    std::optional<std::int32_t> maxFps;
    // API connections served side by side (1 to 64).
    std::size_t clients = 1;
    // Absent: the server's default addresses.
    std::optional<api::IpAddress> bindAddress;
    std::optional<render::Look> look;
};

inline constexpr std::int32_t kMaxViewDistance = 8;
inline constexpr std::int32_t kMaxFpsLimit = 1000;

// Either the options to run with, or the exit code to end with at once
// (0 after the help text, 2 after a command-line error).
struct CommandLineResult {
    std::optional<CommandLineOptions> options;
    int exitCode = 0;
};

inline constexpr int kExitCommandLineError = 2;

void printUsage(std::ostream& out, const std::string& program);

// Parses the arguments after the program name; the first error ends the
// parse. Usage goes to out, error messages to err.
CommandLineResult parseCommandLine(const std::string& program, const std::vector<std::string>& args,
                                   std::ostream& out, std::ostream& err);

}  // namespace brix::app
