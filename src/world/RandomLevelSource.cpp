#include "world/RandomLevelSource.h"

#include <algorithm>
#include <limits>

#include "world/BlockIds.h"
#include "world/GameArea.h"

namespace brix::world {

namespace {

using blocks::kBedrock;
using blocks::kDirt;
using blocks::kGrass;
using blocks::kStone;
constexpr int kGameChunks = kAreaSizeX / Chunk::kSizeX;
static_assert(kAreaSizeX == kAreaSizeZ && kAreaSizeY == Chunk::kSizeY);

std::int32_t clampToInt32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

int RandomLevelSource::latticeValue(std::uint32_t i, std::uint32_t j) const {
    std::uint32_t v = (i * 0x9E3779B9u) ^ (j * 0x85EBCA6Bu) ^ seed_;
    v ^= v >> 16;
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    v *= 0x846CA68Bu;
    v ^= v >> 16;
    return static_cast<int>(v & 15);
}

int RandomLevelSource::heightOffset(std::int32_t x, std::int32_t z) const {
    // Chunks outside the game area repeat its border columns.
    const int clampedX = std::clamp(x, 0, kAreaSizeX - 1);
    const int clampedZ = std::clamp(z, 0, kAreaSizeZ - 1);
    const int gx = clampedX >> 4, fx = clampedX & 15;
    const int gz = clampedZ >> 4, fz = clampedZ & 15;
    const auto ugx = static_cast<std::uint32_t>(gx), ugz = static_cast<std::uint32_t>(gz);
    const int n = latticeValue(ugx, ugz) * (16 - fx) * (16 - fz) +
                  latticeValue(ugx + 1, ugz) * fx * (16 - fz) +
                  latticeValue(ugx, ugz + 1) * (16 - fx) * fz +
                  latticeValue(ugx + 1, ugz + 1) * fx * fz + 128;
    return n >> 8;
}

Chunk RandomLevelSource::generateChunk(std::int32_t chunkX, std::int32_t chunkZ) {
    Chunk chunk({chunkX, chunkZ});
    fillChunk(chunk);
    return chunk;
}

void RandomLevelSource::fillChunk(Chunk& chunk) const {
    const ChunkPos pos = chunk.position();
    std::array<std::uint8_t, Chunk::kSizeY> column{};
    for (int lx = 0; lx < 16; ++lx) {
        for (int lz = 0; lz < 16; ++lz) {
            // In 64 bits, so that chunks beyond the int32 block range still
            // clamp to the nearest border column of the game area.
            const std::int64_t x = std::int64_t{pos.x} * 16 + lx;
            const std::int64_t z = std::int64_t{pos.z} * 16 + lz;
            const int n = heightOffset(clampToInt32(x), clampToInt32(z));
            // Bedrock at 0, stone up to n + 54, three dirt layers, grass at n + 58.
            column.fill(0);
            column[0] = kBedrock;
            std::fill(column.begin() + 1, column.begin() + n + 55, std::uint8_t{kStone});
            std::fill(column.begin() + n + 55, column.begin() + n + 58, std::uint8_t{kDirt});
            column[static_cast<std::size_t>(n + 58)] = kGrass;
            chunk.fillColumn(lx, lz, column);
        }
    }
}

void generateWorld(World& world, std::uint32_t seed) {
    // Same as clearing the world first, but the chunks of the area keep
    // their memory: buildChunk starts each of them from zero.
    world.eraseChunksIf([](const Chunk& chunk) {
        const ChunkPos pos = chunk.position();
        return pos.x < 0 || pos.x >= kGameChunks || pos.z < 0 || pos.z >= kGameChunks;
    });
    const RandomLevelSource source(seed);
    for (int cx = 0; cx < kGameChunks; ++cx)
        for (int cz = 0; cz < kGameChunks; ++cz)
            world.buildChunk({cx, cz}, [&](Chunk& chunk) { source.fillChunk(chunk); });
}

}  // namespace brix::world
