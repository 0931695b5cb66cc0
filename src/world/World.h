#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "world/Chunk.h"
#include "world/GameArea.h"
#include "world/Types.h"

namespace brix::world {

// FNV-1a over each coordinate's four bytes, combined boost-style.
struct ChunkPosHash {
    std::size_t operator()(const ChunkPos& pos) const noexcept;
};

// Floor division by 16, defined for every int32.
inline ChunkPos chunkPosOf(std::int32_t x, std::int32_t z) {
    return {x >> 4, z >> 4};
}
inline BlockPos localPosOf(BlockPos pos) {
    return {pos.x & 15, pos.y, pos.z & 15};
}

// A number never handed out before in this process, larger than every
// earlier one. Versions drawn from it never repeat, not even across copies
// of a world, so a cache that saw a version once can trust it.
std::uint64_t freshVersion();

// Every block of the world with its light, as a map of chunk columns.
// Unbounded in x and z, 128 high; chunks exist only while they hold a
// non-air block. Copying a World copies every chunk.
class World {
public:
    using ChunkMap = std::unordered_map<ChunkPos, Chunk, ChunkPosHash>;

    World() = default;
    // A copy or a move is a new chunk set to whoever watches the versions:
    // the target draws a fresh one and never takes over the source's.
    World(const World& other);
    World(World&& other) noexcept;
    World& operator=(const World& other);
    World& operator=(World&& other) noexcept;
    ~World() = default;

    Block getBlock(BlockPos pos) const;
    void setBlock(BlockPos pos, const Block& block);
    int getHeight(int x, int z) const;

    std::uint8_t getSkyLight(BlockPos pos) const;
    std::uint8_t getBlockLight(BlockPos pos) const;
    void setBlockLight(BlockPos pos, std::uint8_t level);
    bool hasChunkAt(BlockPos pos) const;

    void forEachChunk(const std::function<void(Chunk&)>& callback);
    void clear();

    // Replaces the chunk at pos by a zero chunk that fill writes (reusing the
    // old chunk's memory); the chunk is kept only when fill leaves a non-air
    // block in it.
    void buildChunk(ChunkPos pos, const std::function<void(Chunk&)>& fill);
    // Removes every chunk for which remove returns true.
    void eraseChunksIf(const std::function<bool(const Chunk&)>& remove);

    // Changes whenever a chunk is created or removed, and on assignment, so
    // callers can tell whether the set of chunks stayed the same across an
    // edit. A fresh version each time: it never returns to an earlier value.
    std::uint64_t chunkSetVersion() const { return chunkSetVersion_; }

    // Direct chunk access for hot loops; null when the chunk does not exist.
    const Chunk* findChunk(ChunkPos pos) const {
        if (inAreaIndex(pos)) return areaChunks_[areaIndexOf(pos)];
        const auto it = chunks_.find(pos);
        return it == chunks_.end() ? nullptr : &it->second;
    }
    Chunk* findChunk(ChunkPos pos) {
        return const_cast<Chunk*>(static_cast<const World&>(*this).findChunk(pos));
    }
    const ChunkMap& chunks() const { return chunks_; }
    // Mutable chunks for in-place light work; never insert or erase through it.
    ChunkMap& chunks() { return chunks_; }

    static bool validY(std::int32_t y) { return y >= 0 && y < Chunk::kSizeY; }

private:
    // The chunks of the game area, found without hashing: nearly every
    // lookup falls there. The pointers name nodes of chunks_, which stay
    // put until their chunk is erased.
    static constexpr std::int32_t kAreaChunksX = kAreaSizeX / Chunk::kSizeX;
    static constexpr std::int32_t kAreaChunksZ = kAreaSizeZ / Chunk::kSizeZ;
    static constexpr std::size_t kAreaChunkCount =
        static_cast<std::size_t>(kAreaChunksX) * static_cast<std::size_t>(kAreaChunksZ);
    static bool inAreaIndex(ChunkPos pos) {
        return static_cast<std::uint32_t>(pos.x) < static_cast<std::uint32_t>(kAreaChunksX) &&
               static_cast<std::uint32_t>(pos.z) < static_cast<std::uint32_t>(kAreaChunksZ);
    }
    static std::size_t areaIndexOf(ChunkPos pos) {
        return static_cast<std::size_t>(pos.x) * kAreaChunksZ + static_cast<std::size_t>(pos.z);
    }
    void noteChunk(ChunkPos pos, Chunk* chunk) {
        if (inAreaIndex(pos)) areaChunks_[areaIndexOf(pos)] = chunk;
    }
    void rebuildAreaIndex();

    ChunkMap chunks_;
    std::array<Chunk*, kAreaChunkCount> areaChunks_{};
    std::uint64_t chunkSetVersion_ = freshVersion();
};

}  // namespace brix::world
