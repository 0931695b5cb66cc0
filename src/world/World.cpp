#include "world/World.h"

namespace brix::world {

namespace {

std::uint64_t fnv1a(std::int32_t value) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        hash ^= (bits >> (8 * i)) & 0xFF;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

}  // namespace

std::size_t ChunkPosHash::operator()(const ChunkPos& pos) const noexcept {
    const std::uint64_t h1 = fnv1a(pos.x);
    const std::uint64_t h2 = fnv1a(pos.z);
    return static_cast<std::size_t>(h1 ^ (h2 + 0x9e3779b97f4a7c15ULL + (h1 << 6) + (h1 >> 2)));
}

const Chunk* World::findChunk(ChunkPos pos) const {
    const auto it = chunks_.find(pos);
    return it == chunks_.end() ? nullptr : &it->second;
}

Chunk* World::findChunk(ChunkPos pos) {
    const auto it = chunks_.find(pos);
    return it == chunks_.end() ? nullptr : &it->second;
}

Block World::getBlock(BlockPos pos) const {
    if (!validY(pos.y)) return {};
    const Chunk* chunk = findChunk(chunkPosOf(pos.x, pos.z));
    return chunk ? chunk->getBlock(localPosOf(pos)) : Block{};
}

void World::setBlock(BlockPos pos, const Block& block) {
    if (!validY(pos.y)) return;
    const ChunkPos chunkPos = chunkPosOf(pos.x, pos.z);
    auto it = chunks_.find(chunkPos);
    if (it == chunks_.end()) {
        if (block.id == 0) return;
        it = chunks_.try_emplace(chunkPos, chunkPos).first;
        ++chunkSetVersion_;
    }
    it->second.setBlock(localPosOf(pos), block);
    if (it->second.isEmpty()) {
        chunks_.erase(it);
        ++chunkSetVersion_;
    }
}

void World::clear() {
    chunks_.clear();
    ++chunkSetVersion_;
}

void World::eraseChunksIf(const std::function<bool(const Chunk&)>& remove) {
    const auto erased =
        std::erase_if(chunks_, [&](const auto& entry) { return remove(entry.second); });
    if (erased > 0) ++chunkSetVersion_;
}

void World::buildChunk(ChunkPos pos, const std::function<void(Chunk&)>& fill) {
    auto [it, inserted] = chunks_.try_emplace(pos, pos);
    if (!inserted) it->second.clear();
    fill(it->second);
    if (it->second.isEmpty()) chunks_.erase(it);
    ++chunkSetVersion_;
}

int World::getHeight(int x, int z) const {
    const Chunk* chunk = findChunk(chunkPosOf(x, z));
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
