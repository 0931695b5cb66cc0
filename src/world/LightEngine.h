#pragma once

#include "world/World.h"

namespace brix::world {

// Computes sky light (a vertical pass down each column) and block light
// (a breadth-first flood from emitting blocks) for every existing chunk.
class LightEngine {
public:
    // Recomputes both levels of every chunk from scratch.
    void rebuild(World& world) const;

    // Brings the light up to date after blocks inside the box (inclusive
    // corners, world coordinates) were written. Requires that the light was
    // complete before those writes and that no chunk was created or removed
    // since; the result is then exactly what rebuild gives, but only the
    // neighbourhood the writes can reach is recomputed.
    void update(World& world, BlockPos boxMin, BlockPos boxMax) const;
};

}  // namespace brix::world
