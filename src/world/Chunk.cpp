/*
 * Implements a chunk's block, data and light accessors over its flat arrays, keeping three derived
 * values in step with each id write: the count of non-air cells, the count of light-emitting
 * cells, and a per-column height map holding one above the topmost non-air cell (0 for an empty
 * column). Out-of-range local positions read as air or zero light, and writes to them are ignored.
 * Light is only stored here: setBlock and fillColumn leave it as it was.
 */
#include "world/Chunk.h"

#include <algorithm>

namespace brix::world {

Block Chunk::getBlock(BlockPos local) const {
    if (!inRange(local)) return {};
    const int i = cellIndex(local.x, local.y, local.z);
    return {ids_[static_cast<std::size_t>(i)], nibble(data_, i)};
}

void Chunk::setBlock(BlockPos local, const Block& block) {
    if (!inRange(local)) return;
    const int i = cellIndex(local.x, local.y, local.z);
    const std::uint8_t oldId = ids_[static_cast<std::size_t>(i)];
    // Only the low 8 bits of the id are stored, e.g. 257 becomes 1; data keeps its low 4 bits.
    const auto newId = static_cast<std::uint8_t>(block.id & 0xFF);
    if (oldId == 0 && newId != 0) ++nonAirCount_;
    if (oldId != 0 && newId == 0) --nonAirCount_;
    const auto& emission = lightProperties().emission;
    // Each bool adds 0 or 1, so replacing one emitter with another leaves the count unchanged.
    emitterCount_ = emitterCount_ - (emission[oldId] != 0) + (emission[newId] != 0);
    ids_[static_cast<std::size_t>(i)] = newId;
    setNibble(data_, i, static_cast<std::uint8_t>(block.data & 0xF));

    // The height map is indexed z * 16 + x.
    std::uint8_t& height = heightMap_[static_cast<std::size_t>((local.z << 4) | local.x)];
    if (newId != 0) {
        // Only raises: with height 10, setting y 12 gives 13, while a block placed below the top
        // leaves it alone.
        if (height < local.y + 1) height = static_cast<std::uint8_t>(local.y + 1);
    } else if (oldId != 0 && height == local.y + 1) {
        // The top block went away: the new top is the next non-air cell below.
        height = 0;
        // Scans down from just below the removed cell; an all-air column ends at height 0.
        for (int y = local.y - 1; y >= 0; --y) {
            if (ids_[static_cast<std::size_t>(cellIndex(local.x, y, local.z))] != 0) {
                height = static_cast<std::uint8_t>(y + 1);
                break;
            }
        }
    }
}

void Chunk::clear() {
    ids_.fill(0);
    data_.fill(0);
    skyLight_.fill(0);
    blockLight_.fill(0);
    heightMap_.fill(0);
    nonAirCount_ = 0;
    emitterCount_ = 0;
}

void Chunk::fillColumn(int x, int z, const std::array<std::uint8_t, kSizeY>& columnIds) {
    if (x < 0 || x >= kSizeX || z < 0 || z >= kSizeZ) return;
    const auto& emission = lightProperties().emission;
    // A column's cells are consecutive, y fastest, so base + y addresses each one.
    const auto base = static_cast<std::size_t>(cellIndex(x, 0, z));
    int top = 0;
    for (int y = 0; y < kSizeY; ++y) {
        const auto cell = base + static_cast<std::size_t>(y);
        const std::uint8_t oldId = ids_[cell];
        const std::uint8_t newId = columnIds[static_cast<std::size_t>(y)];
        nonAirCount_ = nonAirCount_ - (oldId != 0) + (newId != 0);
        emitterCount_ = emitterCount_ - (emission[oldId] != 0) + (emission[newId] != 0);
        ids_[cell] = newId;
        // The loop runs upward, so the last non-air y sets the same height setBlock would.
        if (newId != 0) top = y + 1;
    }
    // A column is 128 cells starting at an even index: 64 whole bytes.
    std::fill_n(data_.begin() + static_cast<std::ptrdiff_t>(base / 2), kSizeY / 2, std::uint8_t{0});
    heightMap_[static_cast<std::size_t>((z << 4) | x)] = static_cast<std::uint8_t>(top);
}

std::uint8_t Chunk::getHeight(int x, int z) const {
    if (x < 0 || x >= kSizeX || z < 0 || z >= kSizeZ) return 0;
    return heightMap_[static_cast<std::size_t>((z << 4) | x)];
}

std::uint8_t Chunk::getSkyLight(BlockPos local) const {
    if (!inRange(local)) return 0;
    return nibble(skyLight_, cellIndex(local.x, local.y, local.z));
}

std::uint8_t Chunk::getBlockLight(BlockPos local) const {
    if (!inRange(local)) return 0;
    return nibble(blockLight_, cellIndex(local.x, local.y, local.z));
}

void Chunk::setSkyLight(BlockPos local, std::uint8_t level) {
    if (!inRange(local)) return;
    setNibble(skyLight_, cellIndex(local.x, local.y, local.z), level);
}

void Chunk::setBlockLight(BlockPos local, std::uint8_t level) {
    if (!inRange(local)) return;
    setNibble(blockLight_, cellIndex(local.x, local.y, local.z), level);
}

// Clears only light; ids, data, counts and heights stay.
void Chunk::clearLight() {
    skyLight_.fill(0);
    blockLight_.fill(0);
}

}  // namespace brix::world
