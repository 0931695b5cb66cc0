#pragma once

#include <filesystem>

#include "game/GameState.h"

namespace brix::app {

inline constexpr int kExitWorldNotSaved = 4;

// Prints on standard error what the user should know at start-up about
// saving to the world file: a level.dat keeps no block changes, and a file
// that cannot be written is named with the reason. Nothing when all is well.
void warnAboutWorldFile(const std::filesystem::path& worldPath);

// The save at the end of a run, after the API has stopped. 0 when saved;
// otherwise the failure is printed and the result is kExitWorldNotSaved.
int saveWorldAtExit(const game::GameState& state, const std::filesystem::path& worldPath);

}  // namespace brix::app
