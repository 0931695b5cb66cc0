/*
 * Checks floorToCellNanLowest, which turns any double into a cell index, and moveWithCollision
 * with its per-axis sweeps, which move a player's box through a world of blocks. Each move is
 * checked for where the box stops (flush against the face of a solid block or at the edge of the
 * 256 by 128 by 256 area), which velocity components are zeroed, and when onGround changes. The
 * fixture holds one world and one player that playerAt reuses, so each case resets position and
 * velocity, and cases that need a fresh world call world.clear() first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "game/CellCoord.h"
#include "game/Collision.h"
#include "game/GameState.h"
#include "world/World.h"

namespace {

using brix::Block;
using brix::BlockPos;
using brix::Vec3;
using brix::game::floorToCellNanLowest;
using brix::game::moveWithCollision;
using brix::game::Player;

// Absolute tolerance for positions that come from adding decimal fractions, such as 10.5 + 1.2.
constexpr double kTolerance = 1e-9;
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
// NaN and the infinities are used as positions and moves that the code must survive.
constexpr double kInf = std::numeric_limits<double>::infinity();

class CollisionTest : public ::testing::Test {
protected:
    // Writes a block with data 0; id 1 by default, which the tests treat as solid.
    void put(BlockPos pos, std::int32_t id = 1) { world.setBlock(pos, Block{id, 0}); }

    // Resets the player's position and sets velocity to (1, 1, 1), so a test can see which
    // components a collision set to 0.
    Player& playerAt(Vec3 position) {
        player.setPosition(position);
        player.setVelocity({1, 1, 1});
        return player;
    }

    brix::world::World world;
    // Player with id 0, whose box is 0.6 wide and 1.8 tall.
    Player player{0};
};

// The result is the floor, saturated to the int32 range, and NaN gives INT_MIN; for example,
// -1e-300 floors to -1, and -2147483647.5 floors to exactly INT_MIN.
TEST(CellCoordTest, FloorsAndSaturatesEveryDouble) {
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    struct Case {
        double value;
        std::int32_t cell;
    };
    const std::vector<Case> cases{
        {0.5, 0},
        {-0.5, -1},
        {255.999, 255},
        {-1e-300, -1},
        {2147483646.5, 2147483646},
        {2147483647.0, kMax},
        {1e300, kMax},
        {kInf, kMax},
        {-2147483648.0, kMin},
        {-2147483647.5, kMin},
        {-1e300, kMin},
        {-kInf, kMin},
        {kNan, kMin},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(floorToCellNanLowest(c.value), c.cell) << c.value;
    }
}

// Player box at (10.5, 64, 10.5): x and z 10.2..10.8, y 64..65.8.
TEST_F(CollisionTest, WallStopsTheBoxExactlyAtItsFace) {
    struct Case {
        const char* name;
        BlockPos wall;
        Vec3 move;
        Vec3 expected;
    };
    // Each wall block sits past the box in one direction; for +x, the box's max x of 10.8 stops at
    // the block face at 12, leaving the feet at 12 - 0.3 = 11.7, and for -y, the block at y 61 has
    // its top at 62, where the feet stop.
    const std::vector<Case> cases{
        {"+x", {12, 64, 10}, {3, 0, 0}, {11.7, 64, 10.5}},
        {"-x", {8, 65, 10}, {-3, 0, 0}, {9.3, 64, 10.5}},
        {"+z", {10, 64, 13}, {0, 0, 3}, {10.5, 64, 12.7}},
        {"-z", {10, 64, 7}, {0, 0, -3}, {10.5, 64, 8.3}},
        {"+y", {10, 67, 10}, {0, 3, 0}, {10.5, 65.2, 10.5}},
        {"-y", {10, 61, 10}, {0, -3, 0}, {10.5, 62, 10.5}},
    };
    for (const Case& c : cases) {
        // Each case needs only its own wall, so the previous one is removed.
        world.clear();
        put(c.wall);
        moveWithCollision(world, playerAt({10.5, 64, 10.5}), c.move);
        const Vec3 p = player.position();
        EXPECT_NEAR(p.x, c.expected.x, kTolerance) << c.name;
        EXPECT_NEAR(p.y, c.expected.y, kTolerance) << c.name;
        EXPECT_NEAR(p.z, c.expected.z, kTolerance) << c.name;
        // Only the blocked axis loses its velocity.
        const Vec3 v = player.velocity();
        EXPECT_EQ(v.x, c.move.x != 0 ? 0.0 : 1.0) << c.name;
        EXPECT_EQ(v.y, c.move.y != 0 ? 0.0 : 1.0) << c.name;
        EXPECT_EQ(v.z, c.move.z != 0 ? 0.0 : 1.0) << c.name;
    }
}

TEST_F(CollisionTest, SlidesAlongAWallOnTheFreeAxes) {
    // A wall filling x 12 over y 63..66 and z 5..15.
    for (int y = 63; y <= 66; ++y) {
        for (int z = 5; z <= 15; ++z) put({12, y, z});
    }
    // The box's max x goes from 11.8 to 12.0 and stops there, leaving x at 11.7, while y and z
    // take their full 0.3 and 0.45.
    moveWithCollision(world, playerAt({11.5, 64, 10.5}), {0.4, 0.3, 0.45});
    EXPECT_NEAR(player.position().x, 11.7, kTolerance);
    EXPECT_NEAR(player.position().y, 64.3, kTolerance);
    EXPECT_NEAR(player.position().z, 10.95, kTolerance);
    EXPECT_EQ(player.velocity().x, 0.0);
    EXPECT_EQ(player.velocity().y, 1.0);
    EXPECT_EQ(player.velocity().z, 1.0);
}

TEST_F(CollisionTest, BlocksTouchingOnlyAnEdgeOrTheFloorDoNotBlock) {
    put({11, 64, 11});  // diagonal neighbour, shares no face with the box's path
    for (int x = 8; x <= 14; ++x) put({x, 63, 10});  // floor under the box
    // The box spans z 9.9..10.5, so after 0.45 in x it overlaps the diagonal block's x range
    // 11..12 but never its z range 11..12; the floor's top at y 64 meets the box's bottom exactly,
    // which counts as touching, not overlapping.
    moveWithCollision(world, playerAt({10.5, 64, 10.2}), {0.45, 0, -0.1});
    EXPECT_NEAR(player.position().x, 10.95, kTolerance);
    EXPECT_NEAR(player.position().z, 10.1, kTolerance);
    // No axis was blocked, so all three velocity components keep their 1.
    EXPECT_EQ(player.velocity(), (Vec3{1, 1, 1}));
}

TEST_F(CollisionTest, LandingSetsOnGroundAndOnlyVerticalMovesChangeIt) {
    // The landing block at (10, 63, 10) has its top at y 64.
    put({10, 63, 10});
    playerAt({10.5, 64.3, 10.5});

    // The box falls 0.3 of the wanted 0.45 and stops at y 64, which sets onGround and zeroes the
    // vertical velocity.
    moveWithCollision(world, player, {0, -0.45, 0});
    EXPECT_NEAR(player.position().y, 64.0, kTolerance);
    EXPECT_TRUE(player.onGround());
    EXPECT_EQ(player.velocity().y, 0.0);

    moveWithCollision(world, player, {0.1, 0, 0});  // no vertical move
    EXPECT_TRUE(player.onGround());

    moveWithCollision(world, player, {0, -0.2, 0});  // pressing into the ground
    EXPECT_EQ(player.position().y, 64.0);
    EXPECT_TRUE(player.onGround());

    moveWithCollision(world, player, {0, 0.2, 0});
    EXPECT_NEAR(player.position().y, 64.2, kTolerance);
    EXPECT_FALSE(player.onGround());

    // The ground flag is forced on here; a downward move that meets nothing must clear it again.
    player.setOnGround(true);
    moveWithCollision(world, player, {0, -0.1, 0});  // a free downward move
    EXPECT_NEAR(player.position().y, 64.1, kTolerance);
    EXPECT_FALSE(player.onGround());
}

TEST_F(CollisionTest, OnlySolidIdsBlock) {
    // Ids the collision lets through and ids it stops at; each is tried as a two-block column in
    // the box's path.
    const std::vector<std::int32_t> passable{0, 6, 8, 9, 10, 11, 37, 38, 39, 40, 50, 51};
    const std::vector<std::int32_t> solid{1, 2, 18, 20, 89, 255};
    for (const bool isSolid : {false, true}) {
        for (const std::int32_t id : isSolid ? solid : passable) {
            world.clear();
            put({12, 64, 10}, id);
            put({12, 65, 10}, id);
            moveWithCollision(world, playerAt({10.5, 64, 10.5}), {2, 0, 0});
            // A passable column lets the full move of 2 through, taking x from 10.5 to 12.5; a
            // solid one stops it at 11.7.
            EXPECT_NEAR(player.position().x, isSolid ? 11.7 : 12.5, kTolerance) << "id " << id;
        }
    }
}

TEST_F(CollisionTest, BodyInsideABlockMovesOutInEveryDirection) {
    const std::vector<Vec3> moves{{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                  {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    // Two blocks fill the whole box, whose bottom at 64 and top at 65.8 fall in cells y 64 and 65.
    put({10, 64, 10});
    put({10, 65, 10});
    for (const Vec3& move : moves) {
        // A box that already overlaps solid blocks moves its full unit in every direction, so an
        // overlap that exists before the move does not stop it.
        moveWithCollision(world, playerAt({10.5, 64, 10.5}), move);
        EXPECT_NEAR(player.position().x, 10.5 + move.x, kTolerance);
        EXPECT_NEAR(player.position().y, 64 + move.y, kTolerance);
        EXPECT_NEAR(player.position().z, 10.5 + move.z, kTolerance);
    }
}

TEST_F(CollisionTest, TheBoxCannotLeaveTheWorld) {
    struct Case {
        Vec3 start;
        Vec3 move;
        Vec3 expected;
    };
    // In the first case, x and z stop with the box's min at 0 (feet at 0.3) and y at 0; in the
    // second, max x 255.8 stops at 256 and the top 127.8 at 128, putting the feet at 126.2; in the
    // third, a box already at the low corner stays where it is.
    const std::vector<Case> cases{
        {{0.5, 1, 0.5}, {-5, -5, -5}, {0.3, 0, 0.3}},
        {{255.5, 126, 255.5}, {5, 5, 5}, {255.7, 126.2, 255.7}},
        {{0.3, 0, 0.3}, {-0.45, -0.45, -0.45}, {0.3, 0, 0.3}},
    };
    for (const Case& c : cases) {
        moveWithCollision(world, playerAt(c.start), c.move);
        EXPECT_NEAR(player.position().x, c.expected.x, kTolerance);
        EXPECT_NEAR(player.position().y, c.expected.y, kTolerance);
        EXPECT_NEAR(player.position().z, c.expected.z, kTolerance);
        const auto box = player.boundingBox();
        EXPECT_GE(box.minY, 0.0);
        EXPECT_LE(box.maxY, 128.0);
    }
    // Pressing down against the bottom of the world counts as ground.
    moveWithCollision(world, playerAt({5.5, 0, 5.5}), {0, -0.1, 0});
    EXPECT_TRUE(player.onGround());
}

TEST_F(CollisionTest, AScriptPlacedPositionIsPutBackIntoTheWorld) {
    struct Case {
        double coordinate;
        double expected;
    };
    // Far-off, infinite and NaN coordinates are clamped so the box's x and z lie in 0..256, giving
    // feet at 0.3 or 255.7; NaN goes to the low side.
    const std::vector<Case> cases{
        {300, 255.7},  {-50, 0.3},   {1e300, 255.7}, {-1e300, 0.3},
        {kInf, 255.7}, {-kInf, 0.3}, {kNan, 0.3},
    };
    put({0, 0, 0});
    put({255, 127, 255});
    for (const Case& c : cases) {
        // Without any move the horizontal clamp still applies.
        moveWithCollision(world, playerAt({c.coordinate, 64, c.coordinate}), {0, 0, 0});
        // The clamped values compare exactly equal to 0.3 and 255.7, not only within the
        // tolerance.
        EXPECT_EQ(player.position().x, c.expected) << c.coordinate;
        EXPECT_EQ(player.position().z, c.expected) << c.coordinate;
        EXPECT_EQ(player.position().y, 64.0);

        // With a move, every coordinate may be anything but nothing may break
        // and the horizontal position ends inside the world.
        for (const double y : {64.0, c.coordinate}) {
            // y is either 64 or the same odd coordinate, so the vertical sweep also gets NaN,
            // infinite and far-off values.
            moveWithCollision(world, playerAt({c.coordinate, y, c.coordinate}),
                              {0.45, -0.45, -0.45});
            EXPECT_GE(player.position().x, 0.3) << c.coordinate;
            EXPECT_LE(player.position().x, 255.7) << c.coordinate;
            EXPECT_GE(player.position().z, 0.3) << c.coordinate;
            EXPECT_LE(player.position().z, 255.7) << c.coordinate;
        }
    }
}

TEST_F(CollisionTest, SweepsIgnoreZeroAndNotANumberMoves) {
    put({10, 64, 10});
    // The player box at (10.5, 64, 10.5), which already lies inside the block at (10, 64, 10).
    const brix::game::BoundingBox box{10.2, 64, 10.2, 10.8, 65.8, 10.8};
    // Zero and NaN distances each give a move of 0 on all three axes, even though the box overlaps
    // a block.
    for (const double wanted : {0.0, kNan}) {
        EXPECT_EQ(brix::game::sweepX(world, box, wanted), 0.0);
        EXPECT_EQ(brix::game::sweepY(world, box, wanted), 0.0);
        EXPECT_EQ(brix::game::sweepZ(world, box, wanted), 0.0);
    }
    // A box beyond the world edge with w 0 is left alone by the sweep itself.
    const brix::game::BoundingBox outside{299.7, 64, 10.2, 300.3, 65.8, 10.8};
    EXPECT_EQ(brix::game::sweepX(world, outside, 0.0), 0.0);
    // A sweep of +1 from max x 300.3 returns 256 - 300.3 = -44.3, pulling the box back so its max
    // x lands on the world's edge.
    EXPECT_NEAR(brix::game::sweepX(world, outside, 1.0), 256 - 300.3, kTolerance);
}

TEST(PlayerMovementTest, MovePlayerCollidesWithTheStatesWorld) {
    // movePlayer runs the collision on the state's own world and player.
    brix::game::GameState state;
    state.setBlock(12, 64, 10, 1, 0);
    state.setPlayerPos({10.5, 64, 10.5});
    // The wall block at x 12 stops the move of 2 at x 11.7, as in the +x wall case.
    state.movePlayer({2, 0, 0});
    EXPECT_NEAR(state.getPlayerPos().x, 11.7, kTolerance);

    state.setPlayerPos({300, 64, 10.5});
    // A zero move still clamps x 300 back to 255.7.
    state.movePlayer({0, 0, 0});
    EXPECT_EQ(state.getPlayerPos(), (Vec3{255.7, 64, 10.5}));
}

}  // namespace
