/*
 * Checks the hotbar helpers. slotAfterWheel moves the selection among nine slots with wrap-around,
 * WheelNotches turns fractional wheel amounts into whole steps and carries the rest over, and
 * hotbarSwatches turns the player's inventory into one optional colour per slot in a given look.
 */
#include <gtest/gtest.h>

#include <limits>

#include "client/Hotbar.h"
#include "game/GameState.h"
#include "render/BlockPalette.h"

namespace {

using brix::client::hotbarSwatches;
using brix::client::slotAfterWheel;
using brix::client::WheelNotches;
using brix::render::Look;

TEST(Hotbar, WheelMovesTheSelectionAndWrapsAround) {
    struct Case {
        int selected, steps, expected;
    };
    // Negative steps move to a higher slot and positive ones to a lower slot, modulo 9. For
    // example 2 - (-20) = 22 and 22 mod 9 = 4, while 2 - 20 = -18 wraps to 0. The int limits need
    // the sum taken without overflow, since negating INT_MIN does not fit an int: 2147483648 mod 9
    // = 2, so 5 + 2 = 7.
    const Case cases[] = {
        {0, -1, 1},  // towards the user: one to the right
        {4, 1, 3},   // away from the user: one to the left
        {8, -1, 0},
        {0, 1, 8},
        {3, -9, 3},
        {3, 9, 3},
        {2, -20, 4},
        {2, 20, 0},
        {5, std::numeric_limits<int>::min(), 7},
        {5, std::numeric_limits<int>::max(), 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(slotAfterWheel(c.selected, c.steps), c.expected) << c.selected << " " << c.steps;
    }
}

// One WheelNotches is used throughout, so every call sees the remainder left by the calls before
// it.
TEST(Hotbar, WheelAmountsBecomeWholeStepsAndKeepTheirRemainder) {
    WheelNotches notches;
    EXPECT_EQ(notches.add(1.0f), 1);
    EXPECT_EQ(notches.add(-3.0f), -3);
    EXPECT_EQ(notches.add(0.4f), 0);
    EXPECT_EQ(notches.add(0.4f), 0);
    EXPECT_EQ(notches.add(0.4f), 1);  // 1.2: one step, 0.2 left
    // 0.2 - 0.5 = -0.3 gives no step: the step is cut towards zero, and the next -0.8 reaches
    // -1.1, one step down with -0.1 kept.
    EXPECT_EQ(notches.add(-0.5f), 0);
    EXPECT_EQ(notches.add(-0.8f), -1);
    // Non-finite amounts give no step.
    EXPECT_EQ(notches.add(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(notches.add(std::numeric_limits<float>::infinity()), 0);
    // A huge amount yields at most 1000 steps.
    EXPECT_EQ(notches.add(1e30f), 1000);
}

TEST(Hotbar, SwatchesShowEachSlotsBlockInTheLooksColour) {
    brix::game::GameState state;
    // The default hotbar: stone, dirt, cobblestone, planks, glass, bricks,
    // TNT, diamond block, glowstone.
    auto& inventory = state.player().inventory();
    // The fields read as id, count and data: wool is id 35 with data 14, matching blockColour(35,
    // 14).
    inventory.slot(2) = {0, 0, 0};    // empty
    inventory.slot(3) = {35, 1, 14};  // red wool
    // Id 256 gives no swatch, the same as an empty slot.
    inventory.slot(6) = {256, 1, 0};  // stored as air
    for (const Look look : {Look::Classic, Look::Clear}) {
        const auto swatches = hotbarSwatches(state, look);
        // Slots 0 and 8 keep the default blocks, stone (1, 0) and (89, 0).
        EXPECT_EQ(swatches[0], brix::render::blockColour(1, 0, look));
        EXPECT_EQ(swatches[3], brix::render::blockColour(35, 14, look));
        EXPECT_EQ(swatches[8], brix::render::blockColour(89, 0, look));
        EXPECT_FALSE(swatches[2].has_value());
        EXPECT_FALSE(swatches[6].has_value());
    }
    EXPECT_EQ(hotbarSwatches(state, Look::Clear)[3], brix::render::clearBlockColour(35, 14));
    // Stone's swatch differs between the looks, so the look is not ignored.
    EXPECT_NE(hotbarSwatches(state, Look::Clear)[0], hotbarSwatches(state, Look::Classic)[0]);
}

}  // namespace
