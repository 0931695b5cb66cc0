#pragma once

#include "world/World.h"

namespace brix::world {

// Computes sky light (a vertical pass down each column) and block light
// (a breadth-first flood from emitting blocks) for every existing chunk.
class LightEngine {
public:
    void rebuild(World& world) const;
};

}  // namespace brix::world
