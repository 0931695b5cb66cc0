#pragma once

#include "app/CommandLine.h"
#include "game/SharedGameState.h"

namespace brix::app {

// Runs the game window on the calling thread beside the running API server
// and returns the exit code of the run (0 when the window was closed); the
// world is saved after the API has stopped.
int runWindowed(game::SharedGameState& shared, const CommandLineOptions& options);

// False in a build without the game window (BRIX_BUILD_CLIENT off), whose
// brixland runs only headless.
bool hasWindow();
inline constexpr const char* kNoWindowMessage =
    "This brixland was built without the game window; run it with --headless.\n";

}  // namespace brix::app
