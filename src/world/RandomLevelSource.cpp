#include "world/RandomLevelSource.h"

#include <algorithm>

namespace brix::world {

namespace {

constexpr int kBedrock = 7;
constexpr int kStone = 1;
constexpr int kDirt = 3;
constexpr int kGrass = 2;
constexpr int kGameChunks = 16;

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
    const int clampedX = std::clamp(x, 0, 255);
    const int clampedZ = std::clamp(z, 0, 255);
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
    for (int lx = 0; lx < 16; ++lx) {
        for (int lz = 0; lz < 16; ++lz) {
            // Wrapping arithmetic keeps far-away chunk coordinates defined.
            const auto x = static_cast<std::int32_t>(static_cast<std::uint32_t>(chunkX) * 16u + lx);
            const auto z = static_cast<std::int32_t>(static_cast<std::uint32_t>(chunkZ) * 16u + lz);
            const int n = heightOffset(x, z);
            chunk.setBlock({lx, 0, lz}, {kBedrock, 0});
            for (int y = 1; y <= n + 54; ++y) chunk.setBlock({lx, y, lz}, {kStone, 0});
            for (int y = n + 55; y <= n + 57; ++y) chunk.setBlock({lx, y, lz}, {kDirt, 0});
            chunk.setBlock({lx, n + 58, lz}, {kGrass, 0});
        }
    }
    return chunk;
}

void generateWorld(World& world, std::uint32_t seed) {
    world.clear();
    RandomLevelSource source(seed);
    for (int cx = 0; cx < kGameChunks; ++cx) {
        for (int cz = 0; cz < kGameChunks; ++cz) {
            const Chunk chunk = source.generateChunk(cx, cz);
            for (int lx = 0; lx < 16; ++lx) {
                for (int lz = 0; lz < 16; ++lz) {
                    const int height = chunk.getHeight(lx, lz);
                    for (int y = 0; y < height; ++y) {
                        const Block block = chunk.getBlock({lx, y, lz});
                        if (block.id != 0) world.setBlock({cx * 16 + lx, y, cz * 16 + lz}, block);
                    }
                }
            }
        }
    }
}

}  // namespace brix::world
