/*
 * Finds the block under the crosshair by stepping along the view ray at fixed spacing, keeping the
 * previously sampled cell as the place a new block would go.
 */
#include "client/BlockTargeting.h"

#include <cmath>

#include "client/ViewDirection.h"
#include "game/CellCoord.h"
#include "world/GameArea.h"

namespace brix::client {

namespace {

BlockPos cellAt(double x, double y, double z) {
    return {game::floorToCellNanLowest(x), game::floorToCellNanLowest(y),
            game::floorToCellNanLowest(z)};
}

}  // namespace

BlockTarget raycastBlock(const game::GameApi& api, const render::Camera& camera, double reach) {
    // An endless reach would make an endless ray; callers pass a small constant.
    if (!std::isfinite(reach)) return {};
    const Vec3 dir = viewDirection(camera.yaw, camera.pitch);
    // Starts from the camera's own cell, so a hit at the first sample reports the camera's cell as
    // adjacent.
    BlockPos previous = cellAt(camera.x, camera.y, camera.z);
    for (double t = kRayFirstSample; t <= reach; t += kRaySpacing) {
        const BlockPos cell =
            cellAt(camera.x + dir.x * t, camera.y + dir.y * t, camera.z + dir.z * t);
        // Cells outside the game area are passed through without asking the world.
        if (world::insideArea(cell) && api.getBlock(cell.x, cell.y, cell.z) != 0) {
            return {true, cell, previous};
        }
        previous = cell;
    }
    return {};
}

}  // namespace brix::client
