#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "render/ChunkMesher.h"
#include "render/Framebuffer.h"
#include "render/Look.h"
#include "render/WorkerPool.h"
#include "world/World.h"

namespace brix::render {

// The chunk columns around the camera as the frame draws them, split so that
// the shared world is read only briefly:
// - snapshot, while the caller holds the world's lock, copies the chunks
//   around the camera whose version changed since the last snapshot into a
//   private world (and nothing else);
// - meshes, without the lock, meshes again only the columns whose version or
//   look changed, from the private copy, and lists the meshes in drawing order.
// A column's version must change whenever one of its cells, or a cell beside
// it, changes block or light; the game state keeps such versions. Columns
// far from the camera are forgotten, so memory stays bounded by the radius.
class ChunkMeshCache {
public:
    using VersionOf = std::function<std::uint64_t(ChunkPos)>;

    // Brings the private copy up to date for the columns within chunkRadius
    // of the camera's column and their neighbours. A change of the world's set
    // of chunks counts as a change of every column.
    void snapshot(const world::World& world, const VersionOf& versionOf, const Camera& camera,
                  std::int32_t chunkRadius);

    // The meshes of the snapshot's columns in drawing order (x outer, z
    // inner; columns without a chunk are left out), rebuilt on the pool where
    // out of date. Valid until the next call of snapshot or meshes.
    const std::vector<const ChunkMesh*>& meshes(WorkerPool& pool, Look look);

    // The columns of the last snapshot, in the order meshes lists them.
    const std::vector<ChunkPos>& columns() const { return columns_; }
    // Columns meshed by the last call of meshes (for tests and benchmarks).
    std::size_t lastRebuilt() const { return lastRebuilt_; }
    // Columns copied from the world by the last call of snapshot: the part of
    // its time that grows with what changed.
    std::size_t lastCopied() const { return lastCopied_; }

private:
    struct CopiedChunk {
        std::uint64_t version = 0;
        // The snapshot that last compared this column's version.
        std::uint64_t checkedIn = 0;
        bool present = false;
    };
    struct CachedMesh {
        std::uint64_t version = 0;
        Look look = Look::Classic;
        bool built = false;
        std::unique_ptr<ChunkMesh> mesh;
    };

    void forgetFarColumns(std::int64_t centreX, std::int64_t centreZ, std::int64_t keep);

    world::World copy_;
    std::unordered_map<ChunkPos, CopiedChunk, world::ChunkPosHash> copied_;
    std::unordered_map<ChunkPos, CachedMesh, world::ChunkPosHash> cached_;
    const world::World* source_ = nullptr;
    std::uint64_t sourceChunkSet_ = 0;
    bool anySnapshot_ = false;
    std::vector<ChunkPos> columns_;
    // Per column of the snapshot: the version it was copied at.
    std::vector<std::uint64_t> columnVersions_;
    std::vector<std::size_t> stale_;
    std::vector<CachedMesh*> staleEntries_;
    std::vector<const ChunkMesh*> ordered_;
    std::size_t lastRebuilt_ = 0;
    std::uint64_t serial_ = 0;
    std::size_t lastCopied_ = 0;
};

}  // namespace brix::render
