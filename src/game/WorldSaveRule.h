#pragma once

#include "game/GameState.h"

namespace brix::game {

// Whether a save may write the world file now. Only a world the game holds
// (generated here, or loaded from a file) is written: a state that holds
// none, before any world or after a file that did not load, would replace
// the player's kept world with an empty one. Every save asks this.
bool saveMayWrite(const GameState& state);

}  // namespace brix::game
