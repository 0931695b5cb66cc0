#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "MeshComparison.h"
#include "ReferenceRenderer.h"
#include "RenderTestSupport.h"
#include "render/BlockPalette.h"
#include "render/SoftwareRenderer.h"
#include "world/LightEngine.h"
#include "world/RandomLevelSource.h"

namespace brix::render {
namespace {

using testing::Rgba;
using testing::SceneCase;

int distance(Rgb a, Rgb b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

TEST(BlockPalette, CommonBlocksAndWoolColoursAreFarApart) {
    // Blocks a player meets every minute must not be mistaken for each other.
    const Block common[] = {
        {1, 0},  {2, 0},  {3, 0},  {4, 0},  {5, 0},  {7, 0},  {9, 0},  {11, 0}, {12, 0},
        {13, 0}, {14, 0}, {15, 0}, {16, 0}, {17, 0}, {18, 0}, {20, 0}, {41, 0}, {42, 0},
        {45, 0}, {49, 0}, {56, 0}, {57, 0}, {89, 0}, {22, 0}, {79, 0}, {80, 0},
    };
    for (const Block& a : common) {
        for (const Block& b : common) {
            if (&a == &b) continue;
            EXPECT_GE(distance(clearBlockColour(a.id, 0), clearBlockColour(b.id, 0)), 30)
                << a.id << " vs " << b.id;
        }
    }
    for (int a = 0; a < 16; ++a) {
        for (int b = a + 1; b < 16; ++b) {
            EXPECT_GE(distance(clearBlockColour(35, a), clearBlockColour(35, b)), 40)
                << "wool " << a << " vs " << b;
        }
    }
}

TEST(BlockPalette, ColoursFollowTheBlocksNature) {
    const Rgb grass = clearBlockColour(2, 0);
    EXPECT_GT(grass.g, grass.r);
    EXPECT_GT(grass.g, grass.b);
    const Rgb water = clearBlockColour(9, 0);
    EXPECT_GT(water.b, water.r + 100);
    const Rgb lava = clearBlockColour(11, 0);
    EXPECT_GT(lava.r, lava.b + 150);
    const Rgb gold = clearBlockColour(41, 0);
    EXPECT_GT(gold.r, 200);
    EXPECT_GT(gold.g, 180);
    EXPECT_LT(gold.b, 100);
    // Stone is a neutral grey; red wool is red, black wool dark.
    const Rgb stone = clearBlockColour(1, 0);
    EXPECT_EQ(stone.r, stone.g);
    EXPECT_EQ(stone.g, stone.b);
    EXPECT_GT(clearBlockColour(35, 14).r, clearBlockColour(35, 14).g + 100);
    EXPECT_LT(clearBlockColour(35, 15).r, 40);
}

TEST(BlockPalette, SlotsAreOnePerIdAndOnePerWoolColour) {
    EXPECT_EQ(paletteSlot(1, 0), 1);
    EXPECT_EQ(paletteSlot(1, 9), 1);  // data matters for wool only
    EXPECT_EQ(paletteSlot(255, 15), 255);
    EXPECT_EQ(paletteSlot(35, 0), 256);
    EXPECT_EQ(paletteSlot(35, 15), 271);
    // The stored id and data of a chunk: id & 0xFF, data & 0xF.
    EXPECT_EQ(paletteSlot(300, 0), 44);
    EXPECT_EQ(paletteSlot(35 + 256, 17), 257);
    EXPECT_EQ(clearBlockColour(1, 0), clearBlockColour(257, 3));
    // Every slot's float colour is its byte colour.
    const PaletteColours& table = clearPaletteColours();
    EXPECT_EQ(table.rgb[2][1], static_cast<float>(clearBlockColour(2, 0).g));
    EXPECT_EQ(table.rgb[256 + 14][0], static_cast<float>(clearBlockColour(35, 14).r));
}

TEST(ClearFaceLight, TopIsBrightestBottomDarkestAndLightRaisesEveryFace) {
    EXPECT_EQ(clearFaceLight(15, 2), 1.0f);
    for (int level = 0; level <= 15; ++level) {
        EXPECT_GT(clearFaceLight(level, 2), clearFaceLight(level, 0));
        EXPECT_EQ(clearFaceLight(level, 0), clearFaceLight(level, 1));
        EXPECT_GT(clearFaceLight(level, 0), clearFaceLight(level, 4));
        EXPECT_EQ(clearFaceLight(level, 4), clearFaceLight(level, 5));
        EXPECT_GT(clearFaceLight(level, 4), clearFaceLight(level, 3));
        if (level > 0) {
            EXPECT_GT(clearFaceLight(level, 2), clearFaceLight(level - 1, 2));
        }
    }
    // Unlit faces stay faintly visible; levels out of range are clamped.
    EXPECT_NEAR(clearFaceLight(0, 2), 0.2f + 0.8f * std::pow(0.8f, 15.0f), 1e-6);
    EXPECT_EQ(clearFaceLight(-3, 2), clearFaceLight(0, 2));
    EXPECT_EQ(clearFaceLight(99, 2), 1.0f);
}

// The light of each face of the single block in a one-block mesh, by face.
std::vector<float> faceLights(const std::vector<MeshVertex>& vertices) {
    std::vector<float> lights;
    for (std::size_t i = 0; i + 6 <= vertices.size(); i += 6) lights.push_back(vertices[i].light);
    return lights;
}

TEST(ClearLookMesh, FacesTakeTheLightOfTheCellInFrontShadedByDirection) {
    world::World world;
    world.setBlock({4, 20, 4}, {2, 0});
    world::Chunk& chunk = *world.findChunk({0, 0});
    chunk.setSkyLight({4, 21, 4}, 15);   // open sky above
    chunk.setBlockLight({5, 20, 4}, 9);  // a lamp's glow on the +X side
    chunk.setSkyLight({4, 20, 4}, 0);    // the block's own cell is dark
    const ChunkMesh mesh = buildChunkMesh(world, 0, 0, Look::Clear);
    ASSERT_EQ(mesh.opaque.size(), 36u);
    const std::vector<float> expected = {clearFaceLight(9, 0),  clearFaceLight(0, 1),
                                         clearFaceLight(15, 2), clearFaceLight(0, 3),
                                         clearFaceLight(0, 4),  clearFaceLight(0, 5)};
    EXPECT_EQ(faceLights(mesh.opaque), expected);
    // The classic look keeps the block's own, dark cell on every face.
    for (const float light : faceLights(buildChunkMesh(world, 0, 0).opaque)) EXPECT_EQ(light, 0.0f);
}

TEST(ClearLookMesh, FacesLookingOutOfTheWorldSeeOpenSky) {
    world::World world;
    world.setBlock({0, 127, 15}, {1, 0});  // at the top, on the chunk's -X and +Z edges
    world.setBlock({5, 0, 5}, {1, 0});     // at the bottom
    const ChunkMesh mesh = buildChunkMesh(world, 0, 0, Look::Clear);
    const std::vector<float> lights = faceLights(mesh.opaque);
    // Block (0, 127, 15) comes first: -X, +Y and +Z look out of the world,
    // the rest into dark air of the chunk (no light was computed). Block
    // (5, 0, 5): only its bottom looks out, below the world.
    const std::vector<float> expected = {
        clearFaceLight(0, 0),  clearFaceLight(15, 1), clearFaceLight(15, 2), clearFaceLight(0, 3),
        clearFaceLight(15, 4), clearFaceLight(0, 5),  clearFaceLight(0, 0),  clearFaceLight(0, 1),
        clearFaceLight(0, 2),  clearFaceLight(15, 3), clearFaceLight(0, 4),  clearFaceLight(0, 5)};
    EXPECT_EQ(lights, expected);
}

TEST(ClearLookMesh, EveryFaceOfABlockUsesItsPaletteSlot) {
    world::World world;
    world.setBlock({1, 10, 1}, {35, 14});  // red wool: slot 270 = column 14, row 8
    world.setBlock({5, 10, 5}, {2, 0});    // grass: slot 2
    const ChunkMesh mesh = buildChunkMesh(world, 0, 0, Look::Clear);
    ASSERT_EQ(mesh.opaque.size(), 72u);
    for (std::size_t i = 0; i < 72; i += 6) {
        // c1 lies at the tile's (0, 0) corner.
        const MeshVertex& corner = mesh.opaque[i + 1];
        const int slot = i < 36 ? 270 : 2;
        EXPECT_EQ(corner.u, static_cast<float>(slot % 32) * 0.0625f) << i;
        EXPECT_EQ(corner.v, static_cast<float>(slot / 32) * 0.0625f) << i;
    }
}

// Generated terrain with water, glass, leaves, lamps, wool of every colour
// and holes, around chunk borders, the world's edge and negative
// coordinates, light rebuilt.
const world::World& sceneWorld() {
    static const world::World world = [] {
        world::World w;
        world::generateWorld(w, 42);
        std::mt19937 random(11);
        std::uniform_int_distribution<int> coordinate(-20, 40);
        std::uniform_int_distribution<int> height(55, 80);
        const int ids[] = {0, 0, 1, 4, 8, 9, 12, 18, 20, 35, 35, 41, 50, 89, 255};
        std::uniform_int_distribution<int> pick(0, 14);
        std::uniform_int_distribution<int> data(0, 15);
        for (int i = 0; i < 3000; ++i) {
            w.setBlock({coordinate(random), height(random), coordinate(random)},
                       {ids[pick(random)], data(random)});
        }
        testing::fill(w, {120, 60, 130}, {126, 66, 136}, {9, 0});
        for (int d = 0; d < 16; ++d)
            testing::fill(w, {118 + d, 74, 120}, {118 + d, 76, 121}, {35, d});
        w.setBlock({127, 74, 127}, {89, 0});
        world::LightEngine().rebuild(w);
        w.setBlock({-1, 127, -1}, {20, 0});
        return w;
    }();
    return world;
}

TEST(ClearLookMesh, MatchesPerCellReads) {
    for (int chunkX = -2; chunkX <= 2; ++chunkX) {
        for (int chunkZ = -2; chunkZ <= 2; ++chunkZ) {
            const ChunkMesh fast = buildChunkMesh(sceneWorld(), chunkX, chunkZ, Look::Clear);
            const ChunkMesh plain =
                reference::buildChunkMesh(sceneWorld(), chunkX, chunkZ, Look::Clear);
            ASSERT_TRUE(testing::sameVertices(fast.opaque, plain.opaque))
                << chunkX << "," << chunkZ;
            ASSERT_TRUE(testing::sameVertices(fast.translucent, plain.translucent))
                << chunkX << "," << chunkZ;
        }
    }
    // Chunk (7, 8) holds the pond.
    const ChunkMesh fast = buildChunkMesh(sceneWorld(), 7, 8, Look::Clear);
    EXPECT_FALSE(fast.translucent.empty());
    EXPECT_TRUE(testing::sameVertices(
        fast.opaque, reference::buildChunkMesh(sceneWorld(), 7, 8, Look::Clear).opaque));
}

TEST(ClearLookShading, MatchesThePlainVersionOverManyInputs) {
    // Atlas positions over the whole 32 x 16 palette and beyond its edges.
    for (const bool blend : {false, true}) {
        for (float u = -0.05f; u <= 2.1f; u += 0.0191f) {
            for (float v = -0.05f; v <= 1.05f; v += 0.0411f) {
                for (const float light : {-0.5f, 0.0f, 0.3f, 0.72f, 1.0f, 1.5f}) {
                    for (const float d : {0.1f, 24.0f, 30.5f, 500.0f}) {
                        Framebuffer a = testing::skyFrame(1, 1), b = testing::skyFrame(1, 1);
                        DepthBuffer da = testing::emptyDepth(1, 1), db = testing::emptyDepth(1, 1);
                        shadePixel(a, da, 0, 0, d, u, v, light, blend, true, Look::Clear);
                        reference::shadePixel(b, db, 0, 0, d, u, v, light, blend, true,
                                              Look::Clear);
                        ASSERT_EQ(a.pixels, b.pixels) << u << " " << v << " " << light << " " << d;
                    }
                }
            }
        }
    }
}

TEST(ClearLookShading, LitGrassTopIsItsPaletteColour) {
    // Slot 2, even checker cell, full light, near: the palette colour itself;
    // an odd cell is 0.86 of it; at light 0.5 half of it.
    const Rgb grass = clearBlockColour(2, 0);
    const float u = 2.0f / 16.0f + 0.5f / 64.0f;
    const float v = 0.5f / 64.0f;
    Framebuffer frame = testing::skyFrame(3, 1);
    DepthBuffer depth = testing::emptyDepth(3, 1);
    shadePixel(frame, depth, 0, 0, 5.0f, u, v, 1.0f, false, true, Look::Clear);
    shadePixel(frame, depth, 1, 0, 5.0f, u + 1.0f / 64.0f, v, 1.0f, false, true, Look::Clear);
    shadePixel(frame, depth, 2, 0, 5.0f, u, v, 0.5f, false, true, Look::Clear);
    EXPECT_EQ(testing::pixelAt(frame, 0, 0), (Rgba{grass.r, grass.g, grass.b, 255}));
    const auto scaled = [](std::uint8_t c, float f) {
        return static_cast<int>(static_cast<float>(c) * f);
    };
    EXPECT_EQ(testing::pixelAt(frame, 1, 0),
              (Rgba{scaled(grass.r, 0.86f), scaled(grass.g, 0.86f), scaled(grass.b, 0.86f), 255}));
    EXPECT_EQ(testing::pixelAt(frame, 2, 0),
              (Rgba{scaled(grass.r, 0.5f), scaled(grass.g, 0.5f), scaled(grass.b, 0.5f), 255}));
}

TEST(ClearLookRasterizer, MatchesThePlainVersionIncludingScreenEdges) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> position(-30.0f, 70.0f);
    std::uniform_real_distribution<float> atlas(0.0f, 2.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_real_distribution<float> depthOf(0.1f, 80.0f);
    Framebuffer fast = testing::skyFrame(41, 29), plain = fast;
    DepthBuffer fastDepth = testing::emptyDepth(41, 29), plainDepth = fastDepth;
    for (int i = 0; i < 400; ++i) {
        const auto vertex = [&] {
            return ProjectedVertex{position(random),
                                   position(random),
                                   depthOf(random),
                                   atlas(random),
                                   unit(random),
                                   unit(random),
                                   true};
        };
        const ScreenTriangle t{vertex(), vertex(), vertex(), 0.0f};
        const bool blend = i % 3 == 0;
        rasterizeTriangle(fast, fastDepth, t, blend, !blend, Look::Clear);
        reference::rasterizeTriangle(plain, plainDepth, t, blend, !blend, Look::Clear);
    }
    ASSERT_EQ(fast.pixels, plain.pixels);
    ASSERT_EQ(fastDepth, plainDepth);
}

const SceneCase kScenes[] = {
    {"spawn, looking at the wool wall", {126.0, 76.0, 131.0, 3.3, -0.3, 0}, 320, 200, 1, {}},
    {"over the pond, looking down",
     {123.3, 70.2, 127.9, 2.7, -0.6, 0},
     200,
     160,
     1,
     {{123, 66, 133}, true}},
    {"at the world's corner", {-3.0, 90.0, -2.0, 0.8, -0.5, 0}, 256, 160, 2, {}},
};

TEST(ClearLookFrame, MatchesThePlainRendererWithAnyNumberOfThreads) {
    for (const SceneCase& c : kScenes) {
        SCOPED_TRACE(c.name);
        const Framebuffer plain = reference::renderFrame(sceneWorld(), c.camera, c.width, c.height,
                                                         c.radius, c.selection, Look::Clear);
        testing::expectEveryThreadCountDrawsThePlainFrame(sceneWorld(), c, plain, Look::Clear);
        // The looks differ in the picture, not in what is drawn where: the
        // classic frame of the same scene is a different image.
        EXPECT_NE(
            renderFrame(sceneWorld(), c.camera, c.width, c.height, c.radius, c.selection).pixels,
            plain.pixels);
    }
}

TEST(ClearLookFrame, PinnedImageOfTheSpawn) {
    // Checked by eye (written out with brix-render --look clear) and against
    // the plain renderer; a change here means the picture changed.
    world::World generated;
    world::generateWorld(generated, 42);
    world::LightEngine().rebuild(generated);
    const Camera camera{128.0, 73.62, 128.0, 0.6, -0.25, 0};
    const BlockSelection selection{{131, 71, 132}, true};
    const Framebuffer frame = renderFrame(generated, camera, 848, 480, 1, selection, Look::Clear);
    EXPECT_EQ(
        frame.pixels,
        reference::renderFrame(generated, camera, 848, 480, 1, selection, Look::Clear).pixels);
    EXPECT_EQ(testing::frameHash(frame), 0xec3aab564b1babe5ULL)
        << std::hex << testing::frameHash(frame);
}

}  // namespace
}  // namespace brix::render
