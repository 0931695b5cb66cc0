/*
 * Unit tests that pin down how Chunk, World and the block property table behave at their edges.
 * Chunk tests cover how ids, data and light nibbles are packed, how local positions are
 * bounds-checked, and how the height map and emitter count follow block writes. World tests cover
 * how world coordinates are split into chunk and local positions, and that a chunk exists only
 * while it holds a non-air block. Further World tests check that findChunk agrees with chunks()
 * after every kind of change, and that chunkSetVersion moves exactly with the chunk set and never
 * repeats.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <utility>

#include "world/BlockProperties.h"
#include "world/World.h"

namespace brix::world {
namespace {

// Ids keep their low 8 bits and data its low 4 bits, so any int32 maps into the stored range.
TEST(Chunk, StoresLowBitsOfIdAndData) {
    struct Case {
        Block written;
        Block stored;
    };
    // Worked cases: 300 = 256 + 44 keeps 44; data 17 = 16 + 1 keeps 1; -1 is all ones, so it keeps
    // 255 and 15; INT_MIN has zero low bits, so it is air, while INT_MAX keeps data 15.
    const Case cases[] = {
        {{300, 0}, {44, 0}},           {{5, 17}, {5, 1}}, {{256, 3}, {0, 3}}, {{-1, -1}, {255, 15}},
        {{INT_MIN, INT_MAX}, {0, 15}},
    };
    for (const Case& c : cases) {
        Chunk chunk({0, 0});
        chunk.setBlock({3, 4, 5}, c.written);
        EXPECT_EQ(chunk.getBlock({3, 4, 5}), c.stored) << c.written.id << "/" << c.written.data;
        // isEmpty follows the stored id, not the written one: writing {256, 3} leaves the chunk
        // empty even though data 3 is kept.
        EXPECT_EQ(chunk.isEmpty(), c.stored.id == 0);
    }
}

// Local x and z run 0..15 and y runs 0..127; anything else must be rejected, not wrapped into
// another cell.
TEST(Chunk, OutOfRangeLocalPositionsReadZeroAndIgnoreWrites) {
    Chunk chunk({0, 0});
    chunk.setBlock({0, 0, 0}, {1, 0});
    // The INT_MAX and INT_MIN entries would overflow an index computed before the bounds check.
    const BlockPos outside[] = {{-1, 0, 0}, {16, 0, 0}, {0, -1, 0},      {0, 128, 0},
                                {0, 0, -1}, {0, 0, 16}, {INT_MAX, 0, 0}, {0, INT_MIN, 0}};
    for (const BlockPos& pos : outside) {
        chunk.setBlock(pos, {1, 0});
        chunk.setSkyLight(pos, 7);
        chunk.setBlockLight(pos, 7);
        EXPECT_EQ(chunk.getBlock(pos), Block{});
        EXPECT_EQ(chunk.getSkyLight(pos), 0);
        EXPECT_EQ(chunk.getBlockLight(pos), 0);
    }
    // Out-of-range columns report height 0 instead of reading a neighbouring column.
    EXPECT_EQ(chunk.getHeight(-1, 0), 0);
    EXPECT_EQ(chunk.getHeight(0, 16), 0);
    // Only the one in-range block is stored.
    chunk.setBlock({0, 0, 0}, {0, 0});
    // The chunk is empty after clearing the one real block, which proves no out-of-range write
    // landed anywhere in the chunk.
    EXPECT_TRUE(chunk.isEmpty());
}

// Cells at y 10 and 11 of one column share a byte in each nibble array, so writing one cell must
// keep the other nibble of that byte.
TEST(Chunk, NibblesOfNeighbouringCellsAreIndependent) {
    Chunk chunk({0, 0});
    chunk.setSkyLight({1, 10, 1}, 9);
    chunk.setSkyLight({1, 11, 1}, 4);
    chunk.setBlockLight({1, 10, 1}, 15);
    chunk.setBlockLight({1, 11, 1}, 2);
    chunk.setBlock({1, 10, 1}, {1, 6});
    chunk.setBlock({1, 11, 1}, {1, 9});
    EXPECT_EQ(chunk.getSkyLight({1, 10, 1}), 9);
    EXPECT_EQ(chunk.getSkyLight({1, 11, 1}), 4);
    EXPECT_EQ(chunk.getBlockLight({1, 10, 1}), 15);
    EXPECT_EQ(chunk.getBlockLight({1, 11, 1}), 2);
    EXPECT_EQ(chunk.getBlock({1, 10, 1}).data, 6);
    EXPECT_EQ(chunk.getBlock({1, 11, 1}).data, 9);
    // Odd y means an odd cell index: the high nibble of byte (index >> 1).
    const int odd = Chunk::cellIndex(1, 11, 1);
    // The expected byte is (4 << 4) | 9 = 73: the high nibble holds y 11's value 4 and the low
    // nibble holds y 10's value 9.
    EXPECT_EQ(chunk.skyLight()[static_cast<std::size_t>(odd >> 1)], (4 << 4) | 9);
    // clearLight zeroes both the sky and the block light arrays.
    chunk.clearLight();
    EXPECT_EQ(chunk.getSkyLight({1, 10, 1}), 0);
    EXPECT_EQ(chunk.getBlockLight({1, 11, 1}), 0);
}

// The height is one above the topmost non-air block, and 0 for an empty column.
TEST(Chunk, HeightMapFollowsTheTopBlock) {
    Chunk chunk({0, 0});
    chunk.setBlock({2, 127, 3}, {1, 0});
    EXPECT_EQ(chunk.getHeight(2, 3), 128);
    chunk.setBlock({2, 40, 3}, {1, 0});
    chunk.setBlock({2, 10, 3}, {1, 0});
    EXPECT_EQ(chunk.getHeight(2, 3), 128);
    chunk.setBlock({2, 40, 3}, {0, 0});  // not the top: unchanged
    EXPECT_EQ(chunk.getHeight(2, 3), 128);
    chunk.setBlock({2, 40, 3}, {1, 0});
    // Removing the top block makes the chunk search down to the next block: 40 is found, so the
    // height is 41, and then 10 gives 11.
    chunk.setBlock({2, 127, 3}, {0, 0});
    EXPECT_EQ(chunk.getHeight(2, 3), 41);
    chunk.setBlock({2, 40, 3}, {0, 0});
    EXPECT_EQ(chunk.getHeight(2, 3), 11);
    // Id 256 is stored as 0, so the last block goes and the height drops to 0.
    chunk.setBlock({2, 10, 3}, {256, 0});  // id 256 is stored as air
    EXPECT_EQ(chunk.getHeight(2, 3), 0);
    EXPECT_TRUE(chunk.isEmpty());
    // Other columns were never touched.
    EXPECT_EQ(chunk.getHeight(3, 2), 0);
}

// fillColumn must leave ids, data and the height map exactly as writing each cell with data 0
// would, overwriting the data 5 set before.
TEST(Chunk, FillColumnMatchesCellWrites) {
    std::array<std::uint8_t, Chunk::kSizeY> column{};
    column[0] = 7;
    column[5] = 50;
    column[77] = 89;
    column[100] = 0;
    Chunk filled({0, 0}), written({0, 0});
    filled.setBlock({4, 3, 4}, {9, 5});  // overwritten by the fill, data too
    filled.fillColumn(4, 4, column);
    for (int y = 0; y < Chunk::kSizeY; ++y)
        written.setBlock({4, y, 4}, {column[static_cast<std::size_t>(y)], 0});
    EXPECT_EQ(filled.ids(), written.ids());
    EXPECT_EQ(filled.data(), written.data());
    EXPECT_EQ(filled.heightMap(), written.heightMap());
    // Of ids 7, 50 and 89 only 50 and 89 emit light in the table below, so the count is 2;
    // column[100] is air.
    EXPECT_EQ(filled.emitterCount(), 2u);
    // An all-air column empties the chunk, and the emitter count drops back to 0.
    column.fill(0);
    filled.fillColumn(4, 4, column);
    EXPECT_TRUE(filled.isEmpty());
    EXPECT_EQ(filled.emitterCount(), 0u);
    EXPECT_EQ(filled.getHeight(4, 4), 0);
}

// For y outside 0..127, reads give zero, no chunk is reported, and writes neither store anything
// nor create a chunk, so only the chunk from the first write exists.
TEST(World, ReadsOutsideTheWorldGiveZero) {
    World world;
    world.setBlock({5, 5, 5}, {1, 3});
    for (const int y : {-1, 128, INT_MIN, INT_MAX}) {
        EXPECT_EQ(world.getBlock({5, y, 5}), Block{}) << y;
        EXPECT_FALSE(world.hasChunkAt({5, y, 5})) << y;
        EXPECT_EQ(world.getSkyLight({5, y, 5}), 0);
        EXPECT_EQ(world.getBlockLight({5, y, 5}), 0);
        world.setBlock({5, y, 5}, {1, 0});
        world.setBlockLight({5, y, 5}, 3);
    }
    EXPECT_EQ(world.chunks().size(), 1u);
    EXPECT_TRUE(world.hasChunkAt({5, 0, 5}));
    EXPECT_EQ(world.getBlock({5, 5, 5}), (Block{1, 3}));
}

// Writing air or light into an absent chunk is dropped; only a non-air block creates a chunk.
TEST(World, ChunksExistOnlyWhileTheyHoldABlock) {
    World world;
    world.setBlock({20, 5, 20}, {0, 7});  // air into an absent chunk
    EXPECT_TRUE(world.chunks().empty());
    EXPECT_EQ(world.getBlock({20, 5, 20}), Block{});
    world.setBlockLight({20, 5, 20}, 9);  // never creates a chunk
    EXPECT_TRUE(world.chunks().empty());

    world.setBlock({20, 5, 20}, {1, 0});
    ASSERT_TRUE(world.hasChunkAt({20, 5, 20}));
    // Chunk {1, 1} covers world x and z 16..31, so local {4, 6, 4} is world {20, 6, 20}.
    world.findChunk({1, 1})->setSkyLight({4, 6, 4}, 12);
    world.setBlockLight({20, 6, 20}, 9);
    EXPECT_EQ(world.getSkyLight({20, 6, 20}), 12);
    EXPECT_EQ(world.getBlockLight({20, 6, 20}), 9);

    // Removing the last block drops the whole chunk, its light included, so the later re-creation
    // starts dark.
    world.setBlock({20, 5, 20}, {0, 0});  // the only block: the chunk goes
    EXPECT_FALSE(world.hasChunkAt({20, 5, 20}));
    EXPECT_EQ(world.getSkyLight({20, 6, 20}), 0);
    EXPECT_EQ(world.getBlockLight({20, 6, 20}), 0);
    world.setBlock({20, 5, 20}, {1, 0});  // a new chunk starts without light
    EXPECT_EQ(world.getSkyLight({20, 6, 20}), 0);
    EXPECT_EQ(world.getBlockLight({20, 6, 20}), 0);
}

// Coordinates are split by floor division by 16. For example -1 gives chunk -1 with local 15, -17
// gives chunk -2 with local 15, and 1000 = 62 * 16 + 8. The extremes give INT_MIN >> 4 = -(1 <<
// 27) and INT_MAX >> 4 = (1 << 27) - 1.
TEST(World, FloorDividesNegativeAndExtremeCoordinates) {
    struct Case {
        BlockPos pos;
        ChunkPos chunk;
        BlockPos local;
    };
    const Case cases[] = {
        {{-1, 10, -1}, {-1, -1}, {15, 10, 15}},
        {{-16, 0, -17}, {-1, -2}, {0, 0, 15}},
        {{1000, 5, 1000}, {62, 62}, {8, 5, 8}},
        {{INT_MAX, 127, INT_MIN}, {INT_MAX >> 4, INT_MIN >> 4}, {15, 127, 0}},
        {{INT_MIN, 0, INT_MAX}, {-(1 << 27), (1 << 27) - 1}, {0, 0, 15}},
    };
    for (const Case& c : cases) {
        World world;
        world.setBlock(c.pos, {5, 2});
        ASSERT_EQ(world.chunks().size(), 1u);
        const Chunk* chunk = world.findChunk(c.chunk);
        ASSERT_NE(chunk, nullptr) << c.pos.x << "," << c.pos.z;
        EXPECT_EQ(chunk->position(), c.chunk);
        EXPECT_EQ(chunk->getBlock(c.local), (Block{5, 2}));
        EXPECT_EQ(world.getBlock(c.pos), (Block{5, 2}));
        EXPECT_EQ(world.getHeight(c.pos.x, c.pos.z), c.pos.y + 1);
    }
}

// A copy owns its chunks: clearing the original leaves the copy's block and light intact, and
// assigning back restores them.
TEST(World, CopiesAreIndependent) {
    World world;
    world.setBlock({1, 1, 1}, {1, 0});
    world.setBlockLight({1, 2, 1}, 6);
    World copy = world;
    world.setBlock({1, 1, 1}, {0, 0});
    EXPECT_TRUE(world.chunks().empty());
    EXPECT_EQ(copy.getBlock({1, 1, 1}).id, 1);
    EXPECT_EQ(copy.getBlockLight({1, 2, 1}), 6);
    world = copy;
    EXPECT_EQ(world.getBlockLight({1, 2, 1}), 6);
}

// findChunk answers from the map itself for every position of the area and
// a few beyond it, whichever way the chunks came and went.
void expectLookupsMatchTheMap(const World& world, const char* step) {
    // The grid from -2 to 17 covers chunks 0..15 plus a border. findChunk must return the address
    // of the map's own element, not just an equal chunk.
    for (std::int32_t x = -2; x < 18; ++x) {
        for (std::int32_t z = -2; z < 18; ++z) {
            const auto it = world.chunks().find({x, z});
            const Chunk* expected = it == world.chunks().end() ? nullptr : &it->second;
            ASSERT_EQ(world.findChunk({x, z}), expected) << step << " at " << x << "," << z;
        }
    }
}

TEST(World, ChunkLookupsFollowEveryWayChunksComeAndGo) {
    World world;
    world.setBlock({0, 0, 0}, {1, 0});
    world.setBlock({255, 3, 255}, {2, 0});
    // This lands in chunk (-1, 18), whose z lies outside the grid checked above.
    world.setBlock({-5, 3, 300}, {3, 0});  // outside the game area
    world.setBlock({40, 3, 40}, {4, 0});
    expectLookupsMatchTheMap(world, "setBlock creates");
    world.setBlock({40, 3, 40}, {0, 0});
    expectLookupsMatchTheMap(world, "setBlock removes");
    // Local {1, 1, 1} of chunk {3, 3} is world {49, 1, 49}. Rebuilding {0, 0} with nothing drops
    // its old block, which the reads below confirm.
    world.buildChunk({3, 3}, [](Chunk& chunk) { chunk.setBlock({1, 1, 1}, {5, 0}); });
    world.buildChunk({0, 0}, [](Chunk&) {});  // left empty: the chunk goes
    expectLookupsMatchTheMap(world, "buildChunk");
    EXPECT_EQ(world.getBlock({49, 1, 49}).id, 5);
    EXPECT_EQ(world.getBlock({0, 0, 0}).id, 0);

    World copy = world;
    expectLookupsMatchTheMap(copy, "copy");
    World moved = std::move(copy);
    expectLookupsMatchTheMap(moved, "move");
    // Even a moved-from world must answer lookups that match its own map, whatever that map still
    // holds.
    expectLookupsMatchTheMap(copy, "moved from");
    // Chunk x 15 holds {255, 3, 255}; erasing it from world must not touch moved.
    world.eraseChunksIf([](const Chunk& chunk) { return chunk.position().x == 15; });
    expectLookupsMatchTheMap(world, "eraseChunksIf");
    EXPECT_EQ(moved.getBlock({255, 3, 255}).id, 2);  // the copy kept its own
    moved = world;
    expectLookupsMatchTheMap(moved, "copy assignment");
    copy = std::move(moved);
    expectLookupsMatchTheMap(copy, "move assignment");
    expectLookupsMatchTheMap(moved, "move-assigned from");
    copy.clear();
    expectLookupsMatchTheMap(copy, "clear");
    EXPECT_EQ(world.getBlock({-5, 3, 300}).id, 3);
}

// Block at {1, 0, 0} falls in the existing chunk (0, 0), so adding and removing it leaves the
// version alone. Removing the last block drops the chunk and changes the version.
TEST(World, ChunkSetVersionChangesExactlyWithTheSetOfChunks) {
    World world;
    auto version = world.chunkSetVersion();
    world.setBlock({0, 0, 0}, {1, 0});
    EXPECT_NE(world.chunkSetVersion(), version);
    version = world.chunkSetVersion();
    world.setBlock({1, 0, 0}, {2, 0});
    world.setBlock({1, 0, 0}, {0, 0});
    EXPECT_EQ(world.chunkSetVersion(), version);
    world.setBlock({0, 0, 0}, {0, 0});
    EXPECT_NE(world.chunkSetVersion(), version);
}

// A world put back to an earlier copy, as a checkpoint restore does, and
// then changed as often as before must not meet a watcher with a version it
// has seen with other chunks: no version ever comes back, across copies,
// moves and worlds.
TEST(World, ChunkSetVersionsNeverRepeat) {
    // Every version observed goes into one set, so a repeat from any copy, move, clear or separate
    // world fails the insert.
    std::set<std::uint64_t> seen;
    const auto expectNew = [&seen](const World& w, const char* what) {
        EXPECT_TRUE(seen.insert(w.chunkSetVersion()).second) << what;
    };
    World world;
    expectNew(world, "constructed");
    world.setBlock({0, 0, 0}, {1, 0});
    expectNew(world, "a chunk created");
    const World saved = world;
    expectNew(saved, "copy constructed");
    world.setBlock({40, 0, 0}, {1, 0});
    expectNew(world, "a chunk created after the copy");
    world = saved;
    expectNew(world, "copy assigned");
    world.setBlock({0, 0, 40}, {1, 0});
    expectNew(world, "another chunk created after the copy");
    World moved = std::move(world);
    expectNew(moved, "move constructed");
    expectNew(world, "moved from");
    world = std::move(moved);
    expectNew(world, "move assigned");
    expectNew(moved, "move assigned from");
    world.clear();
    expectNew(world, "cleared");
    World other;
    expectNew(other, "another world");
}

TEST(World, ChunkPosHashUsesBothCoordinates) {
    const ChunkPosHash hash;
    // FNV-1a of four zero bytes, then the combination with itself.
    const std::uint64_t h = 0xcbf29ce484222325ULL;
    std::uint64_t zero = h;
    // Xoring a zero byte changes nothing, so each of the four FNV-1a steps reduces to a multiply
    // by the prime.
    for (int i = 0; i < 4; ++i) zero *= 0x100000001b3ULL;
    EXPECT_EQ(hash({0, 0}), static_cast<std::size_t>(
                                zero ^ (zero + 0x9e3779b97f4a7c15ULL + (zero << 6) + (zero >> 2))));
    // The two coordinates are hashed in order, so swapping x and z must change the hash.
    EXPECT_NE(hash({1, 2}), hash({2, 1}));
}

// Fields compare in the order opacity, emission, solid, seeThrough. Every id not listed, negative
// and above 255 included, gets the opaque solid default {15, 0, true, false}.
TEST(BlockProperties, Table) {
    struct Case {
        std::int32_t id;
        BlockProperties properties;
    };
    const Case cases[] = {
        {0, {0, 0, false, false}},       {6, {0, 0, false, false}},    {37, {0, 0, false, false}},
        {40, {0, 0, false, false}},      {8, {2, 0, false, true}},     {9, {2, 0, false, true}},
        {10, {15, 15, false, false}},    {11, {15, 15, false, false}}, {18, {1, 0, true, true}},
        {20, {0, 0, true, true}},        {50, {0, 14, false, false}},  {51, {0, 15, false, false}},
        {89, {15, 15, true, false}},     {91, {15, 15, true, false}},  {1, {15, 0, true, false}},
        {255, {15, 0, true, false}},     {256, {15, 0, true, false}},  {-1, {15, 0, true, false}},
        {INT_MIN, {15, 0, true, false}},
    };
    for (const Case& c : cases) {
        const BlockProperties& p = blockProperties(c.id);
        EXPECT_EQ(p.opacity, c.properties.opacity) << c.id;
        EXPECT_EQ(p.emission, c.properties.emission) << c.id;
        EXPECT_EQ(p.solid, c.properties.solid) << c.id;
        EXPECT_EQ(p.seeThrough, c.properties.seeThrough) << c.id;
    }
    // Ids 1 and 255 return the very same entry, not two equal copies.
    EXPECT_EQ(&blockProperties(1), &blockProperties(255));
    // The per-id arrays from lightProperties must agree with blockProperties for the same ids.
    EXPECT_EQ(lightProperties().opacity[8], 2);
    EXPECT_EQ(lightProperties().emission[50], 14);
    EXPECT_EQ(lightProperties().emission[1], 0);
}

}  // namespace
}  // namespace brix::world
