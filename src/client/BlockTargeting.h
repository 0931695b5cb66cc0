#pragma once

#include "game/GameApi.h"
#include "render/Framebuffer.h"
#include "world/Types.h"

namespace brix::client {

inline constexpr double kReach = 6.0;
inline constexpr double kRayFirstSample = 0.15;
inline constexpr double kRaySpacing = 0.1;

// The block under the crosshair. Both positions are (0, 0, 0) on a miss.
struct BlockTarget {
    bool hit = false;
    BlockPos block{};     // the cell that stopped the ray
    BlockPos adjacent{};  // the cell sampled just before it: where a placed block goes
};

// Samples the view ray every 0.1 blocks from the camera up to reach; the
// first cell inside the game area holding any block but air stops it.
BlockTarget raycastBlock(const game::GameApi& api, const render::Camera& camera, double reach);

}  // namespace brix::client
