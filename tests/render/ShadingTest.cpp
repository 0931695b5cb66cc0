/*
 * Checks shadePixel, which colours one pixel from an atlas position, a light level and a depth. It
 * is tested against worked colours, the depth and bounds rules, the reference version and
 * non-finite input. atlas turns a tile and a checker cell into the atlas coordinate at that cell's
 * centre. Each case starts from a 1 by 1 sky frame and a depth buffer filled with infinity.
 */
#include <gtest/gtest.h>

#include "ReferenceRenderer.h"
#include "RenderTestSupport.h"
#include "render/Rasterizer.h"

namespace brix::render {
namespace {

using testing::Rgba;

// Atlas coordinates inside tile (column, row) at the given checker cell.
float atlas(int tile, int cell) {
    // A tile is 1/16 of the atlas and a cell 1/64, so a tile holds 4 cells per axis. For example,
    // tile 4, cell 1 gives 0.25 + 1.5/64 = 0.2734375.
    return static_cast<float>(tile) / 16.0f + (static_cast<float>(cell) + 0.5f) / 64.0f;
}

// Tile and cell on each axis, the light and depth passed in, whether the fragment blends, the
// colour already in the pixel, and the expected result.
struct ShadeCase {
    const char* name;
    int tileU, tileV, cellU, cellV;
    float light, depth;
    bool blend;
    Rgba under;
    Rgba expected;
};

TEST(ShadePixel, ColoursMatchTheWorkedExamples) {
    const Rgba sky{105, 171, 230, 255};
    // An odd cell darkens the even one (red 99 to 85). Cells (2, 3) give the odd colour as well,
    // so the checker follows the parity of the cell sum. Depths 45 and 100 move the colour toward
    // sky.
    const ShadeCase cases[] = {
        {"grass top, lit, near, even cell", 4, 2, 0, 0, 1.0f, 5.0f, false, sky, {99, 65, 87, 255}},
        {"grass top, odd cell", 4, 2, 1, 0, 1.0f, 5.0f, false, sky, {85, 55, 74, 255}},
        {"grass top, odd cell other axis", 4, 2, 2, 3, 1.0f, 5.0f, false, sky, {85, 55, 74, 255}},
        {"grass top, dark", 4, 2, 0, 0, 0.0f, 5.0f, false, sky, {17, 11, 15, 255}},
        {"grass top, half fog", 4, 2, 0, 0, 1.0f, 45.0f, false, sky, {102, 118, 158, 255}},
        {"grass top, full fog", 4, 2, 0, 0, 1.0f, 100.0f, false, sky, {104, 158, 212, 255}},
        {"water over grass",
         11,
         9,
         2,
         2,
         13.0f / 15.0f,
         5.0f,
         true,
         {99, 65, 87, 255},
         {122, 113, 118, 255}},
    };
    for (const ShadeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Framebuffer frame = testing::skyFrame(1, 1);
        // Replaces the sky with the case's underlying colour, so the water case blends over grass.
        frame.pixels = {static_cast<std::uint8_t>(c.under.r), static_cast<std::uint8_t>(c.under.g),
                        static_cast<std::uint8_t>(c.under.b), 255};
        DepthBuffer depth = testing::emptyDepth(1, 1);
        shadePixel(frame, depth, 0, 0, c.depth, atlas(c.tileU, c.cellU), atlas(c.tileV, c.cellV),
                   c.light, c.blend, !c.blend);
        EXPECT_EQ(testing::pixelAt(frame, 0, 0), c.expected);
        // A blended fragment leaves the depth at infinity; an opaque one stores its depth.
        EXPECT_EQ(depth[0], c.blend ? std::numeric_limits<float>::infinity() : c.depth);
    }
}

TEST(ShadePixel, AtlasCoordinateOneUsesTheLastTile) {
    // u = v = 1 gives tile 16, clamped to 15: base colour of tile (15, 15).
    Framebuffer edge = testing::skyFrame(1, 1);
    Framebuffer last = testing::skyFrame(1, 1);
    DepthBuffer depthA = testing::emptyDepth(1, 1), depthB = testing::emptyDepth(1, 1);
    shadePixel(edge, depthA, 0, 0, 1.0f, 1.0f, 1.0f, 1.0f, false, true);
    shadePixel(last, depthB, 0, 0, 1.0f, 15.0f / 16.0f, 15.0f / 16.0f, 1.0f, false, true);
    // R0 = (13*15 + 37*15) mod 145 + 70 = 750 mod 145 + 70 = 95.
    EXPECT_EQ(testing::pixelAt(edge, 0, 0), testing::pixelAt(last, 0, 0));
    EXPECT_EQ(testing::pixelAt(edge, 0, 0).r, 95);
}

TEST(ShadePixel, DepthTestIsStrictAndBoundsAreChecked) {
    Framebuffer frame = testing::skyFrame(2, 1);
    DepthBuffer depth = testing::emptyDepth(2, 1);
    // The first, opaque surface at depth 5, which sets both colour and depth.
    shadePixel(frame, depth, 0, 0, 5.0f, 0.26f, 0.13f, 1.0f, false, true);
    const Rgba first = testing::pixelAt(frame, 0, 0);
    // Equal depth: rejected, the first surface keeps the pixel.
    shadePixel(frame, depth, 0, 0, 5.0f, 0.9f, 0.9f, 0.0f, false, true);
    EXPECT_EQ(testing::pixelAt(frame, 0, 0), first);
    // Translucent fragment behind: unchanged; in front: blended, depth kept.
    shadePixel(frame, depth, 0, 0, 6.0f, 0.7f, 0.6f, 1.0f, true, false);
    EXPECT_EQ(testing::pixelAt(frame, 0, 0), first);
    shadePixel(frame, depth, 0, 0, 4.0f, 0.7f, 0.6f, 1.0f, true, false);
    EXPECT_NE(testing::pixelAt(frame, 0, 0), first);
    EXPECT_EQ(depth[0], 5.0f);
    // Off-screen fragments touch nothing.
    const auto before = frame.pixels;
    // One step past each edge of the 2 by 1 frame.
    for (const auto& [x, y] : {std::pair{-1, 0}, {2, 0}, {0, -1}, {0, 1}}) {
        shadePixel(frame, depth, x, y, 1.0f, 0.5f, 0.5f, 1.0f, false, true);
    }
    EXPECT_EQ(frame.pixels, before);
    // Pixel 1 was never written, so its depth is still the initial infinity.
    EXPECT_EQ(depth[1], std::numeric_limits<float>::infinity());
}

TEST(ShadePixel, MatchesThePlainVersionOverManyInputs) {
    // A grid over atlas positions, light and depth, including the fog and
    // light clamps and coordinates at and beyond the atlas edges.
    for (const bool blend : {false, true}) {
        // The range -0.05..1.05 passes both atlas edges. Steps of 0.0173 and 0.0411 give about 64
        // and 27 positions.
        for (float u = -0.05f; u <= 1.05f; u += 0.0173f) {
            for (float v = -0.05f; v <= 1.05f; v += 0.0411f) {
                for (const float light : {-0.5f, 0.0f, 0.4f, 13.0f / 15.0f, 1.0f, 1.5f}) {
                    for (const float d : {0.1f, 24.0f, 30.5f, 60.96f, 500.0f}) {
                        Framebuffer a = testing::skyFrame(1, 1), b = testing::skyFrame(1, 1);
                        DepthBuffer da = testing::emptyDepth(1, 1), db = testing::emptyDepth(1, 1);
                        shadePixel(a, da, 0, 0, d, u, v, light, blend, true);
                        reference::shadePixel(b, db, 0, 0, d, u, v, light, blend, true);
                        ASSERT_EQ(a.pixels, b.pixels) << u << " " << v << " " << light << " " << d;
                    }
                }
            }
        }
    }
}

TEST(ShadePixel, NonFiniteInputsDrawNothingOrStayInRange) {
    Framebuffer frame = testing::skyFrame(1, 1);
    DepthBuffer depth = testing::emptyDepth(1, 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A NaN depth must leave the pixel as sky.
    shadePixel(frame, depth, 0, 0, nan, 0.5f, 0.5f, 1.0f, false, true);
    EXPECT_EQ(testing::pixelAt(frame, 0, 0), (Rgba{105, 171, 230, 255}));
    // A finite depth with broken attributes still yields some colour, never
    // undefined behaviour (the sanitizers watch this).
    shadePixel(frame, depth, 0, 0, 2.0f, nan, inf, nan, false, true);
    EXPECT_EQ(testing::pixelAt(frame, 0, 0).a, 255);
    // The finite depth 2 is still stored, even though the colour inputs are broken.
    EXPECT_EQ(depth[0], 2.0f);
}

}  // namespace
}  // namespace brix::render
