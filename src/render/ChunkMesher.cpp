#include "render/ChunkMesher.h"

#include <algorithm>
#include <array>

#include "render/BlockPalette.h"
#include "render/RenderConstants.h"
#include "world/BlockProperties.h"

namespace brix::render {

namespace {

using world::Chunk;

struct FaceCorners {
    int corner[4][3];
};

// Corners c0..c3 of each face as offsets from the block's minimum corner.
constexpr std::array<FaceCorners, 6> kFaces = {{
    {{{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}},  // +X
    {{{0, 0, 1}, {0, 1, 1}, {0, 1, 0}, {0, 0, 0}}},  // -X
    {{{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}}},  // +Y
    {{{0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}}},  // -Y
    {{{1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0, 0, 1}}},  // +Z
    {{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}},  // -Z
}};

// Place of each corner inside its atlas tile, the same for every face.
constexpr float kCornerU[4] = {0.0f, 0.0f, 1.0f, 1.0f};
constexpr float kCornerV[4] = {1.0f, 0.0f, 0.0f, 1.0f};

// Two triangles per face: c0, c1, c2 and c0, c2, c3.
constexpr int kTriangleCorners[6] = {0, 1, 2, 0, 2, 3};

// Chunk columns that can hold blocks.
constexpr std::int32_t kMinChunk = Chunk::kMinCoord;
constexpr std::int32_t kMaxChunk = Chunk::kMaxCoord;

bool faceVisible(int blockId, int neighbourId) {
    if (neighbourId == 0) return true;
    const bool neighbourTranslucent = isTranslucentBlock(neighbourId);
    if (!isTranslucentBlock(blockId)) return neighbourTranslucent;
    return !(neighbourTranslucent && neighbourId == blockId);
}

void emitFace(std::vector<MeshVertex>& out, int face, float x, float y, float z, float tileU,
              float tileV, float light) {
    const FaceCorners& corners = kFaces[static_cast<std::size_t>(face)];
    for (const int c : kTriangleCorners) {
        out.push_back({x + static_cast<float>(corners.corner[c][0]),
                       y + static_cast<float>(corners.corner[c][1]),
                       z + static_cast<float>(corners.corner[c][2]),
                       kCornerU[c] * kAtlasTile + tileU, kCornerV[c] * kAtlasTile + tileV, light});
    }
}

// The classic tile: a hash of id, data and face, wrapping in the 16 x 16 atlas.
void emitClassicFace(std::vector<MeshVertex>& out, int face, float x, float y, float z, int id,
                     int data, float light) {
    const int tile = id * 17 + data * 5 + face;
    const float tileU = static_cast<float>(tile & 15) * kAtlasTile;
    const float tileV = static_cast<float>((tile >> 4) & 15) * kAtlasTile;
    emitFace(out, face, x, y, z, tileU, tileV, light);
}

// The clear tile: the block's palette slot, the same on every face.
void emitClearFace(std::vector<MeshVertex>& out, int face, float x, float y, float z, int slot,
                   float light) {
    const float tileU = static_cast<float>(slot % kPaletteColumns) * kAtlasTile;
    const float tileV = static_cast<float>(slot / kPaletteColumns) * kAtlasTile;
    emitFace(out, face, x, y, z, tileU, tileV, light);
}

// The larger of sky and block light in a cell of a chunk; open sky where
// there is no chunk.
int lightLevel(const Chunk* chunk, int lx, int y, int lz) {
    if (!chunk) return kOpenSkyLevel;
    const int index = Chunk::cellIndex(lx, y, lz);
    return std::max(Chunk::nibble(chunk->skyLight(), index),
                    Chunk::nibble(chunk->blockLight(), index));
}

// The 128 ids of one column of cells, bottom to top.
using ColumnIds = const std::uint8_t*;
constexpr std::array<std::uint8_t, Chunk::kSizeY> kAirColumn{};

ColumnIds columnOf(const Chunk* chunk, int x, int z) {
    return chunk ? &chunk->ids()[static_cast<std::size_t>(Chunk::cellIndex(x, 0, z))]
                 : kAirColumn.data();
}

// Ids that hide every face of a solid block behind them: not air, not see-through.
struct HidingIds {
    bool hides[256];
    HidingIds() : hides() {
        for (int id = 1; id < 256; ++id) hides[id] = !world::blockProperties(id).seeThrough;
    }
};
const HidingIds kHiding;

}  // namespace

bool isTranslucentBlock(std::int32_t id) {
    return world::blockProperties(id).seeThrough;
}

// Reads the column's arrays directly instead of asking the World cell by
// cell: the column and its four side neighbours are looked up once, and
// every cell and neighbour read is an array access. Absent chunks and cells
// above or below the column read as air; the light in front of a face (the
// clear look's) reads open sky there, where the World would give 0. The
// classic look reads only the light of the block's own cell, which always
// lies in an existing chunk.
ChunkMesh buildChunkMesh(const world::World& world, std::int32_t chunkX, std::int32_t chunkZ,
                         Look look) {
    ChunkMesh mesh;
    if (chunkX < kMinChunk || chunkX > kMaxChunk || chunkZ < kMinChunk || chunkZ > kMaxChunk) {
        return mesh;
    }
    const Chunk* chunk = world.findChunk({chunkX, chunkZ});
    if (!chunk) return mesh;
    const Chunk* plusX = chunkX < kMaxChunk ? world.findChunk({chunkX + 1, chunkZ}) : nullptr;
    const Chunk* minusX = chunkX > kMinChunk ? world.findChunk({chunkX - 1, chunkZ}) : nullptr;
    const Chunk* plusZ = chunkZ < kMaxChunk ? world.findChunk({chunkX, chunkZ + 1}) : nullptr;
    const Chunk* minusZ = chunkZ > kMinChunk ? world.findChunk({chunkX, chunkZ - 1}) : nullptr;

    const std::int32_t baseX = chunkX * 16;
    const std::int32_t baseZ = chunkZ * 16;
    for (int lx = 0; lx < 16; ++lx) {
        for (int lz = 0; lz < 16; ++lz) {
            const int column = Chunk::cellIndex(lx, 0, lz);
            const ColumnIds self = columnOf(chunk, lx, lz);
            // The four side neighbours' columns, in this chunk or the next.
            const ColumnIds east = lx < 15 ? columnOf(chunk, lx + 1, lz) : columnOf(plusX, 0, lz);
            const ColumnIds west = lx > 0 ? columnOf(chunk, lx - 1, lz) : columnOf(minusX, 15, lz);
            const ColumnIds south = lz < 15 ? columnOf(chunk, lx, lz + 1) : columnOf(plusZ, lx, 0);
            const ColumnIds north = lz > 0 ? columnOf(chunk, lx, lz - 1) : columnOf(minusZ, lx, 15);
            // The light in front of each face, for the clear look.
            const auto facingLightLevel = [&](int face, int y) {
                switch (face) {
                    case 0:
                        return lx < 15 ? lightLevel(chunk, lx + 1, y, lz)
                                       : lightLevel(plusX, 0, y, lz);
                    case 1:
                        return lx > 0 ? lightLevel(chunk, lx - 1, y, lz)
                                      : lightLevel(minusX, 15, y, lz);
                    case 2:
                        return y < Chunk::kSizeY - 1 ? lightLevel(chunk, lx, y + 1, lz)
                                                     : kOpenSkyLevel;
                    case 3:
                        return y > 0 ? lightLevel(chunk, lx, y - 1, lz) : kOpenSkyLevel;
                    case 4:
                        return lz < 15 ? lightLevel(chunk, lx, y, lz + 1)
                                       : lightLevel(plusZ, lx, y, 0);
                    default:
                        return lz > 0 ? lightLevel(chunk, lx, y, lz - 1)
                                      : lightLevel(minusZ, lx, y, 15);
                }
            };
            const float fx = static_cast<float>(baseX + lx);
            const float fz = static_cast<float>(baseZ + lz);
            for (int y = 0; y < Chunk::kSizeY; ++y) {
                const int id = self[y];
                if (id == 0) continue;
                const int neighbours[6] = {
                    east[y],
                    west[y],
                    y < Chunk::kSizeY - 1 ? self[y + 1] : 0,
                    y > 0 ? self[y - 1] : 0,
                    south[y],
                    north[y],
                };
                // Most cells are solid ground surrounded by solid ground.
                if (kHiding.hides[id] && kHiding.hides[neighbours[0]] &&
                    kHiding.hides[neighbours[1]] && kHiding.hides[neighbours[2]] &&
                    kHiding.hides[neighbours[3]] && kHiding.hides[neighbours[4]] &&
                    kHiding.hides[neighbours[5]]) {
                    continue;
                }
                bool visible[6];
                for (int face = 0; face < 6; ++face)
                    visible[face] = faceVisible(id, neighbours[face]);

                const int index = column + y;
                const int data = Chunk::nibble(chunk->data(), index);
                auto& out = isTranslucentBlock(id) ? mesh.translucent : mesh.opaque;
                const float fy = static_cast<float>(y);
                if (look == Look::Classic) {
                    const int level = std::max(Chunk::nibble(chunk->skyLight(), index),
                                               Chunk::nibble(chunk->blockLight(), index));
                    const float light = static_cast<float>(level) / 15.0f;
                    for (int face = 0; face < 6; ++face) {
                        if (visible[face]) emitClassicFace(out, face, fx, fy, fz, id, data, light);
                    }
                    continue;
                }
                const int slot = paletteSlot(id, data);
                for (int face = 0; face < 6; ++face) {
                    if (!visible[face]) continue;
                    const int level = facingLightLevel(face, y);
                    emitClearFace(out, face, fx, fy, fz, slot, clearFaceLight(level, face));
                }
            }
        }
    }
    mesh.bounds = boundsOf(mesh.opaque, mesh.translucent);
    return mesh;
}

MeshBounds boundsOf(const std::vector<MeshVertex>& opaque,
                    const std::vector<MeshVertex>& translucent) {
    MeshBounds bounds;
    const auto include = [&bounds](const MeshVertex& vertex) {
        const float position[3] = {vertex.x, vertex.y, vertex.z};
        for (int axis = 0; axis < 3; ++axis) {
            if (!bounds.known || position[axis] < bounds.min[axis])
                bounds.min[axis] = position[axis];
            if (!bounds.known || position[axis] > bounds.max[axis])
                bounds.max[axis] = position[axis];
        }
        bounds.known = true;
    };
    for (const MeshVertex& vertex : opaque) include(vertex);
    for (const MeshVertex& vertex : translucent) include(vertex);
    return bounds;
}

}  // namespace brix::render
