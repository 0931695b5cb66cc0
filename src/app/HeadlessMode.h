#pragma once

#include <optional>

#include "app/CommandLine.h"
#include "game/GameState.h"

namespace brix::app {

inline constexpr int kExitWorldNotLoaded = 3;

// Before the server starts: loads the world file when it exists, otherwise
// generates a world when a seed was given, and warns at once when the world
// that will be saved at the end cannot be saved whole. An exit code when the
// world cannot be prepared.
std::optional<int> prepareHeadlessWorld(game::GameState& state, const CommandLineOptions& options);

// Waits for SIGINT, SIGTERM or SIGHUP. The exit code of the run so far (0); the
// world is saved after the API has stopped.
int runHeadless();

}  // namespace brix::app
