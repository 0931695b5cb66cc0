#pragma once

#include <filesystem>

#include "game/GameState.h"

namespace brix::app {

inline constexpr int kExitWorldNotSaved = 4;

// The save at the end of a run, after the API has stopped. 0 when saved
// (a level.dat that dropped block changes is said once more); otherwise the
// failure is printed and the result is kExitWorldNotSaved.
int saveWorldAtExit(const game::GameState& state, const std::filesystem::path& worldPath);

}  // namespace brix::app
