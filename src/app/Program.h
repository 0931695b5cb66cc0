#pragma once

#include "app/CommandLine.h"

namespace brix::app {

inline constexpr int kExitServerNotStarted = 1;

// Builds the game state, starts the API server and runs the chosen mode.
// The process exit code.
int runProgram(const CommandLineOptions& options);

}  // namespace brix::app
