/*
 * Tests the view ray that picks a block. From a camera position, yaw and pitch, it returns the
 * first non-air block within reach and the cell the ray passed through just before it. When
 * nothing is found it reports a miss with both positions left at their defaults. Blocks outside
 * the game area are ignored. Extreme camera values must give a miss or a real block.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "client/BlockTargeting.h"
#include "game/GameState.h"

namespace {

using brix::BlockPos;
using brix::client::BlockTarget;
using brix::client::raycastBlock;
using brix::render::Camera;

constexpr double kPi = std::numbers::pi;

Camera cameraAt(double x, double y, double z, double yaw, double pitch) {
    return {x, y, z, yaw, pitch, 0};
}

TEST(BlockTargetingTest, LookingAlongAnAxisFindsTheBlockAndTheCellInFront) {
    struct Case {
        const char* name;
        double yaw;
        double pitch;
        BlockPos block;
        BlockPos adjacent;
    };
    // Camera in the middle of cell (10, 65, 10); each block is 3 cells away.
    const std::vector<Case> cases{
        {"+z", 0, 0, {10, 65, 13}, {10, 65, 12}},
        {"-z", kPi, 0, {10, 65, 7}, {10, 65, 8}},
        {"+x", kPi / 2, 0, {13, 65, 10}, {12, 65, 10}},
        {"-x", -kPi / 2, 0, {7, 65, 10}, {8, 65, 10}},
        {"up", 0, kPi / 2, {10, 68, 10}, {10, 67, 10}},
        {"down", 0, -kPi / 2, {10, 62, 10}, {10, 63, 10}},
    };
    for (const Case& c : cases) {
        brix::game::GameState state;
        state.setBlock(c.block.x, c.block.y, c.block.z, 1, 0);
        const BlockTarget target =
            raycastBlock(state, cameraAt(10.5, 65.5, 10.5, c.yaw, c.pitch), 6.0);
        EXPECT_TRUE(target.hit) << c.name;
        EXPECT_EQ(target.block, c.block) << c.name;
        EXPECT_EQ(target.adjacent, c.adjacent) << c.name;
    }
}

TEST(BlockTargetingTest, ReachEndsTheRay) {
    brix::game::GameState state;
    const Camera camera = cameraAt(10.5, 65.5, 10.5, 0, 0);
    // z 16 starts 5.5 blocks ahead (last sample at about 5.95); z 17 is 6.5 ahead.
    state.setBlock(10, 65, 17, 1, 0);
    const BlockTarget miss = raycastBlock(state, camera, 6.0);
    EXPECT_FALSE(miss.hit);
    // A miss leaves both positions default-constructed rather than holding the last cell visited.
    EXPECT_EQ(miss.block, (BlockPos{}));
    EXPECT_EQ(miss.adjacent, (BlockPos{}));

    state.setBlock(10, 65, 16, 1, 0);
    EXPECT_EQ(raycastBlock(state, camera, 6.0).block, (BlockPos{10, 65, 16}));
    // With reach 5 the block that starts 5.5 ahead is out of range.
    EXPECT_FALSE(raycastBlock(state, camera, 5.0).hit);
}

TEST(BlockTargetingTest, AnyBlockButAirStopsTheRay) {
    // Several non-air ids in front of a second block: each must stop the ray at the nearer cell.
    for (const std::int32_t id : {8, 37, 50, 20}) {
        brix::game::GameState state;
        state.setBlock(10, 65, 12, id, 0);
        state.setBlock(10, 65, 14, 1, 0);
        EXPECT_EQ(raycastBlock(state, cameraAt(10.5, 65.5, 10.5, 0, 0), 6.0).block,
                  (BlockPos{10, 65, 12}))
            << "id " << id;
    }
}

TEST(BlockTargetingTest, BlocksOutsideTheGameAreaAreIgnored) {
    brix::game::GameState state;
    // The World itself keeps blocks at any x; the ray only looks inside 0..255.
    state.world().setBlock({-2, 65, 10}, {1, 0});
    // Looking along -x from x 0.5, the block at x -2 exists only in the World and is skipped.
    EXPECT_FALSE(raycastBlock(state, cameraAt(0.5, 65.5, 10.5, -kPi / 2, 0), 6.0).hit);

    // From outside, the cell before the first block may lie outside the area.
    state.setBlock(0, 65, 10, 1, 0);
    const BlockTarget target = raycastBlock(state, cameraAt(-2.5, 65.5, 10.5, kPi / 2, 0), 6.0);
    EXPECT_TRUE(target.hit);
    EXPECT_EQ(target.block, (BlockPos{0, 65, 10}));
    // The adjacent cell is reported at x -1 even though it lies outside the area.
    EXPECT_EQ(target.adjacent, (BlockPos{-1, 65, 10}));
}

TEST(BlockTargetingTest, ExtremeCameraPositionsMissWithoutBreaking) {
    brix::game::GameState state;
    state.setBlock(0, 0, 0, 1, 0);
    state.setBlock(255, 127, 255, 1, 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Positions of NaN, infinity, huge magnitude and just past the int32 range must all miss.
    for (const double v : {nan, inf, -inf, 1e300, -1e300, 2147483647.5, -2147483648.5}) {
        EXPECT_FALSE(raycastBlock(state, cameraAt(v, v, v, 0.3, 0.3), 6.0).hit) << v;
        // Huge angles still make some unit direction; whatever it finds is a real block.
        const BlockTarget turned = raycastBlock(state, cameraAt(1.5, 1.5, 1.5, v, v), 6.0);
        if (std::isnan(v)) {
            EXPECT_FALSE(turned.hit);
        }
        if (turned.hit) {
            EXPECT_EQ(state.getBlock(turned.block.x, turned.block.y, turned.block.z), 1);
        }
    }
    // An infinite reach gives a miss even though the block at 0, 0, 0 lies straight below.
    EXPECT_FALSE(raycastBlock(state, cameraAt(0.5, 1.5, 0.5, 0, -kPi / 2), inf).hit);
}

}  // namespace
