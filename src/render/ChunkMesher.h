#pragma once

#include <cstdint>
#include <vector>

#include "render/Look.h"
#include "world/World.h"

namespace brix::render {

// One corner of a block face: world position, atlas coordinates, light 0..1.
struct MeshVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    float light = 0.0f;
};

// The visible faces of one chunk column, six vertices (two triangles) per
// face; see-through blocks are kept apart so they can be drawn last.
// The smallest box holding every vertex of a mesh. Not known for a mesh
// with no vertices, nor for one put together by hand: such a box leaves
// nothing out.
struct MeshBounds {
    float min[3] = {0.0f, 0.0f, 0.0f};
    float max[3] = {0.0f, 0.0f, 0.0f};
    bool known = false;
};

struct ChunkMesh {
    std::vector<MeshVertex> opaque;
    std::vector<MeshVertex> translucent;
    MeshBounds bounds;
};

// The box around both vertex lists.
MeshBounds boundsOf(const std::vector<MeshVertex>& opaque,
                    const std::vector<MeshVertex>& translucent);

// True for the see-through ids: water (8, 9), leaves (18) and glass (20).
bool isTranslucentBlock(std::int32_t id);

// Meshes the column (chunkX, chunkZ): cells by x, then z, then y, faces
// 0..5 (+X, -X, +Y, -Y, +Z, -Z) per cell. A face is emitted when the
// neighbour in front of it does not hide it. The look decides the atlas
// tile and the light of a face: classic uses the hashed tile of id, data
// and face and the light of the block's own cell; clear uses the block's
// palette slot and the light of the cell the face looks into, shaded by the
// face's direction.
ChunkMesh buildChunkMesh(const world::World& world, std::int32_t chunkX, std::int32_t chunkZ,
                         Look look = Look::Classic);

}  // namespace brix::render
