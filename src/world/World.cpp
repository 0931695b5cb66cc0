/*
 * Stores chunks in a hash map keyed by chunk position and mirrors the game-area chunks in a fixed
 * pointer array. noteChunk keeps that array in step on each single insert or erase, and
 * rebuildAreaIndex refills it after bulk changes. setBlock creates a chunk only for a non-air
 * write and drops it once it holds only air. Each change to the chunk set draws a new version from
 * a process-wide counter. Reads outside the height range or in a missing chunk return zero, and
 * writes there do nothing.
 */
#include "world/World.h"

#include <atomic>

namespace brix::world {

namespace {

// Uses the standard 64-bit FNV-1a offset basis and prime over the value's two's-complement bytes,
// lowest first, so negative coordinates hash like any other.
std::uint64_t fnv1a(std::int32_t value) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        hash ^= (bits >> (8 * i)) & 0xFF;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::atomic<std::uint64_t> lastVersion{0};

}  // namespace

std::uint64_t freshVersion() {
    // Relaxed order is enough because only uniqueness and growth matter. fetch_add returns the old
    // value, so the first version is 1.
    return lastVersion.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::size_t ChunkPosHash::operator()(const ChunkPos& pos) const noexcept {
    const std::uint64_t h1 = fnv1a(pos.x);
    const std::uint64_t h2 = fnv1a(pos.z);
    return static_cast<std::size_t>(h1 ^ (h2 + 0x9e3779b97f4a7c15ULL + (h1 << 6) + (h1 >> 2)));
}

// The copy's chunks sit in new nodes, so the index must point at them and not at other's. The
// version comes fresh from the member initializer.
World::World(const World& other) : chunks_(other.chunks_) {
    rebuildAreaIndex();
}

World::World(World&& other) noexcept : chunks_(std::move(other.chunks_)) {
    rebuildAreaIndex();
    // Clearing and reindexing leaves the source a valid empty world with a new version of its own.
    other.chunks_.clear();
    other.rebuildAreaIndex();
    other.chunkSetVersion_ = freshVersion();
}

World& World::operator=(const World& other) {
    if (this != &other) {
        chunks_ = other.chunks_;
        chunkSetVersion_ = freshVersion();
        rebuildAreaIndex();
    }
    return *this;
}

World& World::operator=(World&& other) noexcept {
    if (this != &other) {
        chunks_ = std::move(other.chunks_);
        chunkSetVersion_ = freshVersion();
        rebuildAreaIndex();
        other.chunks_.clear();
        other.rebuildAreaIndex();
        other.chunkSetVersion_ = freshVersion();
    }
    return *this;
}

void World::rebuildAreaIndex() {
    // The array is nulled first so that area positions whose chunk is gone lose their pointer.
    areaChunks_.fill(nullptr);
    for (auto& [pos, chunk] : chunks_) noteChunk(pos, &chunk);
}

Block World::getBlock(BlockPos pos) const {
    if (!validY(pos.y)) return {};
    const Chunk* chunk = findChunk(chunkPosOf(pos.x, pos.z));
    return chunk ? chunk->getBlock(localPosOf(pos)) : Block{};
}

void World::setBlock(BlockPos pos, const Block& block) {
    if (!validY(pos.y)) return;
    const ChunkPos chunkPos = chunkPosOf(pos.x, pos.z);
    Chunk* chunk = findChunk(chunkPos);
    if (chunk == nullptr) {
        // Writing air into a missing chunk would only create an empty chunk.
        if (block.id == 0) return;
        chunk = &chunks_.try_emplace(chunkPos, chunkPos).first->second;
        noteChunk(chunkPos, chunk);
        chunkSetVersion_ = freshVersion();
    }
    chunk->setBlock(localPosOf(pos), block);
    // For example, setting the last non-air block of a chunk to air erases that chunk and draws a
    // new version.
    if (chunk->isEmpty()) {
        chunks_.erase(chunkPos);
        noteChunk(chunkPos, nullptr);
        chunkSetVersion_ = freshVersion();
    }
}

void World::clear() {
    chunks_.clear();
    areaChunks_.fill(nullptr);
    chunkSetVersion_ = freshVersion();
}

void World::eraseChunksIf(const std::function<bool(const Chunk&)>& remove) {
    const auto erased =
        std::erase_if(chunks_, [&](const auto& entry) { return remove(entry.second); });
    if (erased > 0) {
        rebuildAreaIndex();
        chunkSetVersion_ = freshVersion();
    }
}

void World::buildChunk(ChunkPos pos, const std::function<void(Chunk&)>& fill) {
    auto [it, inserted] = chunks_.try_emplace(pos, pos);
    // A reused chunk is cleared so that fill always starts from zero.
    if (!inserted) it->second.clear();
    noteChunk(pos, &it->second);
    fill(it->second);
    if (it->second.isEmpty()) {
        chunks_.erase(it);
        noteChunk(pos, nullptr);
    }
    // A version is drawn even when a chunk was replaced in place, so any rebuild counts as a
    // change.
    chunkSetVersion_ = freshVersion();
}

int World::getHeight(int x, int z) const {
    const Chunk* chunk = findChunk(chunkPosOf(x, z));
    // x & 15 gives the local column for negative x too: x = -1 lies in chunk -1 at column 15.
    return chunk ? chunk->getHeight(x & 15, z & 15) : 0;
}

std::uint8_t World::getSkyLight(BlockPos pos) const {
    if (!validY(pos.y)) return 0;
    const Chunk* chunk = findChunk(chunkPosOf(pos.x, pos.z));
    return chunk ? chunk->getSkyLight(localPosOf(pos)) : 0;
}

std::uint8_t World::getBlockLight(BlockPos pos) const {
    if (!validY(pos.y)) return 0;
    const Chunk* chunk = findChunk(chunkPosOf(pos.x, pos.z));
    return chunk ? chunk->getBlockLight(localPosOf(pos)) : 0;
}

void World::setBlockLight(BlockPos pos, std::uint8_t level) {
    if (!validY(pos.y)) return;
    Chunk* chunk = findChunk(chunkPosOf(pos.x, pos.z));
    if (chunk) chunk->setBlockLight(localPosOf(pos), level);
}

bool World::hasChunkAt(BlockPos pos) const {
    return validY(pos.y) && findChunk(chunkPosOf(pos.x, pos.z)) != nullptr;
}

void World::forEachChunk(const std::function<void(Chunk&)>& callback) {
    for (auto& entry : chunks_) callback(entry.second);
}

}  // namespace brix::world
