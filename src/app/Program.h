#pragma once

#include "app/CommandLine.h"

namespace brix::app {

// Builds the game state, starts the API server and runs the chosen mode;
// saves the world after the server has stopped. The process exit code.
int runProgram(const CommandLineOptions& options);

}  // namespace brix::app
