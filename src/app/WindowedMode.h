#pragma once

#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "game/SharedGameState.h"

namespace brix::app {

// What the window's start found about the world file, before the API
// served anything: the lines its load reported (also on standard error) and
// what a save there would not keep (said on standard error already).
struct WindowedWorld {
    std::vector<std::string> loadReport;
    std::vector<std::string> saveWarnings;
};

// Loads the world file when there is one, as the headless start does, so
// that no write a script sees confirmed lands in a world the load would
// replace. Called before the API starts.
WindowedWorld prepareWindowedWorld(game::GameState& state, const CommandLineOptions& options);

// Runs the game window on the calling thread beside the running API server
// and returns the exit code of the run (0 when the window was closed); the
// world is saved after the API has stopped.
int runWindowed(game::SharedGameState& shared, const CommandLineOptions& options,
                WindowedWorld prepared);

// False in a build without the game window (BRIX_BUILD_CLIENT off), whose
// brixland runs only headless.
bool hasWindow();
inline constexpr const char* kNoWindowMessage =
    "This brixland was built without the game window; run it with --headless.\n";

}  // namespace brix::app
