#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "MeshComparison.h"
#include "RenderTestSupport.h"
#include "api/CommandDispatcher.h"
#include "api/RequestSyntax.h"
#include "game/GameState.h"
#include "render/ChunkMeshCache.h"
#include "render/FrameDrawer.h"
#include "render/SoftwareRenderer.h"
#include "storage/NativeWorldFormat.h"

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

// The snapshot runs under the state's lock: it copies only the columns whose
// version changed (or that came into reach), so an unchanged world costs no
// copy at all.
TEST_F(ChunkMeshCacheTest, SnapshotsCopyOnlyChangedColumnsAndThoseComingIntoReach) {
    struct Step {
        const char* what;
        void (*edit)(game::GameState&);
        double cameraShiftX;
        std::size_t copied;
    };
    const Step steps[] = {
        {"nothing changed", [](game::GameState&) {}, 0.0, 0},
        {"nothing changed again", [](game::GameState&) {}, 0.0, 0},
        {"the camera moved inside its column", [](game::GameState&) {}, 3.0, 0},
        {"the same block written again", [](game::GameState& s) { s.setBlock(40, 2, 40, 1, 0); },
         0.0, 0},
        {"a block inside a column", [](game::GameState& s) { s.setBlock(40, 2, 40, 4, 0); }, 0.0,
         1},
        {"on the border of two columns", [](game::GameState& s) { s.setBlock(47, 3, 40, 4, 0); },
         0.0, 2},
        // Columns x 4, z 0..2 were copied as neighbours already; new are x 5,
        // z 0..2 and x 4, z 3 (beside the corner column now in range).
        {"the camera moved one column on", [](game::GameState&) {}, 16.0, 4},
        {"the camera moved back", [](game::GameState&) {}, -16.0, 0},
        {"a block beyond the neighbours of the columns in range",
         [](game::GameState& s) { s.setBlock(88, 2, 88, 4, 0); }, 0.0, 0},
    };
    Camera eye = camera;
    cachedFrame(eye, 1);
    // 3 x 3 columns in range and their 9 neighbours that hold chunks.
    EXPECT_EQ(cache.lastCopied(), 18u);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.edit(state);
        eye.x += step.cameraShiftX;
        const Framebuffer cached = cachedFrame(eye, 1);
        EXPECT_EQ(cache.lastCopied(), step.copied);
        ASSERT_EQ(cached.pixels, freshFrame(eye, 1).pixels);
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

// A chunk made after a checkpoint and one made after restoring it: the
// restored world had as many chunk changes behind it as the cache had seen,
// so only versions that never repeat tell the cache that the first chunk has
// gone, and with it the faces its neighbour hid.
TEST(ChunkMeshCacheRestore, AChunkGoneWithARestoreNoLongerHidesItsNeighboursFaces) {
    game::GameState state;
    state.setBlocks(0, 0, 0, 47, 3, 47, 1, 0);  // chunk columns 0..2 x 0..2
    WorkerPool pool{1};
    ChunkMeshCache cache;
    const Camera eye{40.5, 9.0, 24.5, 0.0, -0.5, 0};  // in column (2, 1)
    const auto snapshotAndCompare = [&] {
        cache.snapshot(
            state.world(), [&state](ChunkPos pos) { return state.columnVersion(pos); }, eye, 2);
        return testing::staleMeshes(state.world(), cache.columns(),
                                    cache.meshes(pool, Look::Classic), Look::Classic);
    };
    state.saveCheckpoint();
    state.setBlocks(48, 0, 16, 63, 3, 31, 1, 0);  // chunk (3, 1), the floor's neighbour
    EXPECT_EQ(snapshotAndCompare(), "");
    state.restoreCheckpoint();
    state.setBlock(24, 0, 88, 1, 0);  // makes chunk (1, 5), out of range
    EXPECT_EQ(snapshotAndCompare(), "");
    // Column (2, 1) shows its whole +X side again: 256 top, 256 bottom and
    // 64 side faces.
    const auto& columns = cache.columns();
    const auto at = std::find(columns.begin(), columns.end(), ChunkPos{2, 1});
    ASSERT_NE(at, columns.end());
    const auto& meshes = cache.meshes(pool, Look::Classic);
    EXPECT_EQ(meshes[static_cast<std::size_t>(at - columns.begin())]->opaque.size(), 576u * 6u);
}

// One step of a random script against the game: a request through the
// command dispatcher, as a script sends it, or a new world or a load, as the
// client does them. Returns what it did, for the failure message.
class RandomScript {
public:
    explicit RandomScript(std::uint32_t seed) : rng_(seed) {}

    std::string step(game::GameState& state) {
        const int kind = pick(0, 99);
        if (kind < 15) {
            // A block on or off the cell beside the floor's edge: the chunk
            // there comes or goes with it, and the floor's face shows or hides.
            const int along = pick(96, 159);
            const int across = pick(0, 1) == 0 ? 95 : 160;
            const bool alongX = pick(0, 1) == 0;
            const BlockPos spawn = state.getSpawn();
            return request(state, "world.setBlock",
                           {(alongX ? along : across) - spawn.x, pick(0, 3) - spawn.y,
                            (alongX ? across : along) - spawn.z, pick(0, 1)});
        }
        if (kind < 25)
            return request(state, "world.setBlock", {x(state), y(state), z(state), id(), data()});
        if (kind < 50) {
            const int x1 = x(state), y1 = y(state), z1 = z(state);
            const int air = pick(0, 2) == 0;
            return request(state, "world.setBlocks",
                           {x1, y1, z1, x1 + pick(-8, 8), y1 + pick(-6, 6), z1 + pick(-8, 8),
                            air ? 0 : id(), data()});
        }
        if (kind < 62) return request(state, "world.checkpoint.save", {});
        if (kind < 85) return request(state, "world.checkpoint.restore", {});
        if (kind < 90) {
            std::ostringstream out;
            EXPECT_TRUE(storage::writeNativeWorld(state, out));
            saves_.push_back(out.str());
            return "saved the world";
        }
        if (kind < 97 && !saves_.empty()) {
            const std::size_t which =
                static_cast<std::size_t>(pick(0, static_cast<int>(saves_.size()) - 1));
            std::istringstream in(saves_[which]);
            EXPECT_TRUE(storage::readNativeWorld(state, in));
            return "loaded save " + std::to_string(which);
        }
        if (kind >= 97 && !newWorldMade_) {
            newWorldMade_ = true;  // a whole world costs; one per script is enough
            const auto seed = static_cast<std::uint32_t>(pick(0, 1000));
            state.newWorld(seed);
            return "new world " + std::to_string(seed);
        }
        return "nothing";
    }

    // A camera over the written area, looking down, with a radius of 1 or 2.
    Camera camera() {
        return {static_cast<double>(pick(80, 175)) + 0.5,
                90.0,
                static_cast<double>(pick(80, 175)) + 0.5,
                0.0,
                -0.6,
                0};
    }
    std::int32_t radius() { return pick(1, 2); }
    // Whether the client draws a frame now; several requests can run between
    // two frames.
    bool frameNow() { return pick(0, 1) == 0; }
    Look look() { return pick(0, 3) == 0 ? Look::Clear : Look::Classic; }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    // Spawn-relative coordinates of cells in chunk columns 5..10, mostly at
    // the floor's height: chunks come and go beside the floor.
    int x(const game::GameState& state) { return pick(80, 175) - state.getSpawn().x; }
    int z(const game::GameState& state) { return pick(80, 175) - state.getSpawn().z; }
    int y(const game::GameState& state) {
        return (pick(0, 3) == 0 ? pick(0, 127) : pick(0, 6)) - state.getSpawn().y;
    }
    // Solid, see-through, water and light-giving blocks, and air.
    int id() {
        static constexpr int kIds[] = {1, 1, 3, 20, 18, 9, 89, 50, 0};
        return kIds[pick(0, static_cast<int>(std::size(kIds)) - 1)];
    }
    int data() { return pick(0, 3); }

    static std::string request(game::GameState& state, const std::string& name,
                               const std::vector<int>& args) {
        std::string line = name + "(";
        for (std::size_t i = 0; i < args.size(); ++i)
            line += (i > 0 ? "," : "") + std::to_string(args[i]);
        line += ")";
        const auto command = api::parseCommand(line);
        EXPECT_TRUE(command.has_value()) << line;
        if (command) api::dispatchCommand(state, *command);
        return line;
    }

    std::mt19937 rng_;
    std::vector<std::string> saves_;
    bool newWorldMade_ = false;
};

TEST(ChunkMeshCacheProperty, CachedMeshesEqualFreshOnesInEveryFrameOfRandomScripts) {
    constexpr int kScripts = 12;
    constexpr int kSteps = 60;
    WorkerPool pool{2};
    for (int script = 0; script < kScripts; ++script) {
        RandomScript random(static_cast<std::uint32_t>(1000 + script));
        game::GameState state;
        // A floor over columns 6..9 whose border faces chunks made around it hide.
        state.setBlocks(96, 0, 96, 159, 3, 159, 1, 0);
        ChunkMeshCache cache;
        std::string trace;
        for (int step = 0; step < kSteps; ++step) {
            trace += random.step(state) + "\n";
            if (!random.frameNow() && step + 1 < kSteps) continue;
            trace += "frame\n";
            const Camera eye = random.camera();
            const std::int32_t radius = random.radius();
            const Look look = random.look();
            cache.snapshot(
                state.world(), [&state](ChunkPos pos) { return state.columnVersion(pos); }, eye,
                radius);
            const std::string stale = testing::staleMeshes(state.world(), cache.columns(),
                                                           cache.meshes(pool, look), look);
            ASSERT_EQ(stale, "") << "script " << script << " after:\n" << trace;
        }
    }
}

}  // namespace
}  // namespace brix::render
