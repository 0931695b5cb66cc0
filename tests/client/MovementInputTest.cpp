/*
 * Checks movementDisplacement, which turns the held movement keys, a yaw and a time step into a
 * displacement. Walking moves 5 units per second and fast 9; the horizontal direction is
 * normalised, while the vertical part is added on its own. The file also checks
 * movementKeysFromKeyboard, which reads each Key through a lookup callback; here the callback maps
 * each Key to an SDL scancode in a pressed-key array.
 */
#include <gtest/gtest.h>

#include <SDL3/SDL_scancode.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "client/KeyboardMovement.h"
#include "client/MovementInput.h"
#include "client/sdl/SdlKeys.h"
#include "game/GameState.h"

namespace {

using brix::Vec3;
using brix::client::movementDisplacement;
using brix::client::MovementKeys;

// An absolute bound per axis, enough to absorb rounding in the sine, cosine and square root.
constexpr double kTolerance = 1e-12;

void expectNear(const Vec3& actual, const Vec3& expected, const char* name) {
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << name;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << name;
    EXPECT_NEAR(actual.z, expected.z, kTolerance) << name;
}

TEST(MovementInputTest, KeysGiveTheirDirectionAtTheWalkOrFastSpeed) {
    // 5 / sqrt(2) is about 3.536 on each axis, so a diagonal still moves 5 in total.
    const double diagonal = 5.0 / std::sqrt(2.0);
    struct Case {
        const char* name;
        MovementKeys keys;
        Vec3 expected;
    };
    // Opposite keys cancel to zero. Vertical movement is left out of the normalisation, so W with
    // Space moves 5 up and 5 forward, more than 5 overall.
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
    // Yaw 0 and a time step of 1 make each displacement equal to one second at full speed.
    for (const Case& c : cases)
        expectNear(movementDisplacement(c.keys, 0.0, 1.0), c.expected, c.name);
}

TEST(MovementInputTest, YawTurnsTheHorizontalMoveAndDtScalesIt) {
    // A yaw of a quarter turn sends forward to +x and right to -z.
    const double quarter = std::numbers::pi / 2;
    expectNear(movementDisplacement({.forward = true}, quarter, 1.0), {5, 0, 0}, "W yaw 90");
    expectNear(movementDisplacement({.right = true}, quarter, 1.0), {0, 0, -5}, "D yaw 90");
    // At yaw pi, forward points along -z; with a time step of 0.05, 5 * 0.05 = 0.25 on both the z
    // and y axes.
    expectNear(movementDisplacement({.forward = true, .up = true}, std::numbers::pi, 0.05),
               {0, 0.25, -0.25}, "W Space yaw 180 dt 0.05");
}

// Twenty frames of 0.05 s make one second, so the horizontal distance should be the speed itself,
// 9 fast or 5 on a diagonal, at yaw 0.7.
TEST(MovementInputTest, OneSecondOfFramesMovesTheFullSpeedThroughTheWorld) {
    brix::game::GameState state;
    struct Case {
        MovementKeys keys;
        double distance;
    };
    for (const Case& c : {Case{{.forward = true, .fast = true}, 9.0},
                          Case{{.forward = true, .right = true}, 5.0}}) {
        // One state is shared by both cases, so the start position is reset each time.
        state.setPlayerPos({100.5, 64, 100.5});
        for (int frame = 0; frame < 20; ++frame) {
            state.movePlayer(movementDisplacement(c.keys, 0.7, 0.05));
        }
        const Vec3 p = state.getPlayerPos();
        EXPECT_NEAR(std::hypot(p.x - 100.5, p.z - 100.5), c.distance, 1e-9);
        // The horizontal keys must not change the height.
        EXPECT_EQ(p.y, 64.0);
    }
}

// Each case presses a single scancode and expects exactly one field to be set. Both Ctrl keys map
// to down and both Shift keys map to fast.
TEST(KeyboardMovementTest, PhysicalKeysMapToTheMovementKeys) {
    struct Case {
        SDL_Scancode key;
        bool MovementKeys::*field;
    };
    const std::vector<Case> cases{
        {SDL_SCANCODE_W, &MovementKeys::forward},   {SDL_SCANCODE_S, &MovementKeys::back},
        {SDL_SCANCODE_A, &MovementKeys::left},      {SDL_SCANCODE_D, &MovementKeys::right},
        {SDL_SCANCODE_SPACE, &MovementKeys::up},    {SDL_SCANCODE_LCTRL, &MovementKeys::down},
        {SDL_SCANCODE_RCTRL, &MovementKeys::down},  {SDL_SCANCODE_LSHIFT, &MovementKeys::fast},
        {SDL_SCANCODE_RSHIFT, &MovementKeys::fast},
    };
    const std::vector<bool MovementKeys::*> fields{
        &MovementKeys::forward, &MovementKeys::back, &MovementKeys::left, &MovementKeys::right,
        &MovementKeys::up,      &MovementKeys::down, &MovementKeys::fast};
    for (const Case& c : cases) {
        // Indexed by scancode, so any scancode below SDL_SCANCODE_COUNT can be marked as held.
        std::array<bool, SDL_SCANCODE_COUNT> state{};
        state[c.key] = true;
        const MovementKeys keys =
            brix::client::movementKeysFromKeyboard([&state](brix::client::Key key) {
                return state[brix::client::sdl::scancodeOfKey(key)];
            });
        for (const auto field : fields) {
            EXPECT_EQ(keys.*field, field == c.field) << "scancode " << static_cast<int>(c.key);
        }
    }
    std::array<bool, SDL_SCANCODE_COUNT> others{};
    // Arrow up, E and left Alt are held at once and must set no field.
    others[SDL_SCANCODE_UP] = others[SDL_SCANCODE_E] = others[SDL_SCANCODE_LALT] = true;
    const MovementKeys none = brix::client::movementKeysFromKeyboard(
        [&others](brix::client::Key key) { return others[brix::client::sdl::scancodeOfKey(key)]; });
    for (const auto field : fields) EXPECT_FALSE(none.*field);
}

}  // namespace
