#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "client/MovementInput.h"
#include "game/GameState.h"

namespace {

using brix::Vec3;
using brix::client::movementDisplacement;
using brix::client::MovementKeys;

constexpr double kTolerance = 1e-12;

void expectNear(const Vec3& actual, const Vec3& expected, const char* name) {
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << name;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << name;
    EXPECT_NEAR(actual.z, expected.z, kTolerance) << name;
}

TEST(MovementInputTest, KeysGiveTheirDirectionAtTheWalkOrFastSpeed) {
    const double diagonal = 5.0 / std::sqrt(2.0);
    struct Case {
        const char* name;
        MovementKeys keys;
        Vec3 expected;
    };
    const std::vector<Case> cases{
        {"nothing", {}, {0, 0, 0}},
        {"W", {.forward = true}, {0, 0, 5}},
        {"S", {.back = true}, {0, 0, -5}},
        {"D", {.right = true}, {5, 0, 0}},
        {"A", {.left = true}, {-5, 0, 0}},
        {"Space", {.up = true}, {0, 5, 0}},
        {"Ctrl", {.down = true}, {0, -5, 0}},
        {"W Shift", {.forward = true, .fast = true}, {0, 0, 9}},
        {"W D", {.forward = true, .right = true}, {diagonal, 0, diagonal}},
        {"W S cancel", {.forward = true, .back = true}, {0, 0, 0}},
        {"Space Ctrl cancel", {.up = true, .down = true}, {0, 0, 0}},
        {"W Space, vertical not normalised", {.forward = true, .up = true}, {0, 5, 5}},
        {"S A Ctrl Shift",
         {.back = true, .left = true, .down = true, .fast = true},
         {-9 / std::sqrt(2.0), -9, -9 / std::sqrt(2.0)}},
    };
    for (const Case& c : cases)
        expectNear(movementDisplacement(c.keys, 0.0, 1.0), c.expected, c.name);
}

TEST(MovementInputTest, YawTurnsTheHorizontalMoveAndDtScalesIt) {
    const double quarter = std::numbers::pi / 2;
    expectNear(movementDisplacement({.forward = true}, quarter, 1.0), {5, 0, 0}, "W yaw 90");
    expectNear(movementDisplacement({.right = true}, quarter, 1.0), {0, 0, -5}, "D yaw 90");
    expectNear(movementDisplacement({.forward = true, .up = true}, std::numbers::pi, 0.05),
               {0, 0.25, -0.25}, "W Space yaw 180 dt 0.05");
}

TEST(MovementInputTest, OneSecondOfFramesMovesTheFullSpeedThroughTheWorld) {
    brix::game::GameState state;
    struct Case {
        MovementKeys keys;
        double distance;
    };
    for (const Case& c : {Case{{.forward = true, .fast = true}, 9.0},
                          Case{{.forward = true, .right = true}, 5.0}}) {
        state.setPlayerPos({100.5, 64, 100.5});
        for (int frame = 0; frame < 20; ++frame) {
            state.movePlayer(movementDisplacement(c.keys, 0.7, 0.05));
        }
        const Vec3 p = state.getPlayerPos();
        EXPECT_NEAR(std::hypot(p.x - 100.5, p.z - 100.5), c.distance, 1e-9);
        EXPECT_EQ(p.y, 64.0);
    }
}

}  // namespace
