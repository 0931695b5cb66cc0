/*
 * Tests the rasterizer's coverage rules, depth test and blending, and checks byte for byte that
 * every supported rasterizer width draws the same result as the plain reference renderer. Small
 * helpers build visible vertices with fixed defaults and read coverage back from the depth buffer.
 * A pixel counts as covered when its depth is no longer infinity, which works because the coverage
 * helper draws opaque triangles with depth writes into a fresh buffer. The comparison tests switch
 * width through a scope object inside each loop pass and seed their generators with fixed values
 * so every width sees identical triangles. They compare colours and raw depth bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>

#include "ReferenceRenderer.h"
#include "RenderTestSupport.h"
#include "render/Rasterizer.h"

namespace brix::render {
namespace {

// Defaults keep depth, atlas position and light the same everywhere, so tests that only care about
// coverage need to give just the position.
ProjectedVertex at(float x, float y, float depth = 5.0f, float u = 0.3f, float v = 0.3f,
                   float light = 1.0f) {
    // The final field marks the vertex visible; a triangle with any invisible vertex draws
    // nothing.
    return {x, y, depth, u, v, light, true};
}

ScreenTriangle triangle(ProjectedVertex a, ProjectedVertex b, ProjectedVertex c) {
    // The sort depth is left at 0; of the reference code, only renderFrame's translucent ordering
    // reads it.
    return {a, b, c, 0.0f};
}

// Draws without blending and with depth writes into fresh buffers, then returns one flag per pixel
// in row-major order, so pixel (x, y) is at y * width + x.
std::vector<bool> coverage(const ScreenTriangle& t, int width, int height) {
    Framebuffer frame = testing::skyFrame(width, height);
    DepthBuffer depth = testing::emptyDepth(width, height);
    rasterizeTriangle(frame, depth, t, false, true);
    std::vector<bool> covered;
    for (const float d : depth) covered.push_back(d != std::numeric_limits<float>::infinity());
    return covered;
}

int count(const std::vector<bool>& covered) {
    int n = 0;
    for (const bool c : covered) n += c ? 1 : 0;
    return n;
}

// A zero-area triangle draws nothing, and a triangle that does draw pixels draws none once one
// vertex is invisible; triangleTouchesScreen must give the same answer in both cases.
TEST(RasterizeTriangle, DrawsNothingForDegenerateOrInvisibleTriangles) {
    const ScreenTriangle collinear = triangle(at(1, 1), at(5, 5), at(9, 9));
    EXPECT_EQ(count(coverage(collinear, 12, 12)), 0);
    ScreenTriangle hidden = triangle(at(0, 0), at(10, 0), at(0, 10));
    EXPECT_GT(count(coverage(hidden, 12, 12)), 0);
    hidden.v2.visible = false;
    EXPECT_EQ(count(coverage(hidden, 12, 12)), 0);
    EXPECT_FALSE(triangleTouchesScreen(collinear, 12, 12));
    EXPECT_FALSE(triangleTouchesScreen(hidden, 12, 12));
}

// Swapping two vertices flips the sign of the area, so the weights must be divided by it for both
// windings to cover the same pixels; the count check stops both from passing by being empty.
TEST(RasterizeTriangle, BothWindingsCoverTheSamePixels) {
    const ScreenTriangle ccw = triangle(at(0.2f, 0.7f), at(9.6f, 2.1f), at(3.3f, 8.9f));
    const ScreenTriangle cw = triangle(at(0.2f, 0.7f), at(3.3f, 8.9f), at(9.6f, 2.1f));
    const auto a = coverage(ccw, 12, 12);
    EXPECT_GT(count(a), 20);
    EXPECT_EQ(a, coverage(cw, 12, 12));
}

TEST(RasterizeTriangle, PixelCentresOnAnEdgeAreDrawn) {
    // The right-angled triangle (0,0) (4,0) (0,4): the centres (0.5, 0.5) ..
    // on the hypotenuse x + y = 4 have a weight of 0 and belong to it.
    const auto covered = coverage(triangle(at(0, 0), at(4, 0), at(0, 4)), 6, 6);
    // Pixel (x, y) has its centre at (x + 0.5, y + 0.5), so (1, 2) gives 1.5 + 2.5 = 4, which is
    // exactly on the hypotenuse.
    const std::vector<std::pair<int, int>> onHypotenuse = {{0, 3}, {1, 2}, {2, 1}, {3, 0}};
    for (const auto& [x, y] : onHypotenuse)
        EXPECT_TRUE(covered[static_cast<std::size_t>(y * 6 + x)]);
    // The centre of (3, 1) sums to 3.5 + 1.5 = 5, past the hypotenuse.
    EXPECT_FALSE(covered[static_cast<std::size_t>(1 * 6 + 3)]);
    // Covered pixels are those with x + y <= 3, giving rows of 4, 3, 2 and 1 pixels: 10 in all.
    EXPECT_EQ(count(covered), 10);
}

TEST(RasterizeTriangle, SharedDiagonalOfATranslucentFaceIsBlendedTwice) {
    // A square split along its diagonal; centres on the diagonal are drawn by
    // both halves, so blending there happens twice.
    Framebuffer frame = testing::skyFrame(4, 4);
    DepthBuffer depth = testing::emptyDepth(4, 4);
    const ProjectedVertex a = at(0, 0), b = at(4, 0), c = at(4, 4), d = at(0, 4);
    // Blending without depth writes leaves the depth buffer at infinity, so the second half is not
    // rejected by the first half's depth.
    rasterizeTriangle(frame, depth, triangle(a, b, c), true, false);
    rasterizeTriangle(frame, depth, triangle(a, c, d), true, false);
    Framebuffer once = testing::skyFrame(1, 1);
    DepthBuffer one = testing::emptyDepth(1, 1);
    // Shades one pixel over sky once, then a copy a second time, to get the two colours the square
    // may hold.
    shadePixel(once, one, 0, 0, 5.0f, 0.3f, 0.3f, 1.0f, true, false);
    Framebuffer twice = once;
    shadePixel(twice, one, 0, 0, 5.0f, 0.3f, 0.3f, 1.0f, true, false);
    // Without this check the test could not tell a pixel blended once from one blended twice.
    EXPECT_NE(testing::pixelAt(once, 0, 0), testing::pixelAt(twice, 0, 0));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Centres with x == y lie on the diagonal from (0, 0) to (4, 4).
            const auto expected =
                x == y ? testing::pixelAt(twice, 0, 0) : testing::pixelAt(once, 0, 0);
            EXPECT_EQ(testing::pixelAt(frame, x, y), expected) << x << "," << y;
        }
    }
}

// Squares at depth 9 and depth 3 use different u values, so each has its own colour and any
// overwrite shows.
TEST(RasterizeTriangle, NearestOpaqueSurfaceWinsAndTiesKeepTheFirst) {
    Framebuffer frame = testing::skyFrame(8, 8);
    DepthBuffer depth = testing::emptyDepth(8, 8);
    const auto square = [](float d, float u) {
        return std::pair{triangle(at(0, 0, d, u), at(8, 0, d, u), at(8, 8, d, u)),
                         triangle(at(0, 0, d, u), at(8, 8, d, u), at(0, 8, d, u))};
    };
    const auto [far1, far2] = square(9.0f, 0.7f);
    const auto [near1, near2] = square(3.0f, 0.1f);
    const auto [tie1, tie2] = square(3.0f, 0.5f);
    for (const auto* t : {&far1, &far2, &near1, &near2})
        rasterizeTriangle(frame, depth, *t, false, true);
    // At this point the near square at depth 3 has covered the far one drawn before it.
    const auto nearColour = testing::pixelAt(frame, 5, 2);
    // A second square at the same depth 3 must not replace the first, because only a strictly
    // smaller depth passes; the far square drawn again must not show through either.
    for (const auto* t : {&tie1, &tie2, &far1, &far2})
        rasterizeTriangle(frame, depth, *t, false, true);
    EXPECT_EQ(testing::pixelAt(frame, 5, 2), nearColour);
    // The buffer still holds the near depth, not the far one drawn last.
    EXPECT_EQ(depth[2 * 8 + 5], 3.0f);
}

TEST(RasterizeTriangle, MatchesThePlainVersionIncludingScreenEdges) {
    // Random triangles around and across the screen borders, some huge, some
    // with values no mesh makes (atlas coordinates far outside 0..1, infinite
    // light), both modes, drawn over each other into one frame and compared
    // byte by byte, for every rasterizer width this machine has.
    const float inf = std::numeric_limits<float>::infinity();
    // Each width gets its own generator seeded the same way, so every width draws exactly the same
    // triangles.
    for (const RasterWidth rasterWidth : testing::supportedRasterWidths()) {
        const testing::RasterWidthScope scope(rasterWidth);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> position(-30.0f, 70.0f);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::uniform_real_distribution<float> depthOf(0.1f, 80.0f);
        // Sizes include 1x1, a single wide row band and small odd sizes, so that rows are short or
        // do not fill whole groups.
        for (const auto& [width, height] : {std::pair{37, 23}, {1, 1}, {64, 3}, {8, 9}, {11, 6}}) {
            Framebuffer fast = testing::skyFrame(width, height), plain = fast;
            DepthBuffer fastDepth = testing::emptyDepth(width, height), plainDepth = fastDepth;
            for (int i = 0; i < 400; ++i) {
                const auto vertex = [&] {
                    return at(position(random), position(random), depthOf(random), unit(random),
                              unit(random), unit(random));
                };
                ScreenTriangle t = triangle(vertex(), vertex(), vertex());
                // Every fiftieth triangle stretches one vertex a million times further along x.
                if (i % 50 == 0) t.v1.x = t.v0.x * 1e6f;  // a very long sliver
                // The different moduli scatter the extreme atlas coordinates and infinite lights
                // over different triangles, so they sometimes meet in one triangle and sometimes
                // do not.
                if (i % 43 == 3) t.v1.u = 3e7f;
                if (i % 47 == 4) t.v2.v = -3e7f;
                if (i % 53 == 5) t.v0.light = inf;
                if (i % 59 == 6) t.v1.light = -inf;
                // Every third triangle is blended without depth writes, and the rest are opaque
                // with depth writes, matching how frames use the two modes.
                const bool blend = i % 3 == 0;
                rasterizeTriangle(fast, fastDepth, t, blend, !blend);
                reference::rasterizeTriangle(plain, plainDepth, t, blend, !blend);
            }
            ASSERT_EQ(fast.pixels, plain.pixels)
                << width << "x" << height << ", width " << static_cast<int>(rasterWidth);
            // memcmp compares bit patterns, so it also catches -0 against 0 and differing NaNs,
            // which == would miss or always fail.
            ASSERT_EQ(
                std::memcmp(fastDepth.data(), plainDepth.data(), fastDepth.size() * sizeof(float)),
                0);
        }
    }
}

TEST(RasterizeTriangle, EdgesGrazingPixelCentresMatchThePlainVersion) {
    // Where an edge passes within rounding distance of pixel centres the
    // float tests alone decide; runs cut short there would lose pixels and
    // runs cut too long would be caught by the per-pixel tests. Vertices on
    // or a hair beside centres, some far off screen so that edges are long
    // and the rounding large, compared byte by byte with the plain version.
    std::mt19937 random(3);
    // Cells run slightly past the 40-pixel frame on each side, far cells tens of thousands of
    // pixels away, and the hair shifts a coordinate by at most 0.002.
    std::uniform_int_distribution<int> cell(-4, 44);
    std::uniform_int_distribution<int> far(-60000, 60000);
    std::uniform_real_distribution<float> hair(-2e-3f, 2e-3f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (const RasterWidth rasterWidth : testing::supportedRasterWidths()) {
        const testing::RasterWidthScope scope(rasterWidth);
        for (int batch = 0; batch < 100; ++batch) {
            // A fresh frame per batch, so that the depth test does not hide
            // later triangles.
            Framebuffer fast = testing::skyFrame(40, 40), plain = fast;
            DepthBuffer fastDepth = testing::emptyDepth(40, 40), plainDepth = fastDepth;
            for (int k = 0; k < 30; ++k) {
                // The running index keeps the nudge, distance and blend patterns continuing across
                // batches.
                const int i = batch * 30 + k;
                const auto centre = [&](bool distant) {
                    // Adding 0.5 puts the vertex exactly on a pixel centre before any nudge.
                    const float x = static_cast<float>(distant ? far(random) : cell(random)) + 0.5f;
                    const float y = static_cast<float>(cell(random)) + 0.5f;
                    // Even triangles are nudged a hair off the centres, and odd ones sit exactly
                    // on them.
                    const bool nudge = i % 2 == 0;
                    return at(nudge ? x + hair(random) : x, nudge ? y + hair(random) : y,
                              1.0f + 30.0f * unit(random), unit(random), unit(random),
                              unit(random));
                };
                const ScreenTriangle t =
                    triangle(centre(false), centre(i % 3 == 0), centre(i % 5 == 0));
                const bool blend = i % 7 == 0;
                rasterizeTriangle(fast, fastDepth, t, blend, !blend);
                reference::rasterizeTriangle(plain, plainDepth, t, blend, !blend);
            }
            ASSERT_EQ(fast.pixels, plain.pixels)
                << static_cast<int>(rasterWidth) << ", batch " << batch;
            ASSERT_EQ(
                std::memcmp(fastDepth.data(), plainDepth.data(), fastDepth.size() * sizeof(float)),
                0);
        }
    }
}

TEST(RasterizeTriangle, EveryWidthDrawsTheSameBytesForNaNLightAndDepth) {
    // The plain rules leave NaN undefined; the one-pixel rasterizer rejects a
    // NaN depth and draws a NaN colour channel as 0, and the wider ones must
    // agree with it lane by lane.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each call replays the same seeded sequence, so the only difference between widths is the
    // rasterizer.
    const auto drawAll = [&](RasterWidth rasterWidth) {
        const testing::RasterWidthScope scope(rasterWidth);
        std::mt19937 random(11);
        std::uniform_real_distribution<float> position(-5.0f, 45.0f);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        Framebuffer frame = testing::skyFrame(40, 30);
        DepthBuffer depth = testing::emptyDepth(40, 30);
        for (int i = 0; i < 300; ++i) {
            const auto vertex = [&] {
                return at(position(random), position(random), 1.0f + 60.0f * unit(random),
                          unit(random), unit(random), unit(random));
            };
            ScreenTriangle t = triangle(vertex(), vertex(), vertex());
            // NaN light lands on every third triangle and NaN depth on triangles 1, 6, 11 and so
            // on; the two sometimes meet in one triangle.
            if (i % 3 == 0) t.v2.light = nan;
            if (i % 5 == 1) t.v0.depth = nan;
            const bool blend = i % 4 == 0;
            rasterizeTriangle(frame, depth, t, blend, !blend);
        }
        return std::pair{frame, depth};
    };
    // The one-pixel result is the baseline, and the loop compares every supported width with it.
    const auto [onePixel, onePixelDepth] = drawAll(RasterWidth::OnePixel);
    for (const RasterWidth rasterWidth : testing::supportedRasterWidths()) {
        const auto [frame, depth] = drawAll(rasterWidth);
        EXPECT_EQ(frame.pixels, onePixel.pixels) << static_cast<int>(rasterWidth);
        EXPECT_EQ(std::memcmp(depth.data(), onePixelDepth.data(), depth.size() * sizeof(float)), 0);
    }
}

// The triangle extends past the left, right and bottom edges of the 24x24 frame, so the row ranges
// also have to clip.
TEST(RasterizeTriangle, RowRangesTogetherDrawTheWholeTriangle) {
    const ScreenTriangle t =
        triangle(at(-3.5f, 1.2f, 4, 0.1f), at(30.2f, 9.9f, 9, 0.9f), at(7.7f, 28.4f, 2, 0.5f));
    Framebuffer whole = testing::skyFrame(24, 24), parts = whole;
    DepthBuffer wholeDepth = testing::emptyDepth(24, 24), partsDepth = wholeDepth;
    rasterizeTriangle(whole, wholeDepth, t, false, true);
    // Ranges 0-5, 5-10, 10-15, 15-20 and 20-25 meet without overlap, and the last one runs past
    // the final row 23.
    for (int row = 0; row < 24; row += 5)
        rasterizeTriangleRows(parts, partsDepth, t, false, true, row, row + 5);
    EXPECT_EQ(whole.pixels, parts.pixels);
}

// Any NaN or infinite coordinate must leave both the colours and the depths untouched.
TEST(RasterizeTriangle, NonFiniteVerticesDrawNothing) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Framebuffer frame = testing::skyFrame(8, 8);
    DepthBuffer depth = testing::emptyDepth(8, 8);
    const Framebuffer before = frame;
    rasterizeTriangle(frame, depth, triangle(at(nan, 0), at(4, 0), at(0, 4)), false, true);
    rasterizeTriangle(frame, depth, triangle(at(-inf, 0), at(4, inf), at(0, 4)), false, true);
    rasterizeTriangle(frame, depth, triangle(at(0, 0), at(4, 0), at(0, nan)), false, true);
    EXPECT_EQ(frame.pixels, before.pixels);
    EXPECT_EQ(depth, testing::emptyDepth(8, 8));
}

}  // namespace
}  // namespace brix::render
