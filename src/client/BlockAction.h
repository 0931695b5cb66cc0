#pragma once

#include <optional>

#include "client/Sound.h"
#include "game/GameState.h"

namespace brix::client {

enum class MouseButton { Left, Right, Other };

// What a mouse button does in the game, run with the state lock held: the
// left button breaks the block under the crosshair and records a hit (also
// when the world is immutable), the right one places the selected hotbar
// block in the cell in front of it. Returns the block sound to start once the
// lock is released, if one could be prepared.
std::optional<PreparedSound> performBlockAction(game::GameState& state, SoundPlayer& sounds,
                                                MouseButton button, double yaw, double pitch);

}  // namespace brix::client
