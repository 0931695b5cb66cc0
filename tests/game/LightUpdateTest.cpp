/*
 * Checks that the light kept up to date edit by edit always equals light rebuilt from scratch over
 * the same blocks. EditGenerator draws edits from a seeded mt19937 and returns a text form of each
 * one, so a failing step can be replayed. Each test applies one edit at a time and then calls
 * lightIsComplete, which compares against LightEngine's own rebuild and, on chosen steps, also
 * against the slower reference rebuild. The scenarios are a flat 3 x 3 chunk floor under four
 * seeds, a generated world, and torches placed and removed on a floor.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "game/GameState.h"
#include "world/LightEngine.h"
#include "world/ReferenceWorld.h"

namespace brix::game {
namespace {

// Every light nibble of the state's world equals a from-scratch rebuild of
// the same blocks.
::testing::AssertionResult lightIsComplete(const GameState& state, bool plainToo) {
    // Works on a copy, so the state under test keeps the light its incremental updates produced.
    world::World rebuilt = state.world();
    world::LightEngine().rebuild(rebuilt);
    ::testing::AssertionResult result = reference::sameWorld(rebuilt, state.world());
    // The reference rebuild is costly, so it runs only when asked; a first mismatch returns at
    // once with its message.
    if (!result || !plainToo) return result;
    // A second, independent rebuild, so a fault shared by LightEngine's rebuild and its local
    // updates still shows.
    world::World plain = state.world();
    reference::rebuildLight(plain);
    return reference::sameWorld(plain, state.world());
}

// Random edits that stress local light updates: every light-emitting id,
// opacity 1 and 2, see-through and opaque ids, ids that wrap to other
// stored ids; positions on chunk borders, at y 0 and 127, near earlier
// edits; small boxes, whole columns, and boxes that empty a chunk so that it
// disappears and is made again.
class EditGenerator {
public:
    EditGenerator(std::uint32_t seed, int areaChunks) : rng_(seed), areaChunks_(areaChunks) {}

    std::string apply(GameState& state) {
        const int kind = pick(0, 99);
        std::ostringstream what;
        const std::int32_t id = randomId();
        // About one edit in four carries a nonzero data value, negative ones included.
        const std::int32_t data = pick(0, 3) == 0 ? pick(-20, 20) : 0;
        // kind runs 0..99: 60 in 100 set one block, 30 fill a box, 5 fill a column and 5 clear a
        // whole chunk.
        if (kind < 60) {
            const BlockPos p = randomPos();
            what << "setBlock(" << p.x << "," << p.y << "," << p.z << "," << id << "," << data
                 << ")";
            state.setBlock(p.x, p.y, p.z, id, data);
        } else if (kind < 90) {
            const BlockPos a = randomPos();
            // The second corner lies up to 5 blocks away on each axis and may be lower than the
            // first or outside the area.
            const BlockPos b{a.x + pick(-5, 5), a.y + pick(-5, 5), a.z + pick(-5, 5)};
            what << "setBlocks(" << a.x << "," << a.y << "," << a.z << "," << b.x << "," << b.y
                 << "," << b.z << "," << id << "," << data << ")";
            state.setBlocks(a.x, a.y, a.z, b.x, b.y, b.z, id, data);
        } else if (kind < 95) {
            const BlockPos a = randomPos();
            what << "column(" << a.x << "," << a.z << "," << id << ")";
            // The column covers the full height 0..127 and is one or two blocks wide in x.
            state.setBlocks(a.x, 0, a.z, a.x + pick(0, 1), 127, a.z, id, data);
        } else {
            // Empty a whole chunk (it disappears), sometimes putting a block back.
            const int cx = pick(0, areaChunks_ - 1) * 16, cz = pick(0, areaChunks_ - 1) * 16;
            what << "clearChunk(" << cx << "," << cz << ")";
            state.setBlocks(cx, 0, cz, cx + 15, 127, cz + 15, 0, 0);
            if (pick(0, 1)) state.setBlock(cx + pick(0, 15), pick(0, 127), cz + pick(0, 15), 89, 0);
        }
        return what.str();
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    std::int32_t randomId() {
        // Repeats weight the draw: air (0) comes up 3 times in 27 and ids 50 and 50 twice.
        static constexpr std::int32_t kIds[] = {0,  0,  0,  1,  2,  3,   50,  50, 51,
                                                89, 91, 10, 11, 8,  9,   18,  20, 6,
                                                37, 38, 39, 40, 44, 300, 256, -1, 562};
        return kIds[pick(0, static_cast<int>(std::size(kIds)) - 1)];
    }

    int coordinate() {
        const int span = areaChunks_ * 16;
        switch (pick(0, 3)) {
            case 0:
                // A chunk's first or last row, e.g. chunk 1 gives 16 or 31.
                return pick(0, areaChunks_ - 1) * 16 + (pick(0, 1) ? 15 : 0);  // border
            case 1:
                return pick(0, span - 1);
            default:
                return std::clamp(last_ + pick(-8, 8), 0, span - 1);  // near the last
        }
    }

    BlockPos randomPos() {
        const int x = coordinate();
        // last_ holds x while z is drawn, then z for the next call, so successive coordinates
        // cluster near one another.
        last_ = x;
        const int z = coordinate();
        int y;
        switch (pick(0, 5)) {
            case 0:
                y = 0;
                break;
            case 1:
                y = 127;
                break;
            case 2:
                y = pick(0, 127);
                break;
            default:
                y = std::clamp(lastY_ + pick(-6, 6), 0, 127);
                break;
        }
        lastY_ = y;
        last_ = z;
        return {x, y, z};
    }

    std::mt19937 rng_;
    int areaChunks_;
    // Starting points for the "near the last" cases, before any position has been drawn.
    int last_ = 8;
    int lastY_ = 64;
};

class LightUpdateSequence : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(LightUpdateSequence, SmallWorldMatchesRebuildAfterEveryEdit) {
    const std::uint32_t seed = GetParam();
    GameState state;
    // A one-block stone floor at y 0 over blocks 0..47 in x and z.
    state.setBlocks(0, 0, 0, 47, 0, 47, 1, 0);  // 3 x 3 chunks
    EditGenerator edits(seed, 3);
    for (int step = 0; step < 300; ++step) {
        const std::string what = edits.apply(state);
        // The reference rebuild runs on steps 0, 100 and 200 only.
        ASSERT_TRUE(lightIsComplete(state, step % 100 == 0))
            << "seed " << seed << " step " << step << ": " << what;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, LightUpdateSequence, ::testing::Values(1u, 2u, 3u, 4u));

TEST(LightUpdate, GeneratedWorldMatchesRebuildAfterEveryEdit) {
    GameState state;
    state.newWorld(99);
    // An area of 16 chunks, 256 blocks on a side, over the generated world.
    EditGenerator edits(7, 16);
    for (int step = 0; step < 60; ++step) {
        const std::string what = edits.apply(state);
        ASSERT_TRUE(lightIsComplete(state, step == 59)) << "step " << step << ": " << what;
    }
}

TEST(LightUpdate, TorchesOnTheSurfaceComeAndGo) {
    // Light spreading from one torch into another's area and back out.
    GameState state;
    // A floor four blocks high; torches then go at y 4..6, cycling with the step.
    state.setBlocks(0, 0, 0, 63, 3, 31, 1, 0);
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> x(0, 63), z(0, 31), id(0, 3);
    const std::int32_t ids[] = {50, 0, 89, 20};
    for (int step = 0; step < 200; ++step) {
        const int bx = x(rng), bz = z(rng), bid = ids[id(rng)];
        state.setBlock(bx, 4 + (step % 3), bz, bid, 0);
        ASSERT_TRUE(lightIsComplete(state, false))
            << "step " << step << " at " << bx << "," << bz << " id " << bid;
    }
}

}  // namespace
}  // namespace brix::game
