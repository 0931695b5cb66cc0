/*
 * Turns the argument list into run options. Each flag is checked in order: numeric values go
 * through one strict 32-bit parser and then the flag's own range. The first bad or unknown
 * argument ends the parse with exit code 2, and help ends it with 0.
 */
#include "app/CommandLine.h"

#include <limits>

#include "api/ApiServer.h"
#include "storage/PathText.h"

namespace brix::app {
namespace {

// Non-empty, ASCII digits only (leading zeros allowed), within 32 bits.
std::optional<std::uint32_t> parseUnsigned32(const std::string& text) {
    // Empty text is refused, so a flag followed by an empty argument is an error, not zero.
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // value is 64-bit so one more digit cannot wrap before the check: with at most 4294967295
        // so far, times ten plus nine still fits. Since the check runs on each digit, "4294967296"
        // fails at its last digit, while "0007" gives 7.
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// No options, only the code: the caller ends at once with it.
CommandLineResult exitWith(int code) {
    return {std::nullopt, code};
}

}  // namespace

void printUsage(std::ostream& out, const std::string& program) {
    out << "Usage: " << program << " [options]\n"
        << "  --port <0-65535>      BRIX API port (default: 4711)\n"
        << "  --headless            Run API/world runtime without a window\n"
        << "  --world <path>        World save path (default: world.brixworld; .dat uses Kite "
           "level.dat metadata)\n"
        << "                        (a .dat world keeps no block changes: use .brixworld for "
           "those)\n"
        << "  --seed <0-4294967295> Seed used when creating a new world\n"
        << "  --assets <path>       Local Brixland Kite asset directory (never downloaded)\n"
        << "  --view-distance <0-8> Chunk columns drawn around the player (default: 1)\n"
        << "  --max-fps <0-1000>    Frame rate cap, 0 for none (default: the display's rate)\n"
        << "  --clients <1-64>      Scripts served side by side (default: 1)\n"
        << "  --bind <address>      IPv4 or IPv6 address the API listens on (default: 0.0.0.0 "
           "and ::1; :: for every interface)\n"
        << "  --look <classic|clear> How the window draws the world (default: classic; F6 "
           "switches)\n"
        << "  --help, -h            Show this help\n";
}

CommandLineResult parseCommandLine(const std::string& program, const std::vector<std::string>& args,
                                   std::ostream& out, std::ostream& err) {
    CommandLineOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Whether a value follows; a flag last in the list sees no value and reports it as invalid
        // or missing rather than reading past the end.
        const bool hasValue = i + 1 < args.size();
        if (arg == "-h" || arg == "--help") {
            printUsage(out, program);
            return exitWith(0);
        }
        if (arg == "--port") {
            // The port goes through the 32-bit parser and then the 16-bit bound, so 65536 is
            // refused here with the usage text; only --port, help and unknown arguments print
            // usage.
            const auto value = hasValue ? parseUnsigned32(args[i + 1]) : std::nullopt;
            if (!value || *value > std::numeric_limits<std::uint16_t>::max()) {
                err << "Invalid --port value. Expected an integer from 0 to 65535.\n";
                printUsage(out, program);
                return exitWith(kExitCommandLineError);
            }
            options.port = static_cast<std::uint16_t>(*value);
            // Steps over the consumed value; --world and --assets do this with args[++i] instead.
            ++i;
        } else if (arg == "--seed") {
            const auto value = hasValue ? parseUnsigned32(args[i + 1]) : std::nullopt;
            if (!value) {
                err << "Invalid --seed value. Expected an unsigned 32-bit integer.\n";
                return exitWith(kExitCommandLineError);
            }
            options.seed = *value;
            ++i;
        } else if (arg == "--world") {
            if (!hasValue) {
                err << "Missing --world path.\n";
                return exitWith(kExitCommandLineError);
            }
            // Any text is taken as a path, even one starting with dashes such as "--port".
            options.worldPath = storage::pathFromText(args[++i]);
        } else if (arg == "--assets") {
            if (!hasValue) {
                err << "Missing --assets path.\n";
                return exitWith(kExitCommandLineError);
            }
            options.assetsPath = storage::pathFromText(args[++i]);
        } else if (arg == "--view-distance") {
            const auto value = hasValue ? parseUnsigned32(args[i + 1]) : std::nullopt;
            // 0 is allowed; the upper bound is kMaxViewDistance, 8, matching the help text.
            if (!value || *value > static_cast<std::uint32_t>(kMaxViewDistance)) {
                err << "Invalid --view-distance value. Expected an integer from 0 to 8.\n";
                return exitWith(kExitCommandLineError);
            }
            options.viewDistance = static_cast<std::int32_t>(*value);
            ++i;
        } else if (arg == "--max-fps") {
            const auto value = hasValue ? parseUnsigned32(args[i + 1]) : std::nullopt;
            if (!value || *value > static_cast<std::uint32_t>(kMaxFpsLimit)) {
                err << "Invalid --max-fps value. Expected an integer from 0 to 1000.\n";
                return exitWith(kExitCommandLineError);
            }
            options.maxFps = static_cast<std::int32_t>(*value);
            ++i;
        } else if (arg == "--clients") {
            const auto value = hasValue ? parseUnsigned32(args[i + 1]) : std::nullopt;
            // Zero clients is refused: the range is 1 to api::kMaxClientsLimit.
            if (!value || *value < 1 || *value > api::kMaxClientsLimit) {
                err << "Invalid --clients value. Expected an integer from 1 to 64.\n";
                return exitWith(kExitCommandLineError);
            }
            options.clients = *value;
            ++i;
        } else if (arg == "--bind") {
            // Address syntax is left to api::parseIpAddress; a missing value reads as invalid.
            const auto value = hasValue ? api::parseIpAddress(args[i + 1]) : std::nullopt;
            if (!value) {
                err << "Invalid --bind value. Expected an IP address such as 127.0.0.1 or ::1.\n";
                return exitWith(kExitCommandLineError);
            }
            options.bindAddress = *value;
            ++i;
        } else if (arg == "--look") {
            const auto look = hasValue ? render::parseLook(args[i + 1]) : std::nullopt;
            if (!look) {
                err << "Invalid --look value. Expected classic or clear.\n";
                return exitWith(kExitCommandLineError);
            }
            options.look = *look;
            ++i;
        } else if (arg == "--headless") {
            // A flag without a value; repeating it or any other flag is allowed, and the last
            // value given wins.
            options.headless = true;
        } else {
            err << "Unknown argument: " << arg << "\n";
            printUsage(out, program);
            return exitWith(kExitCommandLineError);
        }
    }
    // Options not given keep the defaults of CommandLineOptions, such as port 4711.
    return {options, 0};
}

}  // namespace brix::app
