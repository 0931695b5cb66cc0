#include "app/HeadlessMode.h"

#include <chrono>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <thread>

#include "app/StopSignals.h"
#include "game/WorldSaveRule.h"
#include "storage/LevelStorage.h"
#include "storage/PathText.h"
#include "storage/SaveWarnings.h"

namespace brix::app {
namespace {

constexpr std::chrono::milliseconds kSignalPollInterval{50};

// Sleeps until the monotonic clock has passed the given span.
void sleepOnMonotonicClock(std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until) std::this_thread::sleep_until(until);
}

}  // namespace

std::optional<int> prepareHeadlessWorld(game::GameState& state, const CommandLineOptions& options) {
    const std::filesystem::path& path = options.worldPath;
    // Any kind of entry counts (file, directory, other). A test that fails
    // for another reason than absence (a loop of links, a name too long,
    // denied access) must not pass for "no world yet": a new world saved
    // over it at shutdown could destroy the user's file.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        if (options.seed) state.newWorld(*options.seed);
    } else if (error) {
        std::cerr << "Could not check world path: " << storage::pathText(path) << " ("
                  << error.message() << ")\n";
        return kExitWorldNotLoaded;
    } else if (const storage::StorageResult loaded = storage::loadLevel(state, path); !loaded) {
        std::cerr << "Could not load world: " << storage::pathText(path) << "\n"
                  << "Reason: " << loaded.reason() << "\n";
        return kExitWorldNotLoaded;
    }
    // Only a world the run holds is saved at the end; the user hears now,
    // not after a session of work, when that save would lose something.
    if (game::saveMayWrite(state)) storage::announceSaveWarnings(path);
    return std::nullopt;
}

int runHeadless() {
    while (!stopRequested()) sleepOnMonotonicClock(kSignalPollInterval);
    return 0;
}

}  // namespace brix::app
