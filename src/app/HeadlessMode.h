#pragma once

#include <mutex>
#include <optional>

#include "app/CommandLine.h"
#include "game/GameState.h"

namespace brix::app {

inline constexpr int kExitWorldNotLoaded = 3;
inline constexpr int kExitWorldNotSaved = 4;

// Before the server starts: loads the world file when it exists, otherwise
// generates a world when a seed was given. An exit code when that fails.
std::optional<int> prepareHeadlessWorld(game::GameState& state, const CommandLineOptions& options);

// Waits for SIGINT or SIGTERM, then saves a generated world. The exit code.
int runHeadless(game::GameState& state, std::mutex& stateMutex, const CommandLineOptions& options);

}  // namespace brix::app
