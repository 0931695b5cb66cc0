/*
 * Checks LightEngine::rebuild in two ways: small hand-built worlds whose sky and block light
 * levels are worked out by hand, and random or generated worlds whose result must match
 * reference::rebuildLight cell for cell. Each test places blocks with setBlock, which creates the
 * chunks they land in, calls rebuild and reads levels back through World or Chunk. The hand-worked
 * cases rest on a few ids whose behaviour the tests pin down: 8, 18 and 20 cut sky light by 2, 1
 * and 0, 1 stops light, 50 emits 14 and 89 emits 15.
 */
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "world/LightEngine.h"
#include "world/RandomLevelSource.h"
#include "world/ReferenceWorld.h"

namespace brix::world {
namespace {

// A floor of stone under the chunks around the origin, so that they exist.
World floorWorld(int chunksAcross) {
    World world;
    // One stone cell at y 0 per column makes every chunk in the square exist; chunksAcross 3
    // covers x and z 0 to 47, nine chunks.
    for (int x = 0; x < 16 * chunksAcross; ++x)
        for (int z = 0; z < 16 * chunksAcross; ++z) world.setBlock({x, 0, z}, {1, 0});
    return world;
}

TEST(Light, ColumnsUnderOpenSky) {
    World world = floorWorld(1);
    for (int y = 1; y <= 10; ++y) world.setBlock({1, y, 1}, {8, 0});  // water, opacity 2
    for (int y = 1; y <= 5; ++y) world.setBlock({2, y, 2}, {18, 0});  // leaves, opacity 1
    for (int y = 1; y <= 5; ++y) world.setBlock({3, y, 3}, {20, 0});  // glass, opacity 0
    LightEngine().rebuild(world);
    // Column (5, 5) holds only the floor: a full 15 in every air cell above it, 0 inside the
    // stone.
    for (int y = 0; y < 128; ++y) EXPECT_EQ(world.getSkyLight({5, y, 5}), y == 0 ? 0 : 15);
    // Water from the top: 13, 11, 9, 7, 5, 3, 1, then 0.
    const int water[] = {13, 11, 9, 7, 5, 3, 1, 0, 0, 0};
    // i counts down from the top water cell at y 10, each cell taking 2 off the level, so y 4
    // holds 1 and y 3 and below hold 0.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(world.getSkyLight({1, 10 - i, 1}), water[i]) << i;
    // Opacity 1 takes one level per cell: 14 at y 5 down to 10 at y 1.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(world.getSkyLight({2, 5 - i, 2}), 14 - i) << i;
    // Opacity 0 leaves the sky level at 15 all the way down the column.
    for (int y = 1; y <= 5; ++y) EXPECT_EQ(world.getSkyLight({3, y, 3}), 15) << y;
    // Under an overhang sky light does not come in from the side.
    world.setBlock({8, 20, 8}, {1, 0});
    LightEngine().rebuild(world);
    // Sky light is set column by column only, so the cell under the stone stays 0 while its
    // neighbour in an open column keeps 15.
    EXPECT_EQ(world.getSkyLight({8, 19, 8}), 0);
    EXPECT_EQ(world.getSkyLight({9, 19, 8}), 15);
}

TEST(Light, GeneratedColumnIsDarkFromTheSurfaceDown) {
    World world;
    generateWorld(world, 0);
    LightEngine().rebuild(world);
    // getHeight is one above the top solid cell, so top is the surface cell itself.
    const int top = world.getHeight(128, 128) - 1;
    EXPECT_EQ(world.getSkyLight({128, top + 1, 128}), 15);
    EXPECT_EQ(world.getSkyLight({128, 127, 128}), 15);
    // ASSERT stops at the first lit cell instead of reporting the rest of the column.
    for (int y = 0; y <= top; ++y) ASSERT_EQ(world.getSkyLight({128, y, 128}), 0) << y;
    EXPECT_EQ(world.getBlockLight({128, top + 1, 128}), 0);
}

TEST(Light, TorchInOpenAirFadesWithDistance) {
    World world = floorWorld(3);
    const BlockPos torch{24, 60, 24};
    world.setBlock(torch, {50, 0});
    LightEngine().rebuild(world);
    for (int d = 0; d <= 15; ++d) {
        // One level is lost per air step from the torch's 14: 13 steps leave 1, 14 or more leave
        // 0. Going down, d 15 reaches y 45, still above the floor.
        const int expected = d <= 13 ? 14 - d : 0;
        EXPECT_EQ(world.getBlockLight({torch.x + d, torch.y, torch.z}), expected) << d;
        EXPECT_EQ(world.getBlockLight({torch.x, torch.y - d, torch.z}), expected) << d;
    }
    // Manhattan distance: (3, 4, 5) away is 12 steps.
    EXPECT_EQ(world.getBlockLight({torch.x + 3, torch.y - 4, torch.z + 5}), 2);
    // x 11 is still inside the 48-wide floor, so the leftward spread is not cut off by an absent
    // chunk.
    EXPECT_EQ(world.getBlockLight({torch.x - 13, torch.y, torch.z}), 1);
}

TEST(Light, OpaqueEmitterKeepsItsOwnLevel) {
    World world = floorWorld(1);
    world.setBlock({8, 10, 8}, {89, 0});
    world.setBlock({8, 10, 10}, {89, 0});
    LightEngine().rebuild(world);
    // An emitter keeps its own emission even though its cell is opaque.
    EXPECT_EQ(world.getBlockLight({8, 10, 8}), 15);
    // Levels do not add up: a cell one step from both emitters gets 14, not more.
    EXPECT_EQ(world.getBlockLight({8, 10, 9}), 14);  // between the two
    EXPECT_EQ(world.getBlockLight({9, 10, 8}), 14);
    EXPECT_EQ(world.getBlockLight({10, 10, 8}), 13);
}

TEST(Light, AttenuationByOpacity) {
    World world = floorWorld(1);
    world.setBlock({4, 10, 8}, {89, 0});  // 15 at x = 4
    world.setBlock({5, 10, 8}, {8, 0});   // water: 15 - 2
    world.setBlock({6, 10, 8}, {18, 0});  // leaves: - 1
    world.setBlock({7, 10, 8}, {20, 0});  // glass: - 1
    world.setBlock({8, 10, 8}, {1, 0});   // stone: nothing enters
    LightEngine().rebuild(world);
    // Entering water costs its opacity 2: 15 - 2.
    EXPECT_EQ(world.getBlockLight({5, 10, 8}), 13);
    EXPECT_EQ(world.getBlockLight({6, 10, 8}), 12);
    // Glass has opacity 0 yet still costs the minimum step of 1.
    EXPECT_EQ(world.getBlockLight({7, 10, 8}), 11);
    // Stone admits nothing, even from a neighbour at 11.
    EXPECT_EQ(world.getBlockLight({8, 10, 8}), 0);
    // Around the stone over the top: 7 steps.
    EXPECT_EQ(world.getBlockLight({9, 10, 8}), 8);
}

TEST(Light, StopsAtAbsentChunksAndCrossesExistingOnes) {
    World world;
    // A single block at y 0 is enough to create chunk (0, 0); nothing else exists yet.
    world.setBlock({15, 0, 0}, {1, 0});  // chunk (0, 0) only
    world.setBlock({14, 5, 0}, {89, 0});
    world.setBlock({30, 0, 0}, {1, 0});  // chunk (1, 0)
    LightEngine().rebuild(world);
    EXPECT_EQ(world.getBlockLight({15, 5, 0}), 14);
    // x 16 lies in chunk (1, 0), which exists, so light crosses the border: 15 - 2.
    EXPECT_EQ(world.getBlockLight({16, 5, 0}), 13);  // across the chunk border
    // Spreading into an absent chunk neither lights it nor creates it.
    EXPECT_EQ(world.getBlockLight({14, 5, -1}), 0);  // chunk (0, -1) is absent
    EXPECT_FALSE(world.hasChunkAt({14, 5, -1}));
    world.setBlock({30, 0, 0}, {0, 0});  // chunk (1, 0) disappears
    LightEngine().rebuild(world);
    // With chunk (1, 0) gone the cell has no light, while chunk (0, 0) keeps its levels.
    EXPECT_EQ(world.getBlockLight({16, 5, 0}), 0);
    EXPECT_EQ(world.getBlockLight({15, 5, 0}), 14);
}

TEST(Light, WeakSourceDoesNotSpread) {
    // No id emits 1; a level 1 reached by spreading goes no further.
    World world = floorWorld(2);
    world.setBlock({10, 10, 10}, {50, 0});
    LightEngine().rebuild(world);
    // x 23 is 13 steps from the torch at x 10: 14 - 13 = 1, and that level is not passed on.
    EXPECT_EQ(world.getBlockLight({23, 10, 10}), 1);
    EXPECT_EQ(world.getBlockLight({24, 10, 10}), 0);
}

TEST(Light, RebuildReplacesEarlierLight) {
    World world = floorWorld(1);
    world.setBlock({5, 5, 5}, {50, 0});
    LightEngine().rebuild(world);
    world.setBlock({5, 5, 5}, {0, 0});
    // A stray sky value written straight into the chunk must also be wiped by the next rebuild.
    world.findChunk({0, 0})->setSkyLight({1, 0, 1}, 9);
    LightEngine().rebuild(world);
    EXPECT_EQ(world.getBlockLight({5, 5, 6}), 0);
    EXPECT_EQ(world.getSkyLight({1, 0, 1}), 0);
}

// Random worlds with light sources and see-through ids, dense at chunk
// borders, at y 0 and 127 and at the edges of the int32 range.
World randomWorld(std::mt19937& rng, std::int64_t originX, std::int64_t originZ) {
    // Repeated entries weight the draw: 0 comes up four times in 21, 1 three times.
    const int ids[] = {0, 0, 0, 0, 1, 1, 1, 2, 8, 9, 18, 20, 6, 44, 255, 10, 11, 50, 51, 89, 91};
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(ids)) - 1);
    // 48 columns cover three chunks along each axis from the origin.
    std::uniform_int_distribution<int> local(0, 47);
    std::uniform_int_distribution<int> border(0, 5);
    std::uniform_int_distribution<int> height(0, 127);
    World world;
    for (int i = 0; i < 1500; ++i) {
        int lx = local(rng), lz = local(rng);
        // Half the cells land on a chunk border (local 0, 15 of each chunk).
        if (border(rng) < 3) lx = (lx / 16) * 16 + (border(rng) & 1) * 15;
        int y = height(rng);
        // One time in six, y is forced to the top or bottom cell.
        if (border(rng) == 0) y = border(rng) & 1 ? 127 : 0;
        // Summing in 64 bits keeps INT_MAX - 47 + 47 from overflowing; the chosen origins keep
        // every result within int32.
        const std::int64_t x = originX + lx, z = originZ + lz;
        world.setBlock({static_cast<std::int32_t>(x), y, static_cast<std::int32_t>(z)},
                       {ids[pick(rng)], 0});
    }
    return world;
}

