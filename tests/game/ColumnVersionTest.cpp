/*
 * Checks GameState's per-column version counters: columnVersion must change for exactly the chunk
 * columns an edit can affect, and worldVersion must change whenever any column does. The first
 * test edits a 64 by 64 floor and compares every column's version before and after each edit. The
 * second test checks that restoring a checkpoint, reading a saved world, and creating a new chunk
 * each change every column, even one outside the area.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "game/GameState.h"
#include "storage/NativeWorldFormat.h"

namespace brix::game {
namespace {

// A stone floor over chunk columns 0..3 in x and z.
GameState& floorState(GameState& state) {
    // Fills x and z 0..63 and y 0..3 with id 1, data 0, which covers chunk columns 0..3 on each
    // axis, 16 cells to a column.
    state.setBlocks(0, 0, 0, 63, 3, 63, 1, 0);
    return state;
}

TEST(ColumnVersion, WritesTouchTheirColumnsAndTheReachOfTheirLight) {
    struct Case {
        const char* what;
        void (*edit)(GameState&);
        std::vector<ChunkPos> changed;  // among columns 0..3 x 0..3
    };
    // A write that changes nothing, or that falls outside the area, changes no column. A block at
    // x 15, z 16 lies on the border of four columns and changes all four. Opening the floor's top
    // at x 40 lets light spread 14 cells, over x 26..54 and z up to 22, which is columns 1..3 in x
    // and 0..1 in z.
    const Case cases[] = {
        {"same block again", [](GameState& s) { s.setBlock(8, 1, 8, 1, 0); }, {}},
        {"outside the game area", [](GameState& s) { s.setBlock(-1, 1, 8, 4, 0); }, {}},
        {"same light, inside a column", [](GameState& s) { s.setBlock(8, 1, 8, 4, 0); }, {{0, 0}}},
        {"same light, on a border",
         [](GameState& s) { s.setBlock(15, 1, 16, 4, 0); },
         {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
        // Light reaches 14 cells; a hole at x 40 changes columns 1..3 in x.
        {"light",
         [](GameState& s) { s.setBlock(40, 3, 8, 0, 0); },
         {{1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}, {3, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameState state;
        floorState(state);
        std::uint64_t before[4][4];
        for (int x = 0; x < 4; ++x)
            for (int z = 0; z < 4; ++z) before[x][z] = state.columnVersion({x, z});
        const std::uint64_t worldBefore = state.worldVersion();
        c.edit(state);
        // worldVersion moves exactly when at least one column's version does.
        EXPECT_EQ(state.worldVersion() != worldBefore, !c.changed.empty());
        for (int x = 0; x < 4; ++x) {
            for (int z = 0; z < 4; ++z) {
                const bool expected = std::find(c.changed.begin(), c.changed.end(),
                                                ChunkPos{x, z}) != c.changed.end();
                EXPECT_EQ(state.columnVersion({x, z}) != before[x][z], expected)
                    << "column " << x << ", " << z;
            }
        }
    }
}

TEST(ColumnVersion, LoadsRestoresAndNewChunksTouchEveryColumn) {
    GameState state;
    floorState(state);
    state.saveCheckpoint();
    std::stringstream file;
    ASSERT_TRUE(storage::writeNativeWorld(state, file));
    const std::vector<void (*)(GameState&, std::stringstream&)> resets = {
        [](GameState& s, std::stringstream&) { s.restoreCheckpoint(); },
        [](GameState& s, std::stringstream& f) { EXPECT_TRUE(storage::readNativeWorld(s, f)); },
        // A block far away creates a chunk, which moves light anywhere.
        [](GameState& s, std::stringstream&) { s.setBlock(200, 5, 200, 1, 0); },
    };
    for (const auto& reset : resets) {
        // Versions are taken just before each reset, so each reset is checked on its own; (-7, 40)
        // lies outside the game area.
        const std::uint64_t far = state.columnVersion({3, 3});
        const std::uint64_t near = state.columnVersion({0, 0});
        const std::uint64_t outside = state.columnVersion({-7, 40});
        // Rewinds the stream and clears any end-of-file state, so the read reset starts at the
        // beginning of the saved world each time.
        file.clear();
        file.seekg(0);
        reset(state, file);
        EXPECT_NE(state.columnVersion({3, 3}), far);
        EXPECT_NE(state.columnVersion({0, 0}), near);
        EXPECT_NE(state.columnVersion({-7, 40}), outside);
    }
}

}  // namespace
}  // namespace brix::game
