#pragma once

#include <mutex>

#include "app/CommandLine.h"
#include "game/GameState.h"

namespace brix::app {

// Runs the game window on the calling thread beside the running API server
// and returns the process exit code. The state is shared with the server:
// every access holds stateMutex.
int runWindowed(game::GameState& state, std::mutex& stateMutex, const CommandLineOptions& options);

// False in a build without the game window (BRIX_BUILD_CLIENT off), whose
// brixland runs only headless.
bool hasWindow();
inline constexpr const char* kNoWindowMessage =
    "This brixland was built without the game window; run it with --headless.\n";

}  // namespace brix::app
