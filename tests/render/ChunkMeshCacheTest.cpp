#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "game/GameState.h"
#include "render/ChunkMeshCache.h"
#include "render/FrameDrawer.h"
#include "render/SoftwareRenderer.h"

namespace brix::render {
namespace {

constexpr int kWidth = 120;
constexpr int kHeight = 80;

// A flat stone floor of 6 x 6 chunk columns (blocks 0..95) with a few
// see-through blocks and a lamp, written through the game state so that its
// column versions follow every write.
class ChunkMeshCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        state.setBlocks(0, 0, 0, 95, 3, 95, 1, 0);
        state.setBlocks(36, 4, 36, 38, 5, 37, 20, 0);
        state.setBlocks(42, 4, 30, 44, 4, 33, 9, 0);
        state.setBlock(40, 4, 44, 89, 0);
    }

    // One frame through the cache, as the client draws it.
    Framebuffer cachedFrame(const Camera& eye, std::int32_t radius, Look look = Look::Classic) {
        cache.snapshot(
            state.world(), [this](ChunkPos pos) { return state.columnVersion(pos); }, eye, radius);
        const auto& meshes = cache.meshes(pool, look);
        target.resize(kWidth, kHeight);
        drawer.draw(pool, target, meshes, eye, {{40, 3, 40}, true});
        return target.image();
    }
    Framebuffer freshFrame(const Camera& eye, std::int32_t radius) {
        return renderFrame(state.world(), eye, kWidth, kHeight, radius, {{40, 3, 40}, true});
    }

    game::GameState state;
    WorkerPool pool{2};
    ChunkMeshCache cache;
    FrameDrawer drawer;
    FrameTarget target;
    const Camera camera{40.5, 9.0, 28.5, 0.3, -0.45, 0};
};

TEST_F(ChunkMeshCacheTest, OnlyColumnsWhoseBlocksOrLightChangedAreMeshedAgain) {
    struct Step {
        const char* what;
        void (*edit)(game::GameState&);
        std::size_t rebuilt;
    };
    const Step steps[] = {
        {"nothing changed", [](game::GameState&) {}, 0},
        {"the same block written again", [](game::GameState& s) { s.setBlock(40, 2, 40, 1, 0); },
         0},
        {"a block of the same light inside a column",
         [](game::GameState& s) { s.setBlock(40, 2, 40, 4, 0); }, 1},
        {"a data value only", [](game::GameState& s) { s.setBlock(40, 2, 40, 4, 3); }, 1},
        {"on the border of two columns", [](game::GameState& s) { s.setBlock(47, 3, 40, 4, 0); },
         2},
        {"a box of the same light across four columns",
         [](game::GameState& s) { s.setBlocks(30, 1, 30, 33, 1, 33, 4, 0); }, 4},
        // Removing a floor block lets light in: every column within the reach
        // of light around it (of the columns in range, z 0 is out of reach).
        {"light changes", [](game::GameState& s) { s.setBlock(40, 3, 40, 0, 0); }, 6},
        {"a checkpoint restored", [](game::GameState& s) { s.restoreCheckpoint(); }, 9},
    };
    state.saveCheckpoint();
    EXPECT_EQ(cachedFrame(camera, 1).pixels, freshFrame(camera, 1).pixels);
    EXPECT_EQ(cache.lastRebuilt(), 9u);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.edit(state);
        const Framebuffer cached = cachedFrame(camera, 1);
        EXPECT_EQ(cache.lastRebuilt(), step.rebuilt);
        ASSERT_EQ(cached.pixels, freshFrame(camera, 1).pixels);
    }
}

TEST_F(ChunkMeshCacheTest, CachedFramesMatchFreshFramesThroughEditsAndMoves) {
    struct Edit {
        BlockPos from, to;
        Block block;
    };
    // Lamps, see-through blocks, holes and pillars near and across column
    // borders; each is followed by a frame from a camera that moves on.
    const Edit edits[] = {
        {{47, 4, 40}, {48, 6, 40}, {89, 0}}, {{50, 3, 20}, {52, 3, 22}, {0, 0}},
        {{31, 4, 31}, {33, 9, 33}, {18, 0}}, {{40, 4, 44}, {40, 4, 44}, {0, 0}},
        {{16, 0, 40}, {16, 3, 60}, {9, 0}},  {{60, 4, 60}, {62, 12, 62}, {1, 0}},
        {{63, 2, 47}, {64, 3, 48}, {20, 0}}, {{38, 4, 36}, {38, 5, 37}, {1, 0}},
    };
    Camera moving = camera;
    int radius = 1;
    for (const Edit& edit : edits) {
        state.setBlocks(edit.from.x, edit.from.y, edit.from.z, edit.to.x, edit.to.y, edit.to.z,
                        edit.block.id, edit.block.data);
        moving.x += 3.5;
        moving.z += 2.25;
        moving.yaw += 0.2;
        radius = radius == 1 ? 2 : 1;
        ASSERT_EQ(cachedFrame(moving, radius).pixels, freshFrame(moving, radius).pixels)
            << "camera at " << moving.x << ", " << moving.z << " radius " << radius;
    }
}

TEST_F(ChunkMeshCacheTest, MovingOnMeshesOnlyTheNewColumnsAndALookChangeMeshesAll) {
    cachedFrame(camera, 1);
    EXPECT_EQ(cache.lastRebuilt(), 9u);
    Camera next = camera;
    next.x += 16.0;  // one column further in x: three new columns come into range
    cachedFrame(next, 1);
    EXPECT_EQ(cache.lastRebuilt(), 3u);
    cachedFrame(camera, 1);  // and back: the old ones are still kept
    EXPECT_EQ(cache.lastRebuilt(), 0u);
    // Radius 2: columns x 0..4, z 0..3 (there is no column at z -1), of
    // which x 1..4, z 0..2 are meshed already.
    cachedFrame(camera, 2);
    EXPECT_EQ(cache.lastRebuilt(), 20u - 12u);
    cachedFrame(camera, 2, Look::Clear);
    EXPECT_EQ(cache.lastRebuilt(), 20u);
}

TEST_F(ChunkMeshCacheTest, TouchingAllColumnsMeshesEverythingAgain) {
    cachedFrame(camera, 1);
    // Same chunk set, other blocks: only the game state's versions tell.
    state.setBlocks(0, 0, 0, 95, 3, 95, 3, 0);
    cachedFrame(camera, 1);
    EXPECT_EQ(cache.lastRebuilt(), 9u);
    state.touchAllColumns();
    cachedFrame(camera, 1);
    EXPECT_EQ(cache.lastRebuilt(), 9u);
    EXPECT_EQ(cachedFrame(camera, 1).pixels, freshFrame(camera, 1).pixels);
}

}  // namespace
}  // namespace brix::render