TEST(Light, FastRebuildMatchesThePlainAlgorithmOnRandomWorlds) {
    // A fixed seed makes every run build the same worlds.
    std::mt19937 rng(2024);
    const std::int64_t origins[][2] = {{0, 0},
                                       {-24, -24},
                                       {INT_MAX - 47, INT_MAX - 47},
                                       {INT_MIN, INT_MIN},
                                       {INT_MIN, INT_MAX - 47}};
    for (const auto& origin : origins) {
        // Only origin (0, 0) gets three rounds; every round draws further from the same rng.
        for (int round = 0; round < (origin[0] == 0 ? 3 : 1); ++round) {
            World fast = randomWorld(rng, origin[0], origin[1]);
            // Copied before lighting, so both engines start from identical blocks and chunks.
            World plain = fast;
            LightEngine().rebuild(fast);
            reference::rebuildLight(plain);
            ASSERT_TRUE(reference::sameWorld(plain, fast)) << origin[0] << "," << origin[1];
        }
    }
}

TEST(Light, FastRebuildMatchesThePlainAlgorithmOnGeneratedWorlds) {
    for (const std::uint32_t seed : {0u, 4242u}) {
        World fast;
        generateWorld(fast, seed);
        // Light sources on the surface and a few see-through blocks.
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> coord(0, 255);
        const int sources[] = {50, 51, 89, 91, 10, 20, 8, 18};
        for (int i = 0; i < 300; ++i) {
            const int x = coord(rng), z = coord(rng);
            // getHeight(x, z) is the first cell above the surface, so each id lands on top of the
            // terrain; i % 8 cycles through the list.
            fast.setBlock({x, fast.getHeight(x, z), z}, {sources[i % 8], 0});
        }
        World plain = fast;
        LightEngine().rebuild(fast);
        reference::rebuildLight(plain);
        EXPECT_TRUE(reference::sameWorld(plain, fast)) << "seed " << seed;
    }
}

