#include "app/WindowedMode.h"

#include <iostream>

namespace brix::app {

int runWindowed(game::GameState&, std::mutex&, const CommandLineOptions&) {
    std::cerr << "The game window is not built yet; run with --headless.\n";
    return 1;
}

}  // namespace brix::app
