#include "render/ChunkMeshCache.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "render/SoftwareRenderer.h"

namespace brix::render {

namespace {

// Columns this far (in chunks, either axis) beyond the radius are kept, so a
// player stepping back and forth over a chunk border does not copy and mesh
// the same columns again and again.
constexpr std::int64_t kKeepMargin = 2;

std::int64_t chebyshev(ChunkPos a, std::int64_t x, std::int64_t z) {
    return std::max(std::llabs(static_cast<std::int64_t>(a.x) - x),
                    std::llabs(static_cast<std::int64_t>(a.z) - z));
}

}  // namespace

void ChunkMeshCache::snapshot(const world::World& world, const VersionOf& versionOf,
                              const Camera& camera, std::int32_t chunkRadius) {
    if (!anySnapshot_ || world.chunkSetVersion() != sourceChunkSet_ || &world != source_) {
        // Chunks came or went: light may have moved anywhere, so start over.
        copy_.clear();
        copied_.clear();
        for (auto& entry : cached_) entry.second.built = false;
        sourceChunkSet_ = world.chunkSetVersion();
        source_ = &world;
        anySnapshot_ = true;
    }

    columns_ = columnsInRange(world, camera, chunkRadius);
    columnVersions_.clear();
    ++serial_;
    lastCopied_ = 0;
    // Most columns are reached up to five times (as themselves and as a
    // neighbour); each is asked for its version once per snapshot, and only
    // a changed one is copied, over the old copy in a single pass.
    // Returns the column's version (0 where the world has no chunk).
    const auto copyColumn = [&](ChunkPos pos) -> std::uint64_t {
        const world::Chunk* source = world.findChunk(pos);
        if (source == nullptr) return 0;
        CopiedChunk& copied = copied_[pos];
        if (copied.checkedIn == serial_) return copied.version;
        copied.checkedIn = serial_;
        const std::uint64_t version = versionOf(pos);
        if (copied.present && copied.version == version) return version;
        if (world::Chunk* existing = copy_.findChunk(pos)) {
            *existing = *source;
        } else {
            copy_.buildChunk(pos, [&](world::Chunk& chunk) { chunk = *source; });
        }
        copied.version = version;
        copied.present = true;
        ++lastCopied_;
        return version;
    };
    for (const ChunkPos& pos : columns_) {
        columnVersions_.push_back(copyColumn(pos));
        // A column's border faces depend on the blocks beside it.
        if (pos.x < world::Chunk::kMaxCoord) copyColumn({pos.x + 1, pos.z});
        if (pos.x > world::Chunk::kMinCoord) copyColumn({pos.x - 1, pos.z});
        if (pos.z < world::Chunk::kMaxCoord) copyColumn({pos.x, pos.z + 1});
        if (pos.z > world::Chunk::kMinCoord) copyColumn({pos.x, pos.z - 1});
    }

    forgetFarColumns(chunkOfCoordinate(camera.x), chunkOfCoordinate(camera.z),
                     static_cast<std::int64_t>(std::max(chunkRadius, 0)) + 1 + kKeepMargin);
}

void ChunkMeshCache::forgetFarColumns(std::int64_t centreX, std::int64_t centreZ,
                                      std::int64_t keep) {
    const auto far = [&](ChunkPos pos) { return chebyshev(pos, centreX, centreZ) > keep; };
    std::erase_if(cached_, [&](const auto& entry) { return far(entry.first); });
    if (std::any_of(copied_.begin(), copied_.end(),
                    [&](const auto& entry) { return far(entry.first); })) {
        std::erase_if(copied_, [&](const auto& entry) { return far(entry.first); });
        copy_.eraseChunksIf([&](const world::Chunk& chunk) { return far(chunk.position()); });
    }
}

const std::vector<const ChunkMesh*>& ChunkMeshCache::meshes(WorkerPool& pool, Look look) {
    stale_.clear();
    staleEntries_.clear();
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        CachedMesh& entry = cached_[columns_[i]];
        if (entry.built && entry.version == columnVersions_[i] && entry.look == look) continue;
        entry.built = false;
        entry.version = columnVersions_[i];
        entry.look = look;
        if (!entry.mesh) entry.mesh = std::make_unique<ChunkMesh>();
        stale_.push_back(i);
        staleEntries_.push_back(&entry);
    }
    // Meshing reads only the private copy, so the pieces need no lock.
    pool.run(stale_.size(), [&](std::size_t k) {
        const ChunkPos pos = columns_[stale_[k]];
        *staleEntries_[k]->mesh = buildChunkMesh(copy_, pos.x, pos.z, look);
        staleEntries_[k]->built = true;
    });
    lastRebuilt_ = stale_.size();

    ordered_.clear();
    for (const ChunkPos& pos : columns_) ordered_.push_back(cached_[pos].mesh.get());
    return ordered_;
}

}  // namespace brix::render