TEST(Light, ChunksBeyondTheBlockRangeAreSafe) {
    // A chunk whose coordinates no block coordinate reaches still lights itself.
    World world;
    // Chunk coordinates INT_MAX and INT_MIN put the chunk past any int32 block coordinate, so it
    // is filled through buildChunk with local coordinates.
    world.buildChunk({INT_MAX, INT_MIN}, [](Chunk& chunk) { chunk.setBlock({0, 5, 0}, {89, 0}); });
    world.buildChunk({INT_MAX - 1, INT_MIN}, [](Chunk& chunk) {
        chunk.setBlock({0, 0, 0}, {1, 0});
    });
    LightEngine().rebuild(world);
    const Chunk* chunk = world.findChunk({INT_MAX, INT_MIN});
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->getBlockLight({0, 5, 0}), 15);
    EXPECT_EQ(chunk->getBlockLight({1, 5, 0}), 14);
    // Local x 15 is 15 steps from the emitter: 15 - 15 = 0.
    EXPECT_EQ(chunk->getBlockLight({15, 5, 0}), 0);
    const Chunk* west = world.findChunk({INT_MAX - 1, INT_MIN});
    // Light still crosses into the western chunk: its local x 15 touches the emitter's chunk at x
    // 0, giving 14, and x 13 is two steps further.
    EXPECT_EQ(west->getBlockLight({15, 5, 0}), 14);
    EXPECT_EQ(west->getBlockLight({13, 5, 0}), 12);
    // The emitter's cell blocks the sky, while the air cell above it gets 15.
    EXPECT_EQ(chunk->getSkyLight({0, 5, 0}), 0);
    EXPECT_EQ(chunk->getSkyLight({0, 6, 0}), 15);
}

}  // namespace
}  // namespace brix::world
