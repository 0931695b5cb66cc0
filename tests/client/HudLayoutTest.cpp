/*
 * Checks layoutHud, which turns a window size and a selected slot into a uniform scale, a centring
 * offset, and pixel rectangles for the crosshair, the hotbar and the selection frame. The design
 * measures 848 x 480: that size gives scale 1, and 1696 x 960 gives scale 2.
 */
#include <gtest/gtest.h>

#include "client/HudLayout.h"

namespace {

using brix::client::HudLayout;
using brix::client::layoutHud;

// expected lists scale, offsets, crosshair, hotbar and selection in the order the loop below
// checks them.
struct LayoutCase {
    int width, height, slot;
    HudLayout expected;
};

TEST(HudLayout, ScalesAndCentresTheDesign) {
    // At 848 x 480 the hotbar is centred, with (848 - 182) / 2 = 333, and the frame starts at 334
    // + 20 per slot: slot 3 gives 394. Slot 12 gives 494, the same as slot 8, and slot -1 the same
    // as slot 0. A window of 1000 x 480 keeps scale 1 and shifts everything by (1000 - 848) / 2 =
    // 76. At 848 x 600 the shift is 60 on y.
    const LayoutCase cases[] = {
        {848, 480, 0, {1, 0, 0, 424, 240, 333, 456, 182, 22, 334, 455, 22, 24}},
        {848, 480, 3, {1, 0, 0, 424, 240, 333, 456, 182, 22, 394, 455, 22, 24}},
        {848, 480, 12, {1, 0, 0, 424, 240, 333, 456, 182, 22, 494, 455, 22, 24}},
        {848, 480, -1, {1, 0, 0, 424, 240, 333, 456, 182, 22, 334, 455, 22, 24}},
        {1696, 960, 3, {2, 0, 0, 848, 480, 666, 912, 364, 44, 788, 910, 44, 48}},
        {1000, 480, 0, {1, 76, 0, 500, 240, 409, 456, 182, 22, 410, 455, 22, 24}},
        {848, 600, 0, {1, 0, 60, 424, 300, 333, 516, 182, 22, 334, 515, 22, 24}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " slot " << c.slot);
        const HudLayout got = layoutHud(c.width, c.height, c.slot);
        const HudLayout& e = c.expected;
        EXPECT_FLOAT_EQ(got.scale, e.scale);
        EXPECT_FLOAT_EQ(got.offsetX, e.offsetX);
        EXPECT_FLOAT_EQ(got.offsetY, e.offsetY);
        EXPECT_FLOAT_EQ(got.crosshairX, e.crosshairX);
        EXPECT_FLOAT_EQ(got.crosshairY, e.crosshairY);
        EXPECT_FLOAT_EQ(got.hotbarX, e.hotbarX);
        EXPECT_FLOAT_EQ(got.hotbarY, e.hotbarY);
        EXPECT_FLOAT_EQ(got.hotbarW, e.hotbarW);
        EXPECT_FLOAT_EQ(got.hotbarH, e.hotbarH);
        EXPECT_FLOAT_EQ(got.selectionX, e.selectionX);
        EXPECT_FLOAT_EQ(got.selectionY, e.selectionY);
        EXPECT_FLOAT_EQ(got.selectionW, e.selectionW);
        EXPECT_FLOAT_EQ(got.selectionH, e.selectionH);
    }
}

// The scale never drops below 0.01. At a size of 0 the offset is (0 - 848 * 0.01) / 2 = -4.24.
TEST(HudLayout, TinyAndNegativeSizesKeepTheSmallestScale) {
    const HudLayout zero = layoutHud(0, 0, 0);
    EXPECT_FLOAT_EQ(zero.scale, 0.01f);
    EXPECT_FLOAT_EQ(zero.offsetX, -4.24f);
    EXPECT_FLOAT_EQ(zero.offsetY, -2.4f);

    const HudLayout negative = layoutHud(-100, 480, 0);
    EXPECT_FLOAT_EQ(negative.scale, 0.01f);
    EXPECT_FLOAT_EQ(negative.offsetX, (-100.0f - 8.48f) * 0.5f);

    // The INT32_MIN slot clamps to slot 0, whose frame sits one design pixel right of the hotbar,
    // that is, one scale unit.
    const HudLayout huge = layoutHud(INT32_MAX, INT32_MAX, INT32_MIN);
    EXPECT_GT(huge.scale, 1.0f);
    EXPECT_FLOAT_EQ(huge.selectionX, huge.hotbarX + huge.scale);
}

}  // namespace
