/*
 * Collects chunks of a World into a vector of slots, either every chunk or only those covering a
 * column range, then links each slot to the slot indices of its four horizontal neighbours. Each
 * slot holds a pointer into the world's chunk map, so a grid stays usable only while no chunk is
 * erased. Linking runs after all slots are pushed, because neighbour indices are positions in the
 * finished vector.
 */
#include "internal/LightGrid.h"

#include <limits>
#include <unordered_map>

namespace brix::world {

namespace {

// The base is the chunk coordinate times the chunk width, computed in 64 bits, so chunk x = -1
// gives baseX = -kSizeX. The neighbours start unlinked until link() fills them.
LightGrid::Slot makeSlot(Chunk& chunk) {
    const ChunkPos pos = chunk.position();
    return {&chunk,
            static_cast<std::int64_t>(pos.x) * Chunk::kSizeX,
            static_cast<std::int64_t>(pos.z) * Chunk::kSizeZ,
            {LightGrid::kNone, LightGrid::kNone, LightGrid::kNone, LightGrid::kNone}};
}

}  // namespace

LightGrid::LightGrid(World& world) {
    slots_.reserve(world.chunks().size());
    for (auto& entry : world.chunks()) slots_.push_back(makeSlot(entry.second));
    link();
}

LightGrid::LightGrid(World& world, std::int64_t minX, std::int64_t maxX, std::int64_t minZ,
                     std::int64_t maxZ) {
    constexpr std::int64_t kMinChunk = Chunk::kMinCoord, kMaxChunk = Chunk::kMaxCoord;
    // The range is clamped to valid chunk coordinates so that the int32 casts below cannot wrap.
    // The loop visits every position of the rectangle, so its cost follows the area of the box,
    // not the number of chunks.
    const std::int64_t cx0 = std::max(floorDiv16(minX), kMinChunk);
    const std::int64_t cx1 = std::min(floorDiv16(maxX), kMaxChunk);
    const std::int64_t cz0 = std::max(floorDiv16(minZ), kMinChunk);
    const std::int64_t cz1 = std::min(floorDiv16(maxZ), kMaxChunk);
    for (std::int64_t cx = cx0; cx <= cx1; ++cx) {
        for (std::int64_t cz = cz0; cz <= cz1; ++cz) {
            Chunk* chunk =
                world.findChunk({static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cz)});
            if (chunk) slots_.push_back(makeSlot(*chunk));
        }
    }
    link();
}

void LightGrid::link() {
    // Keys in 64 bits: a chunk at the edge of the int32 range has no
    // neighbour beyond it, and computing that neighbour's key must not overflow.
    auto key = [](std::int64_t x, std::int64_t z) { return std::pair{x, z}; };
    struct PairHash {
        std::size_t operator()(const std::pair<std::int64_t, std::int64_t>& p) const noexcept {
            return std::hash<std::int64_t>()(p.first * 1000003 + p.second);
        }
    };
    std::unordered_map<std::pair<std::int64_t, std::int64_t>, std::int32_t, PairHash> index;
    index.reserve(slots_.size());
    for (std::size_t s = 0; s < slots_.size(); ++s) {
        const ChunkPos pos = slots_[s].chunk->position();
        index.emplace(key(pos.x, pos.z), static_cast<std::int32_t>(s));
    }
    auto find = [&](std::int64_t x, std::int64_t z) {
        const auto it = index.find(key(x, z));
        // A missing neighbour becomes kNone, which step() turns into false.
        return it == index.end() ? kNone : it->second;
    };
    for (Slot& slot : slots_) {
        const ChunkPos pos = slot.chunk->position();
        slot.next = {find(std::int64_t{pos.x} + 1, pos.z), find(std::int64_t{pos.x} - 1, pos.z),
                     find(pos.x, std::int64_t{pos.z} + 1), find(pos.x, std::int64_t{pos.z} - 1)};
    }
}

}  // namespace brix::world
