#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "render/ChunkMesher.h"
#include "render/Look.h"
#include "world/World.h"

// Mesh comparisons shared by the render tests and the request fuzz target
// (no test framework here).
namespace brix::render::testing {

inline bool sameVertices(const std::vector<MeshVertex>& a, const std::vector<MeshVertex>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z || a[i].u != b[i].u ||
            a[i].v != b[i].v || a[i].light != b[i].light) {
            return false;
        }
    }
    return true;
}

inline bool sameMesh(const ChunkMesh& a, const ChunkMesh& b) {
    return sameVertices(a.opaque, b.opaque) && sameVertices(a.translucent, b.translucent);
}

// Each column whose cached mesh differs from one built afresh from the
// world, with both vertex counts; empty when every mesh matches.
inline std::string staleMeshes(const world::World& world, const std::vector<ChunkPos>& columns,
                               const std::vector<const ChunkMesh*>& meshes, Look look) {
    if (columns.size() != meshes.size()) {
        return std::to_string(columns.size()) + " columns but " + std::to_string(meshes.size()) +
               " meshes\n";
    }
    std::string stale;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ChunkMesh fresh = buildChunkMesh(world, columns[i].x, columns[i].z, look);
        if (meshes[i] != nullptr && sameMesh(*meshes[i], fresh)) continue;
        stale += "column " + std::to_string(columns[i].x) + "," + std::to_string(columns[i].z);
        if (meshes[i] == nullptr) {
            stale += ": no mesh\n";
            continue;
        }
        stale += ": cached " + std::to_string(meshes[i]->opaque.size()) + " + " +
                 std::to_string(meshes[i]->translucent.size()) + " vertices, fresh " +
                 std::to_string(fresh.opaque.size()) + " + " +
                 std::to_string(fresh.translucent.size()) + "\n";
    }
    return stale;
}

}  // namespace brix::render::testing
