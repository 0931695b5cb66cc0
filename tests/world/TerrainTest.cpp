/*
 * Pins terrain generation down: RandomLevelSource's lattice values and heights for fixed seeds,
 * the layer order in every column, clamping outside the 256 by 256 area, and cell-for-cell
 * equality with reference::generateWorld. generated() keeps one world per seed for the whole test
 * program, so tests read it through const references and must not change it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <map>

#include "world/LightEngine.h"
#include "world/RandomLevelSource.h"
#include "world/ReferenceWorld.h"

namespace brix::world {
namespace {

// Generating is the slow part of these tests under the sanitizers: each
// seed's world is made once.
const World& generated(std::uint32_t seed) {
    // std::map nodes never move on insert, so references handed out earlier stay valid as more
    // seeds are added.
    static std::map<std::uint32_t, World> worlds;
    auto it = worlds.find(seed);
    if (it == worlds.end()) {
        // try_emplace builds an empty World in place and generation fills it there.
        it = worlds.try_emplace(seed).first;
        generateWorld(it->second, seed);
    }
    return it->second;
}

int surfaceY(const World& world, int x, int z) {
    // Scans down from the top for the first id 2; -1 if the column has none.
    for (int y = 127; y >= 0; --y)
        if (world.getBlock({x, y, z}).id == 2) return y;
    return -1;
}

TEST(Terrain, LatticeValuesOfKnownSeeds) {
    struct Case {
        std::uint32_t seed;
        int l00, l10, l01, l11;
    };
    const Case cases[] = {{0, 0, 2, 2, 2}, {12345, 7, 1, 15, 12}};
    for (const Case& c : cases) {
        const RandomLevelSource source(c.seed);
        EXPECT_EQ(source.latticeValue(0, 0), c.l00) << c.seed;
        EXPECT_EQ(source.latticeValue(1, 0), c.l10) << c.seed;
        EXPECT_EQ(source.latticeValue(0, 1), c.l01) << c.seed;
        EXPECT_EQ(source.latticeValue(1, 1), c.l11) << c.seed;
    }
}

TEST(Terrain, SurfaceHeightsOfKnownSeeds) {
    struct Case {
        std::uint32_t seed;
        int x, z, surface;
    };
    const Case cases[] = {
        {0, 0, 0, 58},     {0, 8, 8, 60},         {0, 128, 128, 71}, {0, 255, 255, 62},
        {12345, 0, 0, 65}, {12345, 128, 128, 63}, {1, 8, 8, 66},
    };
    for (const Case& c : cases) {
        const World& world = generated(c.seed);
        EXPECT_EQ(surfaceY(world, c.x, c.z), c.surface) << c.seed << " " << c.x << "," << c.z;
        // getHeight is one above the surface cell.
        EXPECT_EQ(world.getHeight(c.x, c.z), c.surface + 1);
    }
}

TEST(Terrain, EveryColumnHasTheLayers) {
    const World& world = generated(12345);
    // 256 by 256 columns make 16 by 16 chunks.
    ASSERT_EQ(world.chunks().size(), 256u);
    for (int x = 0; x < 256; ++x) {
        for (int z = 0; z < 256; ++z) {
            const int top = world.getHeight(x, z) - 1;
            // Offsets 0 to 15 put the top between 58 and 73.
            ASSERT_GE(top, 58);
            ASSERT_LE(top, 73);
            const Chunk& chunk = *world.findChunk({x >> 4, z >> 4});
            const auto id = [&](int y) { return chunk.getBlock({x & 15, y, z & 15}).id; };
            ASSERT_EQ(id(0), 7);
            ASSERT_EQ(id(top), 2);
            for (int y = top - 3; y < top; ++y) ASSERT_EQ(id(y), 3);
            for (int y = 1; y < top - 3; ++y) ASSERT_EQ(id(y), 1);
            for (int y = top + 1; y < 128; ++y) ASSERT_EQ(id(y), 0);
        }
    }
    // No chunk exists outside the generated area.
    EXPECT_FALSE(world.hasChunkAt({-1, 0, 0}));
    EXPECT_FALSE(world.hasChunkAt({0, 0, 256}));
}

TEST(Terrain, BorderColumnsUseTheNextLatticePoint) {
    // Column 255 has fx = 15: weight 15 on lattice point 16, 1 on point 15.
    for (const std::uint32_t seed : {0u, 99u, 0xFFFFFFFFu}) {
        const RandomLevelSource source(seed);
        const int expected =
            (source.latticeValue(15, 15) * 1 * 1 + source.latticeValue(16, 15) * 15 * 1 +
             source.latticeValue(15, 16) * 1 * 15 + source.latticeValue(16, 16) * 15 * 15 + 128) >>
            8;
        EXPECT_EQ(source.heightOffset(255, 255), expected) << seed;
        // x 16 and z 32 fall exactly on lattice point (1, 2), where fx = fz = 0 leave only that
        // value.
        EXPECT_EQ(source.heightOffset(16, 32), source.latticeValue(1, 2)) << seed;
    }
}

TEST(Terrain, ChunksOutsideTheAreaRepeatItsBorder) {
    RandomLevelSource source(5);
    const Chunk far = source.generateChunk(INT_MAX, INT_MIN);
    EXPECT_EQ(far.position(), (ChunkPos{INT_MAX, INT_MIN}));
    // x clamps to 255 and z to 0.
    for (int lx = 0; lx < 16; ++lx)
        EXPECT_EQ(far.getHeight(lx, 3), source.heightOffset(255, 0) + 59);
    const Chunk west = source.generateChunk(-1, 3);
    // Chunk x -1 covers block x -16 to -1, which clamps to 0; z is 3 * 16 + 5 = 53.
    EXPECT_EQ(west.getHeight(7, 5), source.heightOffset(0, 53) + 59);
}

TEST(Terrain, GeneratedChunkHasHeightsAndNoLight) {
    RandomLevelSource source(42);
    const Chunk chunk = source.generateChunk(3, 9);
    for (int x = 0; x < 16; ++x)
        for (int z = 0; z < 16; ++z)
            EXPECT_EQ(chunk.getHeight(x, z), source.heightOffset(48 + x, 144 + z) + 59);
    // Generation leaves both light arrays zero until a rebuild.
    for (const std::uint8_t byte : chunk.skyLight()) ASSERT_EQ(byte, 0);
    for (const std::uint8_t byte : chunk.blockLight()) ASSERT_EQ(byte, 0);
}

TEST(Terrain, SameAsGeneratingBlockByBlock) {
    for (const std::uint32_t seed : {0u, 12345u, 0xFFFFFFFFu}) {
        World plain;
        reference::generateWorld(plain, seed);
        EXPECT_TRUE(reference::sameWorld(plain, generated(seed))) << "seed " << seed;
    }
}

TEST(Terrain, RegeneratingDiscardsTheOldWorld) {
    World world;
    // A chunk far outside the generated area, which regeneration must drop.
    world.setBlock({-100, 3, -100}, {1, 0});
    world.setBlock({10, 100, 10}, {50, 0});
    generateWorld(world, 0);
    world.setBlock({10, 100, 10}, {50, 0});
    LightEngine().rebuild(world);  // chunks reused by the next generation hold light
    generateWorld(world, 1);
    // sameWorld also compares light, so this fails if reused chunks keep the light from the
    // earlier rebuild.
    EXPECT_TRUE(reference::sameWorld(generated(1), world));
    EXPECT_FALSE(world.hasChunkAt({-100, 3, -100}));
}

}  // namespace
}  // namespace brix::world
