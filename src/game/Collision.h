#pragma once

#include "game/Entity.h"
#include "world/GameArea.h"
#include "world/Types.h"
#include "world/World.h"

namespace brix::game {

// Collision treats every solid block as a full unit cube and the faces of the
// 256 x 128 x 256 game area as walls.
inline constexpr double kCollisionEpsilon = 1e-9;
inline constexpr double kWorldSizeX = world::kAreaSizeX;
inline constexpr double kWorldSizeY = world::kAreaSizeY;
inline constexpr double kWorldSizeZ = world::kAreaSizeZ;

// The largest part of a wanted move along one axis that the box can make
// without entering a solid cell or leaving the world. Cells the box already
// overlaps never block, so a body stuck in a block can move out.
double sweepX(const world::World& world, const BoundingBox& box, double wanted);
double sweepY(const world::World& world, const BoundingBox& box, double wanted);
double sweepZ(const world::World& world, const BoundingBox& box, double wanted);

// Moves the entity by the displacement, axis by axis in the order y, x, z,
// zeroing the velocity of blocked axes and keeping onGround from the vertical
// move. x and z end inside the world in every call, even without a move.
void moveWithCollision(const world::World& world, Entity& entity, const Vec3& displacement);

}  // namespace brix::game
