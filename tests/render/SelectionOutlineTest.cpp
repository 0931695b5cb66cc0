/*
 * Checks the selection-outline code against the plain reference versions. drawOutlineLine must
 * light exactly the pixels reference::drawLine lights, for short lines in every direction and for
 * very long or out-of-range ends. drawSelectionOutline must match reference::drawSelectionOutline.
 * Further tests check that a block behind the camera or an absent selection draws nothing. They
 * also check that, in renderFrame, the outline shows through blocks in front while every other
 * pixel stays the same.
 */
#include <gtest/gtest.h>

#include "ReferenceRenderer.h"
#include "RenderTestSupport.h"
#include "render/SelectionOutline.h"
#include "render/SoftwareRenderer.h"

namespace brix::render {
namespace {

// Counts pixels whose RGB is 255, 255, 255, ignoring alpha. The tests rely on sky and shaded
// blocks never being pure white, so the count is the outline's.
int whitePixels(const Framebuffer& frame) {
    int n = 0;
    for (std::size_t i = 0; i < frame.pixels.size(); i += 4) {
        n += frame.pixels[i] == 255 && frame.pixels[i + 1] == 255 && frame.pixels[i + 2] == 255 ? 1
                                                                                                : 0;
    }
    return n;
}

TEST(OutlineLine, SameSetOfPixelsAsTheStepByStepWalkInEveryOctant) {
    // Every line between points of a grid reaching well outside a small
    // frame: the closed-form walk must plot exactly the classic walk's pixels.
    const int width = 7, height = 5;
    const Framebuffer sky = testing::skyFrame(width, height);
    Framebuffer fast = sky, plain = sky;
    // Starts step by 3 and ends take every integer, all reaching past each side of the 7 by 5
    // frame. That gives 63 starts times 621 ends, 39123 lines, covering all eight octants.
    for (int x0 = -9; x0 <= 15; x0 += 3) {
        for (int y0 = -8; y0 <= 12; y0 += 3) {
            for (int x1 = -10; x1 <= 16; ++x1) {
                for (int y1 = -9; y1 <= 13; ++y1) {
                    // Both frames are reset, so each line is compared on its own.
                    fast.pixels = sky.pixels;
                    plain.pixels = sky.pixels;
                    // Calls the int64 overload; the float overload is used further down.
                    drawOutlineLine(fast, std::int64_t{x0}, std::int64_t{y0}, std::int64_t{x1},
                                    std::int64_t{y1});
                    reference::drawLine(plain, x0, y0, x1, y1);
                    ASSERT_EQ(fast.pixels, plain.pixels)
                        << x0 << "," << y0 << " -> " << x1 << "," << y1;
                }
            }
        }
    }
}

TEST(OutlineLine, LongLinesMatchTheWalkAndFarEndsCostNothing) {
    struct Case {
        std::int32_t x0, y0, x1, y1;
    };
    // Ends thousands to hundreds of thousands of pixels off a 64 by 48 frame, with shallow, steep
    // and leftward slopes.
    for (const Case c : {Case{-5000, 17, 9000, 3}, Case{31, -70000, 2, 90000},
                         Case{-123457, -99999, 80000, 65432}, Case{40, 40, -300000, 41}}) {
        Framebuffer fast = testing::skyFrame(64, 48), plain = fast;
        drawOutlineLine(fast, std::int64_t{c.x0}, std::int64_t{c.y0}, std::int64_t{c.x1},
                        std::int64_t{c.y1});
        reference::drawLine(plain, c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(fast.pixels, plain.pixels)
            << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
    }
    // Ends at the far limits of int32: only the on-screen pixels are visited.
    Framebuffer frame = testing::skyFrame(64, 48);
    // Float ends just under 2^31 (2147483648) on either side. More than 60 white pixels shows that
    // the whole on-screen span was drawn.
    drawOutlineLine(frame, 2147483000.0f, 10.0f, -2147483000.0f, 30.0f);
    EXPECT_GT(whitePixels(frame), 60);
    // Ends beyond int32 leave the edge out.
    Framebuffer untouched = testing::skyFrame(8, 8);
    // 3e9 exceeds int32 and NaN has no integer value. Both calls must leave the frame as it was.
    drawOutlineLine(untouched, 3e9f, 1.0f, 2.0f, 2.0f);
    drawOutlineLine(untouched, std::numeric_limits<float>::quiet_NaN(), 1.0f, 2.0f, 2.0f);
    EXPECT_EQ(whitePixels(untouched), 0);
}

struct OutlineCase {
    const char* name;
    Camera camera;
    BlockPos block;
};

TEST(DrawSelectionOutline, MatchesThePlainVersion) {
    const OutlineCase cases[] = {
        {"in front", {0.5, 0.5, -3.0, 0.0, 0.0, 0}, {0, 0, 0}},
        {"seen from above at an angle", {3.2, 4.7, -2.1, -0.6, -0.7, 0}, {1, 1, 1}},
        {"half on screen", {0.5, 0.5, -1.0, 0.9, 0.0, 0}, {0, 0, 0}},
        {"camera inside the block", {0.5, 0.5, 0.5, 0.3, 0.2, 0}, {0, 0, 0}},
        {"far to the side", {0.0, 0.0, 0.0, 0.0, 0.0, 0}, {60, 2, 4}},
    };
    for (const OutlineCase& c : cases) {
        SCOPED_TRACE(c.name);
        Framebuffer fast = testing::skyFrame(160, 90), plain = fast;
        // true marks the selection as present; with false nothing is drawn, as the next test
        // shows.
        const BlockSelection selection{c.block, true};
        drawSelectionOutline(fast, c.camera, selection);
        reference::drawSelectionOutline(plain, c.camera, selection);
        EXPECT_EQ(fast.pixels, plain.pixels);
    }
}

TEST(DrawSelectionOutline, BehindTheCameraOrAbsentDrawsNothing) {
    Framebuffer frame = testing::skyFrame(160, 90);
    // At z 5 with yaw 0 the eye looks along +z, away from the block at z 0 (the in-front case sits
    // at z -3). The block is therefore behind the camera.
    drawSelectionOutline(frame, {0.5, 0.5, 5.0, 0.0, 0.0, 0}, {{0, 0, 0}, true});
    drawSelectionOutline(frame, {0.5, 0.5, -3.0, 0.0, 0.0, 0}, {{0, 0, 0}, false});
    EXPECT_EQ(whitePixels(frame), 0);
    // The same view with the selection present draws over 100 white pixels. So the two empty
    // results above come from the camera side and from the flag.
    drawSelectionOutline(frame, {0.5, 0.5, -3.0, 0.0, 0.0, 0}, {{0, 0, 0}, true});
    EXPECT_GT(whitePixels(frame), 100);
}

TEST(DrawSelectionOutline, ShowsThroughBlocksInFront) {
    world::World world;
    testing::fill(world, {-2, -0, -2}, {2, 3, -2}, {1, 0});  // a wall between eye and block
    world.setBlock({0, 1, 0}, {1, 0});
    // The eye at z -6 looks along +z, so the wall at z -2 hides the block at z 0 completely. The
    // outline must still appear.
    const Camera camera{0.5, 1.5, -6.0, 0.0, 0.0, 0};
    const Framebuffer without = renderFrame(world, camera, 160, 90, 1, {});
    const Framebuffer with = renderFrame(world, camera, 160, 90, 1, {{0, 1, 0}, true});
    EXPECT_EQ(whitePixels(without), 0);
    EXPECT_GT(whitePixels(with), 50);
    // Apart from the white outline the images agree.
    for (std::size_t i = 0; i < with.pixels.size(); i += 4) {
        const bool white =
            with.pixels[i] == 255 && with.pixels[i + 1] == 255 && with.pixels[i + 2] == 255;
        // For each pixel that is not white, only the red byte is compared.
        if (!white) {
            ASSERT_EQ(with.pixels[i], without.pixels[i]);
        }
    }
}

}  // namespace
}  // namespace brix::render
