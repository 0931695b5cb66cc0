/*
 * Checks buildChunkMesh against hand-worked cases and against reference::buildChunkMesh. Each face
 * is six vertices forming two triangles, c0 c1 c2 and c0 c2 c3. The tests read a face's atlas tile
 * back from the u, v of its c1. Opaque and translucent blocks land in separate vertex lists. The
 * cases cover tile numbering and its wrap, which touching faces survive between neighbours, which
 * cell a face takes its light from, columns holding nothing, and generated, edited terrain
 * compared vertex by vertex.
 */
#include <gtest/gtest.h>

#include <random>

#include "MeshComparison.h"
#include "ReferenceRenderer.h"
#include "RenderTestSupport.h"
#include "render/ChunkMesher.h"
#include "world/LightEngine.h"
#include "world/RandomLevelSource.h"

namespace brix::render {
namespace {

// The atlas tile of each face (six vertices) of a list, with its first vertex.
struct Face {
    // Row-major tile index, row * 16 + column, so it stays within 0..255 while u and v lie inside
    // the atlas.
    int number;
    MeshVertex first;
};
// Walks whole groups of six only, so a trailing partial group is dropped. The + 0.5 rounds to the
// nearest sixteenth, so a u a hair below 0.0625 still gives column 1.
std::vector<Face> facesOf(const std::vector<MeshVertex>& vertices) {
    std::vector<Face> faces;
    for (std::size_t i = 0; i + 6 <= vertices.size(); i += 6) {
        // c1 sits at the tile's corner (0, 0), so its u, v give the tile.
        const int column = static_cast<int>(vertices[i + 1].u * 16.0f + 0.5f);
        const int row = static_cast<int>(vertices[i + 1].v * 16.0f + 0.5f);
        faces.push_back({row * 16 + column, vertices[i]});
    }
    return faces;
}

// Sweeps negative ids and ids past the byte range as well; only 8, 9, 18 and 20 may report
// translucent.
TEST(IsTranslucentBlock, ExactlyTheSeeThroughIds) {
    for (int id = -2; id < 300; ++id) {
        const bool expected = id == 8 || id == 9 || id == 18 || id == 20;
        EXPECT_EQ(isTranslucentBlock(id), expected) << id;
    }
}

// One stone (id 1, data 0) alone in the world: all six faces survive, giving 36 opaque vertices
// and no translucent ones.
TEST(BuildChunkMesh, SingleBlockHasSixFacesWithTheirTiles) {
    world::World world;
    world.setBlock({3, 40, 5}, {1, 0});
    const ChunkMesh mesh = buildChunkMesh(world, 0, 0);
    ASSERT_EQ(mesh.opaque.size(), 36u);
    EXPECT_TRUE(mesh.translucent.empty());
    const auto faces = facesOf(mesh.opaque);
    // tile = 17 + face: +X is tile 17 (u = v = 0.0625), +Y tile 19.
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(faces[static_cast<std::size_t>(face)].number, 17 + face);
    // Tile 17 is column 1, row 1, so c0 at corner (0, 1) has u = 1/16 = 0.0625 and v = 2/16 =
    // 0.125.
    const MeshVertex& plusX = mesh.opaque[0];  // c0 of +X: (x + 1, y, z), corner (0, 1)
    EXPECT_EQ(plusX.x, 4.0f);
    EXPECT_EQ(plusX.y, 40.0f);
    EXPECT_EQ(plusX.z, 5.0f);
    EXPECT_EQ(plusX.u, 0.0625f);
    EXPECT_EQ(plusX.v, 0.0625f + 0.0625f);
    // Triangle order c0 c1 c2, c0 c2 c3.
    EXPECT_TRUE(testing::sameVertices({mesh.opaque[0]}, {mesh.opaque[3]}));
    EXPECT_TRUE(testing::sameVertices({mesh.opaque[2]}, {mesh.opaque[4]}));
}

// Grass (id 2), top face = third face, vertices 12 to 17. Tile 2 * 17 + 2 = 36 is column 4, row 2.
// Its c0 at corner (0, 1) gives u = 0.25 and v = 3/16 = 0.1875, placed at (x, y + 1, z).
TEST(BuildChunkMesh, GrassTopFaceUsesTile36) {
    world::World world;
    world.setBlock({7, 60, 9}, {2, 0});
    const ChunkMesh mesh = buildChunkMesh(world, 0, 0);
    ASSERT_EQ(mesh.opaque.size(), 36u);
    const MeshVertex& top = mesh.opaque[2 * 6];
    EXPECT_EQ(top.x, 7.0f);
    EXPECT_EQ(top.y, 61.0f);
    EXPECT_EQ(top.z, 9.0f);
    EXPECT_EQ(top.u, 0.25f);
    EXPECT_EQ(top.v, 0.1875f);
}

// Id and data far past the 16 x 16 atlas still land on a tile: 4415 - 17 * 256 = 63, so the number
// wraps modulo 256.
TEST(BuildChunkMesh, TileNumberWrapsAroundTheAtlas) {
    world::World world;
    world.setBlock({0, 10, 0}, {255, 15});
    const ChunkMesh mesh = buildChunkMesh(world, 0, 0);
    ASSERT_EQ(mesh.opaque.size(), 36u);
    // Face 5: tile 255*17 + 15*5 + 5 = 4415 -> column 15, row 3. Its c1 has corner (0, 0).
    const MeshVertex& c1 = mesh.opaque[5 * 6 + 1];
    EXPECT_EQ(c1.u, 15.0f * 0.0625f);
    EXPECT_EQ(c1.v, 3.0f * 0.0625f);
}

// One scene of blocks with its expected opaque and translucent vertex counts; each hidden face
// removes six vertices.
struct NeighbourCase {
    const char* name;
    std::vector<std::pair<BlockPos, Block>> blocks;
    std::size_t opaque;
    std::size_t translucent;
};

TEST(BuildChunkMesh, FacesBetweenNeighboursFollowTheSeeThroughRules) {
    // Two stones each lose their shared face: 72 - 12 = 60. Flowing (8) beside still (9) water
    // keeps both touching faces, 72. Two glass blocks differing only in data still hide both, 60.
    // Glass on stone and leaves beside glass keep both touching faces. The buried stone shows
    // nothing and each of its six neighbours shows five faces: 6 * 5 * 6 = 180. Blocks at y = 0
    // and y = 127 keep their faces toward the world's bottom and top.
    const NeighbourCase cases[] = {
        {"two stones side by side", {{{4, 20, 4}, {1, 0}}, {{5, 20, 4}, {1, 0}}}, 60, 0},
        {"two water blocks", {{{4, 20, 4}, {9, 0}}, {{5, 20, 4}, {9, 0}}}, 0, 60},
        {"flowing next to still water", {{{4, 20, 4}, {8, 0}}, {{5, 20, 4}, {9, 0}}}, 0, 72},
        {"glass on stone", {{{4, 20, 4}, {1, 0}}, {{4, 21, 4}, {20, 0}}}, 36, 36},
        {"glass data differs, same id", {{{4, 20, 4}, {20, 0}}, {{4, 21, 4}, {20, 3}}}, 0, 60},
        {"leaves beside glass", {{{4, 20, 4}, {18, 0}}, {{4, 20, 5}, {20, 0}}}, 0, 72},
        {"block at the bottom of the world", {{{4, 0, 4}, {7, 0}}}, 36, 0},
        {"block at the top of the world", {{{4, 127, 4}, {1, 0}}}, 36, 0},
        {"stone buried on all sides",
         {{{4, 20, 4}, {1, 0}},
          {{3, 20, 4}, {1, 0}},
          {{5, 20, 4}, {1, 0}},
          {{4, 19, 4}, {1, 0}},
          {{4, 21, 4}, {1, 0}},
          {{4, 20, 3}, {1, 0}},
          {{4, 20, 5}, {1, 0}}},
         6 * 5 * 6,
         0},
    };
    for (const NeighbourCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world per case, so blocks of one case never reach the next.
        world::World world;
        for (const auto& [pos, block] : c.blocks) world.setBlock(pos, block);
        const ChunkMesh mesh = buildChunkMesh(world, 0, 0);
        EXPECT_EQ(mesh.opaque.size(), c.opaque);
        EXPECT_EQ(mesh.translucent.size(), c.translucent);
        // Beyond the counts, each case must match the reference mesher vertex by vertex, order
        // included, since sameVertices compares index by index.
        const ChunkMesh plain = reference::buildChunkMesh(world, 0, 0);
        EXPECT_TRUE(testing::sameVertices(mesh.opaque, plain.opaque));
        EXPECT_TRUE(testing::sameVertices(mesh.translucent, plain.translucent));
    }
}

// Stone under glass: the stone's +Y face (index 2 in the opaque list) and the glass's -Y face
// (index 3 in the translucent list) share the plane y = 21.
TEST(BuildChunkMesh, GlassOnStoneEmitsBothTouchingFaces) {
    world::World world;
    world.setBlock({4, 20, 4}, {1, 0});
    world.setBlock({4, 21, 4}, {20, 0});
    const ChunkMesh mesh = buildChunkMesh(world, 0, 0);
    // The stone's top (face 2) and the glass's bottom (face 3) both appear.
    const auto stone = facesOf(mesh.opaque);
    const auto glass = facesOf(mesh.translucent);
    EXPECT_EQ(stone[2].number, 17 + 2);
    EXPECT_EQ(stone[2].first.y, 21.0f);
    // The glass tile 20 * 17 + 3 = 343 is compared modulo 256, since a number read back from u, v
    // stays below 256 (343 becomes 87).
    EXPECT_EQ(glass[3].number % 256, (20 * 17 + 3) % 256);
    EXPECT_EQ(glass[3].first.y, 21.0f);
}

TEST(BuildChunkMesh, LightComesFromTheBlocksOwnCell) {
    world::World world;
    world.setBlock({4, 20, 4}, {1, 0});
    // Bright air right in front of its +X face does not light the block.
    world.setBlockLight({5, 20, 4}, 14);
    world.findChunk({0, 0})->setSkyLight({4, 21, 4}, 15);
    ChunkMesh mesh = buildChunkMesh(world, 0, 0);
    // The block's own cell is unlit, so all 36 vertices carry 0 despite block light 14 beside it
    // and sky light 15 above it.
    for (std::size_t i = 0; i < 36; ++i) EXPECT_EQ(mesh.opaque[i].light, 0.0f);
    world.setBlockLight({4, 20, 4}, 9);
    mesh = buildChunkMesh(world, 0, 0);
    // Light is level / 15, so block light 9 in the block's own cell gives 0.6 on every vertex.
    for (std::size_t i = 0; i < 36; ++i) EXPECT_EQ(mesh.opaque[i].light, 9.0f / 15.0f);
    world.findChunk({0, 0})->setSkyLight({4, 20, 4}, 12);
    mesh = buildChunkMesh(world, 0, 0);
    // Sky light 12 in the same cell, above its block light 9, sets the face light to 12 / 15 =
    // 0.8.
    EXPECT_EQ(mesh.opaque[0].light, 12.0f / 15.0f);
}

// Only column (0, 0) holds a block. Every other column asked for, including ones at the int limits
// and about 2^27 away, must give two empty lists.
TEST(BuildChunkMesh, AbsentOrFarColumnsAreEmpty) {
    world::World world;
    world.setBlock({3, 3, 3}, {1, 0});
    for (const auto& [x, z] : {std::pair{1, 0},
                               {0, -1},
                               {-1, -1},
                               {INT32_MAX, 0},
                               {0, INT32_MIN},
                               {1 << 27, 0},
                               {-(1 << 27) - 1, 5}}) {
        const ChunkMesh mesh = buildChunkMesh(world, x, z);
        EXPECT_TRUE(mesh.opaque.empty() && mesh.translucent.empty()) << x << "," << z;
    }
}

TEST(BuildChunkMesh, MatchesPerCellReadsOnGeneratedAndEditedTerrain) {
    // Generated terrain with lit water, glass, leaves and holes near chunk
    // borders, at the world's edge and at negative coordinates.
    world::World world;
    // Fixed seeds (42 for terrain, 3 for edits) make every run build the same world.
    world::generateWorld(world, 42);
    std::mt19937 random(3);
    std::uniform_int_distribution<int> coordinate(-20, 30);
    std::uniform_int_distribution<int> height(50, 80);
    // Air appears twice among ten ids, so about one edit in five digs a hole.
    const int ids[] = {0, 0, 1, 8, 9, 18, 20, 50, 89, 255};
    std::uniform_int_distribution<int> pick(0, 9);
    std::uniform_int_distribution<int> data(0, 15);
    // x and z in -20..30 spread the edits over columns -2 to 1 at 16 cells per column.
    for (int i = 0; i < 2000; ++i) {
        world.setBlock({coordinate(random), height(random), coordinate(random)},
                       {ids[pick(random)], data(random)});
    }
    world::LightEngine().rebuild(world);
    // These two edits come after the light rebuild: glass at the top corner and water at the
    // bottom, both at negative coordinates.
    world.setBlock({-1, 127, -1}, {20, 0});
    world.setBlock({-16, 0, -17}, {9, 0});
    // The nine columns around the origin must each match the reference exactly, opaque and
    // translucent lists alike.
    for (int chunkX = -1; chunkX <= 1; ++chunkX) {
        for (int chunkZ = -1; chunkZ <= 1; ++chunkZ) {
            const ChunkMesh fast = buildChunkMesh(world, chunkX, chunkZ);
            const ChunkMesh plain = reference::buildChunkMesh(world, chunkX, chunkZ);
            ASSERT_TRUE(testing::sameVertices(fast.opaque, plain.opaque))
                << chunkX << "," << chunkZ;
            ASSERT_TRUE(testing::sameVertices(fast.translucent, plain.translucent))
                << chunkX << "," << chunkZ;
        }
    }
    // The world's outer edge at x = 0 shows its -X faces.
    const ChunkMesh edge = buildChunkMesh(world, 0, 5);
    bool outward = false;
    // A face whose first three vertices all have x = 0 lies in the plane x = 0; one such face is
    // enough.
    for (std::size_t i = 0; i + 6 <= edge.opaque.size(); i += 6) {
        outward = outward || (edge.opaque[i].x == 0.0f && edge.opaque[i + 1].x == 0.0f &&
                              edge.opaque[i + 2].x == 0.0f);
    }
    EXPECT_TRUE(outward);
}

}  // namespace
}  // namespace brix::render
