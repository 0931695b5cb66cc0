/*
 * Hands the player's displacement to moveWithCollision along with the game's world.
 */
#include "game/Collision.h"
#include "game/GameState.h"

namespace brix::game {

void GameState::movePlayer(const Vec3& displacement) {
    moveWithCollision(world_, player_, displacement);
}

}  // namespace brix::game
