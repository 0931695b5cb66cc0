/*
 * Checks renderFrame and its helpers on edge cases and against the plain reference renderer. Small
 * hand-built worlds probe all-sky frames, clamping of frame sizes, the order of chunk columns,
 * chunk rounding and see-through blending. A seeded world, edited once in editedWorld, is drawn
 * from several SceneCase views. Each view must match reference::renderFrame byte for byte at every
 * tested thread count. Two fixed views are pinned by frame hash through testing::matchesPin.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "ReferenceRenderer.h"
#include "RenderTestSupport.h"
#include "render/SoftwareRenderer.h"
#include "world/LightEngine.h"
#include "world/RandomLevelSource.h"

namespace brix::render {
namespace {

using testing::Rgba;

// Colour of every pixel that no block or outline covers. allSky and the outline count compare
// against it, so the tests only pass while it equals the renderer's clear colour.
const Rgba kSky{105, 171, 230, 255};

// Seed 42 with a pond of still water, a glass wall, leaves and a glowstone
// near the spawn column, light rebuilt. Built once: generation is slow
// under the sanitizers.
const world::World& editedWorld() {
    // A function-local static: the lambda runs on the first call only, and C++ makes that
    // initialisation happen once even when several threads call editedWorld. Every later call
    // returns the same world.
    static const world::World world = [] {
        world::World w;
        world::generateWorld(w, 42);
        // testing::fill is inclusive on all three axes, so this box is 7 by 7 by 7 blocks
        // (120..126, 60..66, 130..136).
        testing::fill(w, {120, 60, 130}, {126, 66, 136}, {9, 0});
        // A wall one block thick at x 131, 16 blocks high (60..75) and 7 wide (120..126).
        testing::fill(w, {131, 60, 120}, {131, 75, 126}, {20, 0});
        testing::fill(w, {134, 70, 131}, {137, 73, 133}, {18, 0});
        testing::fill(w, {125, 67, 120}, {125, 67, 122}, {8, 2});
        w.setBlock({127, 74, 127}, {89, 0});
        // Runs after every edit above, so light is computed over the finished blocks.
        world::LightEngine().rebuild(w);
        return w;
    }();
    return world;
}

// True only when every pixel equals kSky. It stops at the first pixel that differs.
bool allSky(const Framebuffer& frame) {
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            if (testing::pixelAt(frame, x, y) != kSky) return false;
    return true;
}

TEST(RenderFrame, EmptyWorldOrNegativeRadiusIsAllSky) {
    world::World empty;
    // A world with no blocks draws only sky, whatever the camera direction.
    EXPECT_TRUE(allSky(renderFrame(empty, {0, 70, 0, 0.3, -0.2, 0}, 64, 48, 1, {})));
    world::World one;
    one.setBlock({0, 70, 3}, {1, 0});
    const Camera camera{0.5, 70.5, 0.5, 0, 0, 0};
    EXPECT_FALSE(allSky(renderFrame(one, camera, 64, 48, 1, {})));
    // The block that shows with radius 1 disappears with radius -1, because a negative radius
    // meshes no columns (columnsInRange returns empty, as checked below).
    EXPECT_TRUE(allSky(renderFrame(one, camera, 64, 48, -1, {})));
    // The outline is still drawn.
    const Framebuffer outlined = renderFrame(one, camera, 64, 48, -1, {{0, 70, 3}, true});
    int white = 0, sky = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const Rgba p = testing::pixelAt(outlined, x, y);
            white += p == Rgba{255, 255, 255, 255} ? 1 : 0;
            sky += p == kSky ? 1 : 0;
        }
    }
    EXPECT_GT(white, 20);
    // Every pixel is either outline white or sky, so the outline adds white and nothing from the
    // world gets drawn.
    EXPECT_EQ(white + sky, 64 * 48);
}

TEST(RenderFrame, SizesBelowOneBecomeOne) {
    world::World empty;
    // INT32_MIN also checks that the clamp does not overflow. Each size below one must come back
    // as exactly one.
    for (const auto& [width, height] : {std::pair{0, 5}, {-5, 7}, {3, 0}, {INT32_MIN, -1}}) {
        const Framebuffer frame = renderFrame(empty, {}, width, height, 1, {});
        EXPECT_EQ(frame.width, std::max(width, 1));
        EXPECT_EQ(frame.height, std::max(height, 1));
        // Four bytes per pixel, RGBA.
        EXPECT_EQ(frame.pixels.size(), static_cast<std::size_t>(frame.width * frame.height * 4));
        EXPECT_TRUE(allSky(frame));
    }
}

TEST(RenderFrame, ColumnsAroundTheCameraAreMeshedXThenZ) {
    world::World world;
    // One block at y 1 in each column with cx in -4..2 and cz in -3..3, so every column in the
    // tested range exists.
    for (int cx = -4; cx <= 2; ++cx)
        for (int cz = -3; cz <= 3; ++cz) world.setBlock({cx * 16, 1, cz * 16}, {1, 0});
    // x -0.5 falls in chunk -1 and z 15.99 in chunk 0, so radius 1 covers x -2..0 and z -1..1. The
    // expected list runs x outer and z inner.
    const auto columns = columnsInRange(world, {-0.5, 64, 15.99, 0, 0, 0}, 1);
    std::vector<ChunkPos> expected;
    for (int x = -2; x <= 0; ++x)
        for (int z = -1; z <= 1; ++z) expected.push_back({x, z});
    EXPECT_EQ(columns, expected);
    EXPECT_TRUE(columnsInRange(world, {}, -1).empty());
    // Absent columns are left out; a radius wider than the world visits the
    // existing chunks in the same order.
    world::World sparse;
    sparse.setBlock({40, 1, -20}, {1, 0});
    sparse.setBlock({-40, 1, 5}, {1, 0});
    sparse.setBlock({-40, 1, -5}, {1, 0});
    // Worked chunks: (40, -20) is (2, -2), (-40, 5) is (-3, 0) and (-40, -5) is (-3, -1). Ordered
    // x first, then z, they give this list.
    const std::vector<ChunkPos> all = {{-3, -1}, {-3, 0}, {2, -2}};
    EXPECT_EQ(columnsInRange(sparse, {}, 3), all);
    // INT32_MAX must not overflow the range bounds, and it yields the same list.
    EXPECT_EQ(columnsInRange(sparse, {}, INT32_MAX), all);
    // x 1e300 maps to chunk 1e12 and z -1e300 to -1e12. A radius of about 2.1e9 cannot reach back
    // to chunks -3..2 from there.
    EXPECT_TRUE(columnsInRange(sparse, {1e300, 0, -1e300, 0, 0, 0}, INT32_MAX).empty());
    // NaN maps to the negative limit (see the chunk cases below), so radius 5 reaches no chunk.
    EXPECT_TRUE(columnsInRange(sparse, {std::nan(""), 0, 0, 0, 0, 0}, 5).empty());
}

// 96 by 64 frame, radius 1, no selection. The centre pixel used by the blending tests is (48, 32).
Framebuffer render(const world::World& world, const Camera& camera) {
    return renderFrame(world, camera, 96, 64, 1, {});
}

TEST(RenderFrame, ChunkOfACoordinateRoundsDownAndStaysInRange) {
    const double inf = std::numeric_limits<double>::infinity();
    constexpr std::int64_t kFar = 1'000'000'000'000;  // far beyond every chunk
    // Floor division by 16: 15.99 stays in 0, -0.01 drops to -1 and -16.01 to -2. Huge and
    // infinite values clamp to plus or minus kFar, and NaN goes to the negative end.
    const struct {
        double coordinate;
        std::int64_t chunk;
    } cases[] = {
        {0.0, 0},
        {15.99, 0},
        {16.0, 1},
        {-0.01, -1},
        {-16.0, -1},
        {-16.01, -2},
        {1e300, kFar},
        {-1e300, -kFar},
        {inf, kFar},
        {-inf, -kFar},
        {std::nan(""), -kFar},
    };
    for (const auto& c : cases) EXPECT_EQ(chunkOfCoordinate(c.coordinate), c.chunk) << c.coordinate;
}

TEST(RenderFrame, WaterInFrontOfStoneIsBlendedAndBehindItLeavesNoTrace) {
    // The camera sits in block (0, 70, 0). The tests expect its centre pixel to show the blocks at
    // x 0, y 70 along +z.
    const Camera camera{0.5, 70.5, 0.5, 0.0, 0.0, 0};
    world::World stone;
    stone.setBlock({0, 70, 2}, {1, 0});
    world::World waterInFront = stone;
    waterInFront.setBlock({0, 70, 1}, {9, 0});
    world::World waterBehind = stone;
    waterBehind.setBlock({0, 70, 3}, {9, 0});
    world::World waterAlone;
    waterAlone.setBlock({0, 70, 1}, {9, 0});

    const Framebuffer stoneOnly = render(stone, camera);
    const Rgba behindStone = testing::pixelAt(stoneOnly, 48, 32);
    EXPECT_NE(behindStone, kSky);
    const Rgba blended = testing::pixelAt(render(waterInFront, camera), 48, 32);
    EXPECT_NE(blended, behindStone);
    // It also differs from water alone, so the stone under the water still shows through the
    // blend.
    EXPECT_NE(blended, testing::pixelAt(render(waterAlone, camera), 48, 32));
    // Water at z 3 is behind the stone at z 2. The depth test hides it completely, so the whole
    // frame equals stone alone.
    EXPECT_EQ(render(waterBehind, camera).pixels, stoneOnly.pixels);
}

TEST(RenderFrame, OverlappingSeeThroughFacesBlendFarthestFirst) {
    const Camera camera{0.5, 70.5, 0.5, 0.0, 0.0, 0};
    world::World world;
    world.setBlock({0, 70, 2}, {20, 0});
    world.setBlock({0, 70, 4}, {9, 0});
    const Framebuffer frame = render(world, camera);
    // The reference renderer decides the correct result. Glass at z 2 is in front and water at z 4
    // behind.
    EXPECT_EQ(frame.pixels, reference::renderFrame(world, camera, 96, 64, 1, {}).pixels);
    // Both are visible in the centre: it differs from each alone.
    world::World glass, water;
    glass.setBlock({0, 70, 2}, {20, 0});
    water.setBlock({0, 70, 4}, {9, 0});
    const Rgba centre = testing::pixelAt(frame, 48, 32);
    EXPECT_NE(centre, testing::pixelAt(render(glass, camera), 48, 32));
    EXPECT_NE(centre, testing::pixelAt(render(water, camera), 48, 32));
}

// One camera view of editedWorld with its frame size, meshing radius and outlined block.
struct SceneCase {
    const char* name;
    Camera camera;
    int width, height, radius;
    BlockSelection selection;
};

// Views placed around the edits, with varied frame shapes (one taller than wide). The last has a
// pitch just short of -pi/2.
const SceneCase kScenes[] = {
    {"spawn, looking north", {128.0, 73.62, 128.0, 0.0, 0.0, 0}, 424, 240, 1, {}},
    {"over the pond, looking down",
     {123.3, 70.2, 127.9, 2.7, -0.6, 0},
     320,
     200,
     1,
     {{123, 66, 133}, true}},
    {"through the glass wall",
     {136.5, 68.5, 123.5, -1.57, 0.1, 0},
     200,
     300,
     2,
     {{131, 66, 123}, true}},
    {"inside the leaves", {135.2, 71.5, 132.1, 0.8, 0.3, 0}, 160, 90, 1, {}},
    {"at the world's edge", {-3.0, 90.0, 250.0, 2.2, -0.4, 0}, 256, 160, 1, {{0, 60, 250}, true}},
    {"high above, straight down", {128.5, 120.0, 128.5, 0.0, -1.5707963, 0}, 120, 120, 1, {}},
};

// Each scene must first show something other than sky. Then 1, 2 and 3 threads, and plain
// renderFrame, must each equal the reference frame byte for byte.
TEST(RenderFrame, MatchesThePlainRendererWithAnyNumberOfThreads) {
    for (const SceneCase& c : kScenes) {
        SCOPED_TRACE(c.name);
        const Framebuffer plain = reference::renderFrame(editedWorld(), c.camera, c.width, c.height,
                                                         c.radius, c.selection);
        EXPECT_FALSE(allSky(plain));
        for (const int threads : {1, 2, 3}) {
            const Framebuffer fast = renderFrameWithThreads(
                editedWorld(), c.camera, c.width, c.height, c.radius, c.selection, threads);
            // ASSERT stops the scene at the first thread count that differs.
            ASSERT_EQ(fast.pixels, plain.pixels) << threads << " threads";
        }
        EXPECT_EQ(
            renderFrame(editedWorld(), c.camera, c.width, c.height, c.radius, c.selection).pixels,
            plain.pixels);
    }
}

TEST(RenderFrame, PinnedImagesOfFixedScenes) {
    // Checked by eye (written out with brix-render) and against the plain
    // renderer; a change here means the picture changed.
    world::World generated;
    // A freshly generated world with only its light rebuilt, so one pin covers terrain without the
    // edits.
    world::generateWorld(generated, 42);
    world::LightEngine().rebuild(generated);
    struct Pin {
        const char* name;
        const world::World* world;
        Camera camera;
        BlockSelection selection;
        std::uint64_t hash;
    };
    const Pin pins[] = {
        {"spawn-seed42",
         &generated,
         {128.0, 73.62, 128.0, 0.6, -0.25, 0},
         {{131, 71, 132}, true},
         0x9cd976ff7a75fb5eULL},
        {"edited-world",
         &editedWorld(),
         {128.5, 73.0, 139.5, 3.5, -0.35, 0},
         {},
         0x6eeb79ce10a7ac20ULL},
    };
    for (const Pin& pin : pins) {
        // frameHash mixes in the width and height as well as the bytes, so a change of size also
        // breaks the pin.
        const Framebuffer frame = renderFrame(*pin.world, pin.camera, 848, 480, 1, pin.selection);
        EXPECT_TRUE(testing::matchesPin(frame, pin.name, pin.hash));
    }
}

}  // namespace
}  // namespace brix::render
