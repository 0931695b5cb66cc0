/*
 * Lets a save write the world file only while the state holds a world.
 */
#include "game/WorldSaveRule.h"

namespace brix::game {

bool saveMayWrite(const GameState& state) {
    return state.holdsWorld();
}

}  // namespace brix::game
