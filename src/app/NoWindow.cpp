#include <iostream>

#include "app/CommandLine.h"
#include "app/WindowedMode.h"

// The windowed mode of a build without the game window (BRIX_BUILD_CLIENT
// off).
namespace brix::app {

bool hasWindow() {
    return false;
}

WindowedWorld prepareWindowedWorld(game::GameState&, const CommandLineOptions&) {
    return {};
}

int runWindowed(game::SharedGameState&, const CommandLineOptions&, WindowedWorld) {
    std::cerr << kNoWindowMessage;
    return kExitCommandLineError;
}

}  // namespace brix::app
