#include "game/Collision.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "game/CellCoord.h"
#include "world/BlockProperties.h"

namespace brix::game {

namespace {

constexpr double kEps = kCollisionEpsilon;
constexpr std::array<double, 3> kWorldSize{kWorldSizeX, kWorldSizeY, kWorldSizeZ};

// Axes index the per-axis arrays.
constexpr std::size_t kX = 0, kY = 1, kZ = 2;

struct CellRange {
    std::int32_t first;
    std::int32_t last;
};

// Cells from floor(low) to floor(high), cut to the cell indices of the axis.
CellRange cellRange(double low, double high, std::size_t axis) {
    const auto highest = static_cast<std::int32_t>(kWorldSize[axis]) - 1;
    return {std::clamp(floorToCellNanLowest(low), 0, highest),
            std::clamp(floorToCellNanLowest(high), 0, highest)};
}

// The cell overlaps the box with more than the tolerance on this axis.
bool overlapsStrictly(std::int32_t cell, double boxMin, double boxMax) {
    return cell + kEps < boxMax && cell + 1 - kEps > boxMin;
}

double sweep(const world::World& world, const BoundingBox& box, double wanted, std::size_t axis) {
    // A move that is not a number is no move.
    if (wanted == 0.0 || std::isnan(wanted)) return 0.0;

    const std::array<double, 3> lows{box.minX, box.minY, box.minZ};
    const std::array<double, 3> highs{box.maxX, box.maxY, box.maxZ};

    double w = wanted;
    // The box may not leave the world along the moving axis. Written as two
    // comparisons so that a box larger than the world still has a defined
    // result.
    if (w < -lows[axis]) w = -lows[axis];
    if (w > kWorldSize[axis] - highs[axis]) w = kWorldSize[axis] - highs[axis];

    std::array<CellRange, 3> ranges{};
    for (std::size_t a = 0; a < 3; ++a) {
        if (a == axis) {
            ranges[a] = cellRange(std::min(lows[a], lows[a] + w) + kEps,
                                  std::max(highs[a], highs[a] + w) - kEps, a);
        } else {
            ranges[a] = cellRange(lows[a] + kEps, highs[a] - kEps, a);
        }
    }

    std::array<std::int32_t, 3> cell{};
    for (cell[kX] = ranges[kX].first; cell[kX] <= ranges[kX].last; ++cell[kX]) {
        for (cell[kY] = ranges[kY].first; cell[kY] <= ranges[kY].last; ++cell[kY]) {
            for (cell[kZ] = ranges[kZ].first; cell[kZ] <= ranges[kZ].last; ++cell[kZ]) {
                const Block block = world.getBlock({cell[kX], cell[kY], cell[kZ]});
                if (!world::blockProperties(block.id).solid) continue;
                bool crossesBox = true;
                for (std::size_t a = 0; a < 3; ++a) {
                    if (a != axis && !overlapsStrictly(cell[a], lows[a], highs[a])) {
                        crossesBox = false;
                    }
                }
                if (!crossesBox) continue;
                const double cellLow = cell[axis];
                if (w > 0 && cellLow + kEps >= highs[axis]) {
                    w = std::min(w, cellLow - highs[axis]);
                } else if (w < 0 && cellLow + 1 - kEps <= lows[axis]) {
                    w = std::max(w, cellLow + 1 - lows[axis]);
                }
            }
        }
    }
    return w;
}

// Keeps a horizontal coordinate inside the world. A coordinate that is not a
// number goes to the low edge, so a script cannot lose the player for good.
double clampHorizontal(double v, double low, double high) {
    if (std::isnan(v) || v < low) return low;
    if (v > high) return high;
    return v;
}

bool blocked(double allowed, double wanted) {
    return std::abs(allowed - wanted) > kEps;
}

}  // namespace

double sweepX(const world::World& world, const BoundingBox& box, double wanted) {
    return sweep(world, box, wanted, kX);
}

double sweepY(const world::World& world, const BoundingBox& box, double wanted) {
    return sweep(world, box, wanted, kY);
}

double sweepZ(const world::World& world, const BoundingBox& box, double wanted) {
    return sweep(world, box, wanted, kZ);
}

void moveWithCollision(const world::World& world, Entity& entity, const Vec3& displacement) {
    Vec3 p = entity.position();
    Vec3 v = entity.velocity();
    const double half = entity.width() / 2;

    const double allowedY = sweepY(world, entity.boundingBox(), displacement.y);
    p.y += allowedY;
    entity.setPosition(p);
    const bool blockedY = blocked(allowedY, displacement.y);
    if (blockedY) v.y = 0;
    if (displacement.y < 0) {
        entity.setOnGround(blockedY);
    } else if (displacement.y > 0) {
        entity.setOnGround(false);
    }

    const double allowedX = sweepX(world, entity.boundingBox(), displacement.x);
    p.x = clampHorizontal(p.x + allowedX, half, kWorldSizeX - half);
    entity.setPosition(p);
    if (blocked(allowedX, displacement.x)) v.x = 0;

    const double allowedZ = sweepZ(world, entity.boundingBox(), displacement.z);
    p.z = clampHorizontal(p.z + allowedZ, half, kWorldSizeZ - half);
    entity.setPosition(p);
    if (blocked(allowedZ, displacement.z)) v.z = 0;

    entity.setVelocity(v);
}

}  // namespace brix::game
